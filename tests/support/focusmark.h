#pragma once
// What the keyboard focus shows on a real window, for the real-window tests: the mark that appears along
// a control's edge when it takes the focus, measured on screenshots, and a walk with Tab typed on the
// X keyboard through the window's stops.

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace testsupport {

// What the focus adds along a control's edge, measured on lines across the middle half of each side.
struct FocusMark
{
    double width = 0;   // points, across the edge
    double outside = 1; // its outer pixel against the pixel just outside it
    double inside = 1;  // its inner pixel against the pixel just inside it
    double change = 1;  // its pixels against the same pixels without the focus
};

// The mark on after (a screenshot of window with the focus on control) against before (the same
// without it): on each line across an edge, the run of pixels that changed clearly (1.5:1), starting
// within 3 points of the edge. A line without such a run counts as a mark 0 wide that reads 1:1; the
// medians over all lines are what the eye sees all round.
FocusMark focusMark(const QImage &before, const QImage &after, const QWidget *control, const QWidget *window);

// Types Tab on the X keyboard once per stop; each must take the focus in turn and show a mark 2 points
// wide that reads 3:1 against the window outside it and the control inside it; on a push button also
// 3:1 against what the button showed without the focus (a default button's frame is no focus). The
// focus must start on some other control than stops.first(), usually stops.last(), and window be
// active. Screenshots <shotPrefix>-start.png and <shotPrefix>-<control>.png stay in the build folder.
// Returns what was wrong, empty when every stop shows its focus.
QStringList focusFaultsAlongTab(QWidget *window, const QList<QWidget *> &stops, const QString &shotPrefix);

} // namespace testsupport
