#include "app/documentopened.h"

#include "mainwindow/window1.h"
#include "platform/bundles.h"

#include <QDir>
#include <QFileInfo>

namespace app {

void documentOpened(const QString &path)
{
    if (path.isEmpty())
        return;
    const QString item = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!platform::bundles().isApplication(item))
        return;
    Window1 *window = Window1::instance();
    window->UpdateApp(item);
    // An opened document brings the program to the front, as the desktop does on other systems; a
    // second start that handed its path over expects to see it taken.
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
}

} // namespace app
