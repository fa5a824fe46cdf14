#include "screenshot.h"

#include "testhome.h"

#include <QCoreApplication>
#include <QDir>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace testsupport {

QImage screenshot(QWidget *window, const QString &fileName)
{
    QCoreApplication::processEvents();
    QTest::qWait(200);
    const QImage image = window->screen()->grabWindow(window->winId()).toImage();
    const QString dir = buildDir().isEmpty() ? QDir::tempPath() : buildDir();
    const QString path = dir + QLatin1Char('/') + fileName;
    if (!image.save(path))
        qWarning("cannot write %s", qPrintable(path));
    else
        qInfo("screenshot: %s", qPrintable(path));
    return image;
}

} // namespace testsupport
