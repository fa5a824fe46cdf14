#pragma once
#include "platform/webopener.h"

#include <QList>
#include <QUrl>

namespace testsupport {

// Records every web and mailto: address instead of handing it to the desktop; answers what the test set.
class FakeWebOpener : public platform::WebOpener
{
public:
    QList<QUrl> opened;
    bool answer = true;

    bool open(const QUrl &url) override
    {
        opened << url;
        return answer;
    }
};

} // namespace testsupport
