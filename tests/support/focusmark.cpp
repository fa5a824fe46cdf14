/*
 * Measures the keyboard focus mark on screenshots. focusMark turns the control's rect into device
 * pixels. On each line across the middle half of every side, it finds the run of pixels that
 * changed between two shots and reduces the widths and contrasts to medians. focusFaultsAlongTab
 * types Tab, waits for the focus, takes a shot and measures it against the previous shot. Each
 * stop is therefore compared with the window as it looked while the focus sat on the stop before.
 */
#include "support/focusmark.h"

#include "support/looks.h"
#include "support/patience.h"
#include "support/realkeys.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <algorithm>

namespace testsupport {

namespace {

double median(QList<double> values)
{
    // An empty list gives 0. For an even count it takes the upper middle value: {1, 2, 3, 4} gives
    // 3.
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

FocusMark focusMark(const QImage &before, const QImage &after, const QWidget *control, const QWidget *window)
{
    const qreal dpr = after.devicePixelRatio();
    const QRect logical = rectIn(control, window);
    // At dpr 2, a control at (10, 20) sized 50×30 covers device pixels from (20, 40), sized
    // 100×60.
    const QRect r((QPointF(logical.topLeft()) * dpr).toPoint(), logical.size() * dpr);
    // The search reaches 3 points either side of the edge, which is 6 pixels at dpr 2.
    const int reach = qRound(3 * dpr);
    const auto changed = [&](QPoint p) {
        // Pixels outside the image never count as changed, which also ends any run at the image
        // border.
        return after.rect().contains(p) && contrastRatio(after.pixelColor(p), before.pixelColor(p)) >= 1.5;
    };
    QList<double> widths, outside, inside, change;
    // Each side: the first pixel inside the edge on a line, the step inward, the step along the side.
    struct Side
    {
        QPoint start;
        QPoint in;
        QPoint along;
        int length;
    };
    // topRight and bottomLeft use QRect's inclusive edges, so every side starts on its own edge
    // pixel. The in step points into the control: -x on the right side and -y on the bottom.
    const QList<Side> sides{{r.topLeft(), {1, 0}, {0, 1}, r.height()},
                            {r.topRight(), {-1, 0}, {0, 1}, r.height()},
                            {r.topLeft(), {0, 1}, {1, 0}, r.width()},
                            {r.bottomLeft(), {0, -1}, {1, 0}, r.width()}};
    // Only k from length/4 up to 3·length/4 is measured, so corners and rounded ends do not count.
    for (const Side &side : sides)
        for (int k = side.length / 4; k < side.length * 3 / 4; ++k) {
            const QPoint edge = side.start + side.along * k;
            // The scan runs from 3 points outside the edge to 3 points inside, looking for the
            // first pixel that changed.
            int first = -reach;
            while (first <= reach && !changed(edge + side.in * first))
                ++first;
            // A line with no change counts as a mark 0 wide that reads 1:1 on every measure, which
            // pulls the medians down.
            if (first > reach) {
                widths << 0;
                outside << 1;
                inside << 1;
                change << 1;
                continue;
            }
            int last = first;
            QList<double> lineChange;
            // The run extends inward as long as pixels keep changing, even past reach.
            while (changed(edge + side.in * (last + 1)))
                ++last;
            for (int i = first; i <= last; ++i) {
                const QPoint p = edge + side.in * i;
                lineChange << contrastRatio(after.pixelColor(p), before.pixelColor(p));
            }
            const QPoint outer = edge + side.in * first, inner = edge + side.in * last;
            // The width is converted back to points: a 4-pixel run at dpr 2 is 2 points.
            widths << (last - first + 1) / dpr;
            // Both neighbours are read from the focused shot: the run's outer pixel against one
            // step further out, and its inner pixel against one step further in.
            outside << contrastRatio(after.pixelColor(outer), after.pixelColor(outer - side.in));
            inside << contrastRatio(after.pixelColor(inner), after.pixelColor(inner + side.in));
            // Each line contributes the median change over its run, and the result takes the
            // median over all lines.
            change << median(lineChange);
        }
    return {median(widths), median(outside), median(inside), median(change)};
}

QStringList focusFaultsAlongTab(QWidget *window, const QList<QWidget *> &stops, const QString &shotPrefix)
{
    QStringList faults;
    // The start shot, taken before any Tab, is the baseline for the first stop.
    QImage before = screenshot(window, shotPrefix + QStringLiteral("-start.png"));
    if (before.isNull())
        return faults << QStringLiteral("the window does not show");
    for (QWidget *control : stops) {
        const QString stop = control->objectName();
        // Each stop costs one real Tab key press; if typing fails, the walk ends.
        if (!typeRealKey("Tab"))
            return faults << QStringLiteral("no X keyboard");
        // The walk stops at the first stop that does not get the focus within kPatienceMs,
        // reporting which widget has it instead.
        if (!QTest::qWaitFor([control] { return control->hasFocus(); }, kPatienceMs)) {
            QWidget *focus = QApplication::focusWidget();
            return faults << QStringLiteral("Tab did not reach %1 (focus on %2)")
                                 .arg(stop, focus ? focus->objectName() : QStringLiteral("nothing"));
        }
        const QImage after = screenshot(window, QStringLiteral("%1-%2.png").arg(shotPrefix, stop));
        if (after.isNull())
            return faults << QStringLiteral("the window closed at %1").arg(stop);
        const FocusMark mark = focusMark(before, after, control, window);
        qInfo("%s: mark %.1f pt wide, %.2f:1 outside, %.2f:1 inside, %.2f:1 against no focus", qPrintable(stop),
              mark.width, mark.outside, mark.inside, mark.change);
        // The limits are 2 points of width and 3:1 on both sides, plus 3:1 change for push buttons
        // only.
        if (mark.width < 2)
            faults << QStringLiteral("%1: %2 pt wide").arg(stop).arg(mark.width);
        if (mark.outside < 3)
            faults << QStringLiteral("%1: %2:1 outside").arg(stop).arg(mark.outside, 0, 'f', 2);
        if (mark.inside < 3)
            faults << QStringLiteral("%1: %2:1 inside").arg(stop).arg(mark.inside, 0, 'f', 2);
        if (qobject_cast<QPushButton *>(control) && mark.change < 3)
            faults << QStringLiteral("%1: %2:1 against no focus").arg(stop).arg(mark.change, 0, 'f', 2);
        // The next stop is compared with this shot.
        before = after;
    }
    return faults;
}

} // namespace testsupport
