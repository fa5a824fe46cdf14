/*
 * The registry's real WebOpener is one static desktop opener, handing each address to
 * QDesktopServices and returning its result.
 */
#include "platform/webopener.h"

#include <QDesktopServices>

namespace platform {

namespace {
class DesktopWebOpener : public WebOpener
{
public:
    bool open(const QUrl &url) override { return QDesktopServices::openUrl(url); }
};
} // namespace

template <>
WebOpener &Registry<WebOpener>::real()
{
    static DesktopWebOpener opener;
    return opener;
}

} // namespace platform
