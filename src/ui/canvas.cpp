/*
 * Implements Canvas as a QWidget whose events are forwarded to optional std::function handlers,
 * each run through guarded. Painting layers the backdrop, the paint handler's drawing and the
 * focus ring, in that order. A press claimed by mouseDown sets pressClaimed_, and only that flag
 * lets drags and the release through. pointerInside_ records what mouseEnter and mouseExit last
 * reported, and followPointer corrects it. File drops are checked by takesDrag on every drag event
 * and delivered through a queued call.
 */
#include "ui/canvas.h"

#include "ui/focusring.h"
#include "ui/guard.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include <cmath>

namespace ui {

namespace {

double luminance(const QColor &c)
{
    const auto channel = [](double v) {
        // The sRGB relative luminance of the accessibility guidelines: each channel is linearised,
        // then weighted by how bright it looks.
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    // Example: white against black gives (1 + 0.05) / (0 + 0.05) = 21, and two equal colours give
    // 1; the order of the arguments does not matter.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QStringList localFiles(const QMimeData *mime)
{
    QStringList files;
    if (!mime || !mime->hasUrls())
        return files;
    const auto urls = mime->urls();
    // URLs that are not local files, and ones with an empty local path, are dropped.
    for (const QUrl &url : urls)
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files << url.toLocalFile();
    return files;
}

Canvas::Canvas(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover, false);
}

void Canvas::setBackdrop(const Picture &picture)
{
    backdrop_ = picture;
    update();
}

void Canvas::setTakesFocus(bool on)
{
    setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
}

void Canvas::setFocusRing(bool on)
{
    focusRing_ = on;
    update();
}

void Canvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (backdrop_)
        paintPicture(painter, backdrop_, QRectF(QPointF(0, 0), QSizeF(pictureSize(backdrop_))));
    if (paint) {
        Graphics g(painter, width(), height());
        guarded("canvas paint", [&] { paint(g); });
    }
    if (focusRing_ && hasFocus())
        paintFocusRing(painter);
}

void Canvas::paintFocusRing(QPainter &painter)
{
    // Rounded so that a square canvas gets a circle around a round picture.
    const qreal radius = qMin(width(), height()) / 2.0 - 1;
    ui::paintFocusRing(painter, palette(), QRectF(rect()), radius);
}

void Canvas::mousePressEvent(QMouseEvent *event)
{
    // Reset at every press, so a claim whose release never arrived cannot pass on the drags of a
    // later, unclaimed press.
    pressClaimed_ = false;
    // Ignored, the press goes on to the parent widget.
    if (!mouseDown || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPoint pos = event->position().toPoint();
    guarded("canvas mouse down", [&] { pressClaimed_ = mouseDown(pos); });
    // A press that is not claimed ends here: no drag or release follows for it.
    event->accept();
    followPointer();
}

void Canvas::mouseMoveEvent(QMouseEvent *event)
{
    // Checks that the left button is still held, so a move after a missed release does nothing.
    if (pressClaimed_ && (event->buttons() & Qt::LeftButton) && mouseDrag) {
        const QPoint pos = event->position().toPoint();
        guarded("canvas mouse drag", [&] { mouseDrag(pos); });
    }
}

void Canvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (pressClaimed_ && event->button() == Qt::LeftButton && mouseUp) {
        const QPoint pos = event->position().toPoint();
        guarded("canvas mouse up", [&] { mouseUp(pos); });
    }
    if (event->button() == Qt::LeftButton)
        pressClaimed_ = false;
}

void Canvas::mouseDoubleClickEvent(QMouseEvent *event)
{
    // QWidget's default treats the double click as another press, so without doublePressed it
    // reaches mouseDown; with doublePressed set, mouseDown never sees that second press.
    if (!doublePressed || event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    guarded("canvas double click", [&] { doublePressed(pos); });
}

void Canvas::setPointerInside(bool inside)
{
    // Only changes are reported: repeated enter events or followPointer calls never call
    // mouseEnter twice in a row.
    if (inside == pointerInside_)
        return;
    pointerInside_ = inside;
    if (inside && mouseEnter)
        guarded("canvas mouse enter", [&] { mouseEnter(); });
    else if (!inside && mouseExit)
        guarded("canvas mouse exit", [&] { mouseExit(); });
}

void Canvas::followPointer()
{
    if (!mouseEnter && !mouseExit)
        return;
    // A hidden canvas counts as left, wherever the pointer is.
    setPointerInside(isVisible() && rect().contains(mapFromGlobal(QCursor::pos())));
}

void Canvas::enterEvent(QEnterEvent *)
{
    setPointerInside(true);
}

void Canvas::leaveEvent(QEvent *)
{
    setPointerInside(false);
}

void Canvas::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followPointer();
}

void Canvas::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    setPointerInside(false);
}

void Canvas::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Back from a modal dialog or another window: the pointer may have left while no leave came.
    if (event->type() == QEvent::ActivationChange)
        followPointer();
}

void Canvas::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool click = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
    // Other keys, a key with modifiers, or a canvas without focus or press handler go to QWidget's
    // handling.
    if (!click || !takesFocus() || !mouseDown || event->modifiers() != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // Accepted but not repeated: holding Space down clicks once.
    if (event->isAutoRepeat())
        return;
    // Example: a 40 × 40 canvas is clicked at (19, 19), because QRect's centre rounds down.
    const QPoint centre = rect().center();
    bool claimed = false;
    guarded("canvas mouse down", [&] { claimed = mouseDown(centre); });
    if (claimed && mouseUp)
        guarded("canvas mouse up", [&] { mouseUp(centre); });
    followPointer();
}

void Canvas::contextMenuEvent(QContextMenuEvent *event)
{
    if (!constructContextualMenu) {
        event->ignore();
        return;
    }
    QMenu menu(this);
    const QPoint pos = event->pos();
    guarded("canvas contextual menu", [&] { constructContextualMenu(&menu, pos); });
    if (menu.actions().isEmpty())
        return;
    QAction *chosen = menu.exec(event->globalPos());
    // exec returns null when the menu is dismissed without a choice.
    if (chosen && contextualMenuItemSelected)
        guarded("canvas contextual menu item", [&] { contextualMenuItemSelected(chosen); });
}

void Canvas::acceptFileDrops(std::function<bool(const QStringList &files)> filter)
{
    dropFilter_ = std::move(filter);
    setAcceptDrops(bool(dropFilter_));
}

bool Canvas::takesDrag(QDropEvent *event) const
{
    // A missing dropObject refuses every drag, even with a filter set.
    if (!dropObject || !dropFilter_ || !(event->possibleActions() & Qt::CopyAction))
        return false;
    const QStringList files = localFiles(event->mimeData());
    return !files.isEmpty() && dropFilter_(files);
}

void Canvas::dragEnterEvent(QDragEnterEvent *event)
{
    // Uses the same test as every move, so a refused drag shows no drop cursor from its start.
    dragMoveEvent(event);
}

void Canvas::dragMoveEvent(QDragMoveEvent *event)
{
    if (takesDrag(event)) {
        // A copy whatever the source proposes: a move would tell it to remove the user's bundle.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void Canvas::dropEvent(QDropEvent *event)
{
    if (!takesDrag(event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // Read now and captured by value, because the event and its data are gone when the queued call
    // runs.
    const QStringList files = localFiles(event->mimeData());
    // Handled once the drop has returned: a message box opened inside it would hold the other
    // program's drag until it is dismissed.
    QMetaObject::invokeMethod(
        this,
        [this, files] {
            // Checked again when the call runs, since the handler may have been cleared in the
            // meantime; with this as context, Qt drops the call if the canvas is destroyed first.
            if (dropObject)
                guarded("canvas drop", [&] { dropObject(files); });
        },
        Qt::QueuedConnection);
}

void Canvas::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // Repaints so the ring appears or disappears; without a ring, focus changes draw nothing.
    if (focusRing_)
        update();
}

void Canvas::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    if (focusRing_)
        update();
}

} // namespace ui
