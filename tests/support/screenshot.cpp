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
    // A run at another scale keeps its own files: "x.png" becomes "x@2x.png".
    QString name = fileName;
    if (const qreal dpr = window->devicePixelRatioF(); dpr != 1.0)
        name.insert(name.lastIndexOf(QLatin1Char('.')), QStringLiteral("@%1x").arg(dpr));
    const QString path = dir + QLatin1Char('/') + name;
    if (!image.save(path))
        qWarning("cannot write %s", qPrintable(path));
    else
        qInfo("screenshot: %s", qPrintable(path));
    return image;
}

} // namespace testsupport
