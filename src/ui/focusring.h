#pragma once
#include <QColor>
#include <QList>
#include <QPalette>

class QPainter;
class QRectF;
class QWidget;

namespace ui {

// The first colour on the way from `from` to `to` (in twentieths) that reads at least ratio:1 against
// every colour of behind; `to` when none before it does.
QColor firstReadable(const QColor &from, const QColor &to, const QList<QColor> &behind, double ratio);

// The colour of a keyboard-focus ring: the palette's highlight where it reads as well as text (4.5:1)
// against the window and at least 3:1 against every colour of covered (what the control shows where
// the ring goes and beside it), else the highlight drawn toward the text colour until it does.
QColor focusRingColor(const QPalette &palette, const QList<QColor> &covered = {});

// Draws the ring in rect: two points wide, along rect's edge, corners rounded by radius.
void paintFocusRing(QPainter &painter, const QPalette &palette, const QRectF &rect, qreal radius);
void paintFocusRing(QPainter &painter, const QColor &color, const QRectF &rect, qreal radius);

// Shows the ring around control while it has the keyboard focus, over what its style draws: some
// styles mark the focus with a frame that hardly shows against a dark window. On a push button the ring
// also reads against the frame the style draws there without the focus (a default button's frame).
void addFocusRing(QWidget *control);

} // namespace ui
