#include "screenshot.h"

#include "patience.h"
#include "testhome.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace testsupport {

namespace {

bool oneColour(const QImage &image)
{
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    const QRgb first = pixels.isNull() ? 0 : pixels.pixel(0, 0);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        if (std::any_of(line, line + pixels.width(), [first](QRgb pixel) { return pixel != first; }))
            return false;
    }
    return true;
}

bool shown(const QWidget *window)
{
    return window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed();
}

} // namespace

QImage screenshot(QWidget *window, const QString &fileName)
{
    if (!QTest::qWaitFor([window] { return shown(window); }, kPatienceMs)) {
        qWarning("screenshot %s: the window is not shown", qPrintable(fileName));
        return {};
    }
    QCoreApplication::processEvents();
    QTest::qWait(200);
    const auto grab = [window] {
        return shown(window) ? window->screen()->grabWindow(window->winId()).toImage() : QImage();
    };
    QImage image = grab();
    // On a busy machine the display server may show the window before its first drawing reached it:
    // every window here holds some text, so one colour alone means "not yet".
    QDeadlineTimer patience(kPatienceMs);
    while (!image.isNull() && oneColour(image) && !patience.hasExpired()) {
        window->update();
        QTest::qWait(200);
        image = grab();
    }
    // Read from a window that still shows: one that closed meanwhile leaves the bare screen.
    if (image.isNull() || !shown(window)) {
        qWarning("screenshot %s: the window closed before it was read", qPrintable(fileName));
        return {};
    }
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
