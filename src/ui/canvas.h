#pragma once
#include "flags/picture.h"
#include "ui/graphics.h"

#include <QPoint>
#include <QStringList>
#include <QWidget>
#include <functional>

class QMenu;
class QAction;
class QMimeData;

namespace ui {

// A control that draws a backdrop picture and whatever its paint handler draws over it, and passes its
// mouse, drop and contextual-menu events to handlers. It has no background of its own: the window shows
// around its drawings. Every handler runs guarded: an exception is reported, never passed to Qt.
class Canvas : public QWidget
{
    Q_OBJECT
public:
    explicit Canvas(QWidget *parent = nullptr);

    // Drawn at its own size at (0, 0) beneath the paint handler's drawing; none draws nothing.
    Picture backdrop() const { return backdrop_; }
    void setBackdrop(const Picture &picture);

    // Whether a click or the Tab key can give it the keyboard focus, and whether it then shows a ring.
    void setTakesFocus(bool on);
    bool takesFocus() const { return focusPolicy() != Qt::NoFocus; }
    void setFocusRing(bool on);
    bool focusRing() const { return focusRing_; }

    // Accepts drags that carry local files; the drop goes to dropObject from the event loop, after the
    // drop event has returned.
    void setAcceptsFileDrops(bool on) { setAcceptDrops(on); }

    // --- handlers (unset: the event keeps Qt's default handling) ---
    std::function<void(Graphics &g)> paint;
    // True claims the press: the canvas then gets its drag and release.
    std::function<bool(QPoint pos)> mouseDown;
    std::function<void(QPoint pos)> mouseDrag;
    std::function<void(QPoint pos)> mouseUp;
    std::function<void()> mouseEnter;
    std::function<void()> mouseExit;
    std::function<void(QPoint pos)> doublePressed;
    // The local files of the drag, in its order (never empty).
    std::function<void(const QStringList &files)> dropObject;
    // Fills the empty menu it is handed; a menu left empty is not shown.
    std::function<void(QMenu *menu, QPoint pos)> constructContextualMenu;
    // The entry the user chose, found in the menu or one of its submenus.
    std::function<void(QAction *item)> contextualMenuItemSelected;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    Picture backdrop_;
    bool focusRing_ = false;
    bool pressClaimed_ = false;
};

// The local files a drag carries, in its order.
QStringList localFiles(const QMimeData *mime);

} // namespace ui
