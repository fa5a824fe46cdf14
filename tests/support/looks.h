#pragma once
// The looks a real desktop gives the program, for the real-window tests: light, a dark Fusion palette
// as a desktop Qt theme sets it, the German interface, and larger desktop fonts. Plus the pixel checks
// that go with them (contrast of text against what is behind it).

#include <QColor>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QRect>
#include <QString>

class QLabel;
class QWidget;

namespace testsupport {

enum class Look { Light, Dark, German, LargeFont, Font16 };

// Every look, for data-driven tests: QTest::addColumn<testsupport::Look>("look"); addLookRows().
QList<Look> allLooks();
QString lookName(Look look); // "light", "dark", "german", "largefont", "font16": for screenshot file names
// One row per look, named by lookName, column "look".
void addLookRows(const QList<Look> &looks = allLooks());

// Sets the application's style, palette, font and interface language for the look; undo with
// applyLook(Look::Light). Dark is a real QPalette (Fusion style), so SystemAppearance reports dark
// and every widget that follows the palette draws dark. LargeFont is a 12-point desktop font, Font16 a
// 16-point one (taller than some fixed-height controls' text areas).
void applyLook(Look look);

// WCAG contrast ratio of two colours (1 … 21).
double contrastRatio(const QColor &a, const QColor &b);

// The most frequent colour in rect of image (logical coordinates; the image's device pixel ratio is
// taken into account): what a text in that rect stands on.
QColor dominantColor(const QImage &image, const QRect &rect);

// The contrast of the text drawn in rect against its background: the highest contrast between the
// dominant colour and any pixel in the rect. About 1 when nothing is drawn there.
double textContrast(const QImage &image, const QRect &rect);

// The rect of widget in the coordinates of window (for use with a screenshot of window).
QRect rectIn(const QWidget *widget, const QWidget *window);

// Whether a one-line label shows the whole of text on image, a screenshot of window: its pixels are those
// of text drawn as a label draws it (its place, alignment and text colour, on the colour behind it), in
// the label's font or that font made smaller. why tells what was found either way.
bool showsWholeText(const QImage &image, const QLabel *label, const QWidget *window, const QString &text,
                    QString *why);

// The first two of controls whose rects (in the coordinates of window) overlap, as "A / B"; empty when
// none do.
QString firstOverlap(const QList<QWidget *> &controls, const QWidget *window);

} // namespace testsupport

Q_DECLARE_METATYPE(testsupport::Look)
