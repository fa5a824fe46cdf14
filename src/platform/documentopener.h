#pragma once
#include "platform/registry.h"

#include <QString>

namespace platform {

// The road of a document chosen inside the program (an entry of the recent applications): the same as a
// document opened with the program from the desktop. The real one is the application's open-document
// road (app/documents.cpp); tests record the paths instead.
class DocumentOpener
{
public:
    virtual ~DocumentOpener() = default;
    virtual void open(const QString &path) = 0;
};

inline DocumentOpener &documentOpener()
{
    return get<DocumentOpener>();
}

} // namespace platform
