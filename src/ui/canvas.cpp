#include "ui/canvas.h"

#include "ui/guard.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QUrl>

namespace ui {

QStringList localFiles(const QMimeData *mime)
{
    QStringList files;
    if (!mime || !mime->hasUrls())
        return files;
    const auto urls = mime->urls();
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
    if (focusRing_ && hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void Canvas::mousePressEvent(QMouseEvent *event)
{
    pressClaimed_ = false;
    if (!mouseDown || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPoint pos = event->position().toPoint();
    guarded("canvas mouse down", [&] { pressClaimed_ = mouseDown(pos); });
    // A press that is not claimed ends here: no drag or release follows for it.
    event->accept();
}

void Canvas::mouseMoveEvent(QMouseEvent *event)
{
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
    if (!doublePressed || event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    guarded("canvas double click", [&] { doublePressed(pos); });
}

void Canvas::enterEvent(QEnterEvent *)
{
    if (mouseEnter)
        guarded("canvas mouse enter", [&] { mouseEnter(); });
}

void Canvas::leaveEvent(QEvent *)
{
    if (mouseExit)
        guarded("canvas mouse exit", [&] { mouseExit(); });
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
    if (chosen && contextualMenuItemSelected)
        guarded("canvas contextual menu item", [&] { contextualMenuItemSelected(chosen); });
}

void Canvas::dragEnterEvent(QDragEnterEvent *event)
{
    if (dropObject && !localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void Canvas::dragMoveEvent(QDragMoveEvent *event)
{
    if (dropObject && !localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void Canvas::dropEvent(QDropEvent *event)
{
    const QStringList files = localFiles(event->mimeData());
    if (!dropObject || files.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Handled once the drop has returned: a message box opened inside it would hold the other
    // program's drag until it is dismissed.
    QMetaObject::invokeMethod(
        this,
        [this, files] {
            if (dropObject)
                guarded("canvas drop", [&] { dropObject(files); });
        },
        Qt::QueuedConnection);
}

void Canvas::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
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
