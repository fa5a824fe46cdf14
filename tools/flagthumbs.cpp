// Renders each SVG given on the command line into <out-dir>/<base name>.png of a fixed pixel size,
// stretched to fill it the way the program draws a flag into a list row. Build-time tool.
// Usage: flagthumbs <width>x<height> <out-dir> <drawing.svg>...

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
        std::fprintf(stderr, "usage: flagthumbs <width>x<height> <out-dir> <drawing.svg>...\n");
        return 2;
    }
    const QStringList dims = args.at(1).split(QLatin1Char('x'));
    bool okW = false, okH = false;
    const QSize size = dims.size() == 2 ? QSize(dims.at(0).toInt(&okW), dims.at(1).toInt(&okH)) : QSize();
    if (!okW || !okH || size.isEmpty() || size.width() > 1024 || size.height() > 1024) {
        std::fprintf(stderr, "flagthumbs: bad size \"%s\"\n", qPrintable(args.at(1)));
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
        if (!renderer.isValid()) {
            std::fprintf(stderr, "flagthumbs: cannot read %s\n", qPrintable(svg));
            return 1;
        }
        // Same painter set-up as the program's own SVG renders, so the downscaled thumbnail matches them.
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
        }
        const QString png = out.filePath(QFileInfo(svg).completeBaseName() + QStringLiteral(".png"));
        if (!image.save(png, "PNG")) {
            std::fprintf(stderr, "flagthumbs: cannot write %s\n", qPrintable(png));
            return 1;
        }
    }
    return 0;
}
