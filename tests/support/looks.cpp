/*
 * Switches the application between five looks and measures what screenshots show. applyLook
 * changes the style, palette, font size and language, starting from defaults captured at its first
 * call. contrastRatio builds on a relative-luminance formula. dominantColor and textContrast read
 * colours inside a rect converted to device pixels. showsWholeText redraws a label's text at
 * falling font sizes and compares each drawing with the screenshot pixel by pixel. firstOverlap
 * checks controls pairwise.
 */
#include "looks.h"

#include "texts/textlookup.h"
#include "ui/elidedlabel.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QtMath>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cmath>

namespace testsupport {

namespace {

// This palette is used only with Fusion in the dark look; disabled text is greyed in the three
// text roles.
QPalette darkFusionPalette()
{
    QPalette p;
    const QColor window(0x35, 0x35, 0x35), base(0x2a, 0x2a, 0x2a), text(0xf0, 0xf0, 0xf0);
    const QColor disabled(0x80, 0x80, 0x80);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
    p.setColor(QPalette::ToolTipBase, QColor(0x19, 0x19, 0x19));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0xa0, 0xa0, 0xa0));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
    p.setColor(QPalette::Midlight, QColor(0x45, 0x45, 0x45));
    p.setColor(QPalette::Mid, QColor(0x2a, 0x2a, 0x2a));
    p.setColor(QPalette::Dark, QColor(0x23, 0x23, 0x23));
    p.setColor(QPalette::Shadow, QColor(0x14, 0x14, 0x14));
    p.setColor(QPalette::Link, QColor(0x4d, 0xa3, 0xff));
    p.setColor(QPalette::LinkVisited, QColor(0xb0, 0x8c, 0xff));
    p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    p.setColor(QPalette::HighlightedText, Qt::white);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}

struct Defaults
{
    QString style;
    QPalette palette;
    QFont font;
};

Defaults &defaults()
{
    // The defaults are captured once, at the first call, so the first applyLook still sees the
    // platform's own style, palette and font. Every later look restores from them.
    static Defaults d = [] {
        Defaults v;
        v.style = QApplication::style()->name();
        v.palette = QApplication::style()->standardPalette();
        v.font = QApplication::font();
        return v;
    }();
    return d;
}

double channel(double c)
{
    c /= 255.0;
    // This linearises one 8-bit sRGB channel: 0 gives 0 and 255 gives 1, with a straight segment
    // below the threshold.
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &c)
{
    // The weights sum to 1, so white has luminance 1 and black has 0.
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

QRect devicePixels(const QImage &image, const QRect &rect)
{
    const qreal dpr = image.devicePixelRatio();
    // The rect is scaled by the image's dpr and clipped to the image, so callers may pass rects
    // that reach past its border.
    const QRect r(QPointF(rect.topLeft()).toPoint() * dpr, rect.size() * dpr);
    return r.intersected(image.rect());
}

// text as label draws it, in font, over background, at the scale dpr.
QImage drawnLine(const QLabel *label, const QString &text, const QFont &font, const QColor &background, qreal dpr)
{
    // The image is the label's size times dpr, with the dpr set, so the painter works in the
    // label's logical coordinates.
    QImage image(label->size() * dpr, QImage::Format_RGB32);
    image.setDevicePixelRatio(dpr);
    image.fill(background);
    QPainter painter(&image);
    painter.setFont(font);
    const int m = label->margin();
    // The label's own style, contents rect minus margin, alignment mirrored for layout direction,
    // palette and role are used, so only the font differs from what the label draws.
    label->style()->drawItemText(&painter, label->contentsRect().adjusted(m, m, -m, -m),
                                 QStyle::visualAlignment(label->layoutDirection(), label->alignment()),
                                 label->palette(), label->isEnabled(), text, label->foregroundRole());
    return image;
}

// Pixels where drawn and shown clearly differ, and pixels where drawn clearly differs from background (its
// ink). Only the rows of the drawn line's ink count, a pixel above and below included: what the window
// draws behind a label, above or below its text, is no part of it. Pixels inside skip are left out.
QPair<int, int> differences(const QImage &drawn, const QImage &shown, const QColor &background,
                            const QList<QRect> &skip, int spare)
{
    // Two pixels clearly differ when any channel is more than 64 apart.
    const auto far = [](QRgb p, QRgb q) {
        return std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))})
            > 64;
    };
    int top = drawn.height(), bottom = -1;
    // If nothing is inked, top and bottom keep their starting values and ink stays 0, which
    // showsWholeText never accepts as a match.
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (far(drawn.pixel(x, y), background.rgb())) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    int differing = 0, ink = 0;
    // spare rows above and below the ink are included, one per whole device pixel.
    for (int y = std::max(0, top - spare); y <= std::min(drawn.height() - 1, bottom + spare); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            // Pixels covered by an overlapping sibling count toward neither total.
            if (std::any_of(skip.begin(), skip.end(), [&](const QRect &r) { return r.contains(x, y); }))
                continue;
            differing += far(drawn.pixel(x, y), shown.pixel(x, y));
            ink += far(drawn.pixel(x, y), background.rgb());
        }
    return {differing, ink};
}

} // namespace

QList<Look> allLooks()
{
    return {Look::Light, Look::Dark, Look::German, Look::LargeFont, Look::Font16};
}

QString lookName(Look look)
{
    switch (look) {
    case Look::Light: return QStringLiteral("light");
    case Look::Dark: return QStringLiteral("dark");
    case Look::German: return QStringLiteral("german");
    case Look::LargeFont: return QStringLiteral("largefont");
    case Look::Font16: return QStringLiteral("font16");
    }
    return {};
}

void addLookRows(const QList<Look> &looks)
{
    // The column is "look", with one row per look named by lookName, such as "dark".
    QTest::addColumn<Look>("look");
    for (Look look : looks)
        QTest::newRow(qPrintable(lookName(look))) << look;
}

void applyLook(Look look)
{
    const Defaults &d = defaults();
    // The dark look forces Fusion with its own palette; every other look restores the default
    // style and that style's standard palette.
    if (look == Look::Dark) {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(darkFusionPalette());
    } else {
        QApplication::setStyle(QStyleFactory::create(d.style));
        QApplication::setPalette(QApplication::style()->standardPalette());
    }
    // The font starts from the default each time, so sizes never stack: LargeFont is 12 pt and
    // Font16 is 16 pt.
    QFont font = d.font;
    if (look == Look::LargeFont)
        font.setPointSize(12);
    else if (look == Look::Font16)
        font.setPointSize(16);
    QApplication::setFont(font);
    // Every look sets a language, so German does not linger into the next look.
    if (look == Look::German)
        texts::forceCurrentLanguage(QStringLiteral("de"));
    else
        texts::forceCurrentLanguage(QStringLiteral("en"));
    // Processing events lets the style, palette and font changes reach the widgets before a test
    // measures them.
    QCoreApplication::processEvents();
}

double contrastRatio(const QColor &a, const QColor &b)
{
    double la = luminance(a), lb = luminance(b);
    if (la < lb)
        std::swap(la, lb);
    // The ratio ranges from 1:1 for equal colours to 21:1 for black on white: (1 + 0.05) / (0 +
    // 0.05).
    return (la + 0.05) / (lb + 0.05);
}

QColor dominantColor(const QImage &image, const QRect &rect)
{
    const QRect r = devicePixels(image, rect);
    QHash<QRgb, int> counts;
    QRgb best = 0;
    int bestCount = -1;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            // Alpha is forced opaque so that equal colours count together. A colour wins only by
            // exceeding the best count so far, so ties go to the one that reached it first, and an
            // empty rect gives black.
            const QRgb px = image.pixel(x, y) | 0xff000000u;
            const int n = ++counts[px];
            if (n > bestCount) {
                bestCount = n;
                best = px;
            }
        }
    return QColor(best);
}

double textContrast(const QImage &image, const QRect &rect)
{
    const QRect r = devicePixels(image, rect);
    const QColor background = dominantColor(image, rect);
    double best = 1.0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            best = std::max(best, contrastRatio(background, QColor(image.pixel(x, y))));
    return best;
}

QRect rectIn(const QWidget *widget, const QWidget *window)
{
    // The widget's origin is mapped into the window, and its size is used as is.
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

bool showsWholeText(const QImage &image, const QLabel *label, const QWidget *window, const QString &text,
                    QString *why)
{
    const QString name = label->objectName();
    const QRect place = rectIn(label, window);
    const QRect pixels = devicePixels(image, place);
    // A clipped rect smaller than the label's scaled size means part of the label lies outside the
    // screenshot. In that case why is set and the check fails.
    if (pixels.size() != label->size() * image.devicePixelRatio()) {
        *why = QStringLiteral("%1: not whole on the screen").arg(name);
        return false;
    }
    const QImage shown = image.copy(pixels).convertToFormat(QImage::Format_RGB32);
    const QColor background = dominantColor(image, place);
    const int m = label->margin();
    // room is the width drawItemText gets: contents width minus the margin on both sides.
    const int room = label->contentsRect().width() - 2 * m;
    // Where a sibling shows inside the label's rect, the pixels are the sibling's.
    QList<QRect> skip;
    // Only visible direct siblings overlapping the label are skipped, their overlap moved into
    // label coordinates and scaled to device pixels.
    if (const QWidget *parent = label->parentWidget())
        for (const QWidget *sibling : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (sibling != label && sibling->isVisible() && sibling->geometry().intersects(label->geometry())) {
                const QRect inLabel = sibling->geometry().intersected(label->geometry()).translated(-label->pos());
                const qreal dpr = image.devicePixelRatio();
                skip << QRect((QPointF(inLabel.topLeft()) * dpr).toPoint(), inLabel.size() * dpr);
            }
    QFont font = label->font();
    // The search goes down from the font's actual pixel size to 6 px, so text drawn smaller than
    // the label's font is still found.
    int pixelSize = QFontInfo(font).pixelSize();
    int least = INT_MAX;
    for (; pixelSize >= 6; font.setPixelSize(--pixelSize)) {
        // Whole only where the label's width holds the text at that size: else its end is cut off.
        if (QFontMetricsF(font, label).horizontalAdvance(text) > room)
            continue;
        // The margin above and below the ink is ceil(dpr) rows, for example 2 at dpr 1.5.
        const auto [differing, ink] =
            differences(drawnLine(label, text, font, background, image.devicePixelRatio()), shown, background, skip,
                        qCeil(image.devicePixelRatio()));
        // least keeps the best result over all sizes that fit, for the failure report. A match
        // allows 4·dpr differing pixels, which is 8 at dpr 2.
        least = std::min(least, differing);


        // Antialiased edges may round the other way here and there; a letter more or less is far more.
        if (ink > 0 && differing <= 4 * image.devicePixelRatio()) {
            *why = QStringLiteral("%1: \"%2\" whole at %3 px").arg(name, text).arg(pixelSize);
            return true;
        }
    }
    // For an ElidedLabel the report shows shownText, what it draws. least still at INT_MAX means
    // no size fit the width.
    const auto *own = qobject_cast<const ui::ElidedLabel *>(label);
    *why = QStringLiteral("%1: the screen does not show \"%2\" whole at any size (%3 pixels differ at best); "
                          "the label draws \"%4\"")
               .arg(name, text)
               .arg(least == INT_MAX ? QStringLiteral("too wide at every size") : QString::number(least))
               .arg(own ? own->shownText() : label->text());
    return false;
}

QString firstOverlap(const QList<QWidget *> &controls, const QWidget *window)
{
    // Pairs are tried in list order, and the first overlapping pair is returned as "a / b"; an
    // empty string means none overlap.
    for (qsizetype i = 0; i < controls.size(); ++i)
        for (qsizetype j = i + 1; j < controls.size(); ++j)
            if (rectIn(controls[i], window).intersects(rectIn(controls[j], window)))
                return controls[i]->objectName() + QStringLiteral(" / ") + controls[j]->objectName();
    return {};
}

} // namespace testsupport
