// Renders each SVG given on the command line into <out-dir>/<base name>.png, the given number of pixels
// high and as wide as the drawing's own proportions make it, drawn as the program draws it. Build-time tool.
// Usage: flagthumbs <height> <out-dir> <drawing.svg>...

#include "flags/svgdrawing.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: flagthumbs <height> <out-dir> <drawing.svg>...\n");
        return 2;
    }
    bool ok = false;
    const int height = args.at(1).toInt(&ok);
    if (!ok || height <= 0 || height > 1024) {
        std::fprintf(stderr, "flagthumbs: bad height \"%s\"\n", qPrintable(args.at(1)));
        return 2;
    }
    const QDir out(args.at(2));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "flagthumbs: cannot create %s\n", qPrintable(out.path()));
        return 1;
    }
    for (qsizetype i = 3; i < args.size(); ++i) {
        const QString &svg = args.at(i);
        QSvgRenderer renderer(svg);
        const QSize own = renderer.defaultSize();
        if (!renderer.isValid() || own.isEmpty()) {
            std::fprintf(stderr, "flagthumbs: cannot read %s\n", qPrintable(svg));
            return 1;
        }
        const QSize size(qBound(1, qRound(qreal(own.width()) * height / own.height()), 4 * height), height);
        // Same painter set-up as the program's own SVG renders, so the downscaled thumbnail matches them.
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            flags::renderSvg(renderer, p, QRectF(QPointF(0, 0), QSizeF(size)));
        }
        const QString png = out.filePath(QFileInfo(svg).completeBaseName() + QStringLiteral(".png"));
        if (!image.save(png, "PNG")) {
            std::fprintf(stderr, "flagthumbs: cannot write %s\n", qPrintable(png));
            return 1;
        }
    }
    return 0;
}
