#pragma once
#include "platform/registry.h"

#include <QUrl>

namespace platform {

// Opens a web or mailto: address with the system's handler for it.
class WebOpener
{
public:
    virtual ~WebOpener() = default;
    virtual bool open(const QUrl &url) = 0;
};

inline WebOpener &webOpener()
{
    return get<WebOpener>();
}

} // namespace platform
