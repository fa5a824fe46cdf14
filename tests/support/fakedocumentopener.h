#pragma once
#include "platform/documentopener.h"

#include <QStringList>

namespace testsupport {

// Records the documents handed to the application's open road.
class FakeDocumentOpener : public platform::DocumentOpener
{
public:
    QStringList opened;
    void open(const QString &path) override { opened << path; }
};

} // namespace testsupport
