#include "app/documentopened.h"

#include "mainwindow/chosenapp.h"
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
    Module1::DropedApp = item;
    Window1::instance()->UpdateApp();
}

} // namespace app
