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
class QDropEvent;
class QPainter;
class QColor;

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
    // The ring is drawn along the canvas's edge, rounded to a circle on a square canvas.
    void setFocusRing(bool on);
    bool focusRing() const { return focusRing_; }

    // Accepts drags that carry local files the filter approves, as a copy only (a drag that offers no
    // copy is refused, so the source never removes what it handed over); no filter refuses every drag.
    // The drop goes to dropObject from the event loop, after the drop event has returned.
    void acceptFileDrops(std::function<bool(const QStringList &files)> filter);

    // --- handlers (unset: the event keeps Qt's default handling) ---
    std::function<void(Graphics &g)> paint;
    // True claims the press: the canvas then gets its drag and release.
    std::function<bool(QPoint pos)> mouseDown;
    std::function<void(QPoint pos)> mouseDrag;
    std::function<void(QPoint pos)> mouseUp;
    // The pointer came in or went out. Also told when the canvas shows, hides, or its window is
    // activated again, and after a press handler returns (it may have run a modal dialog while the
    // pointer moved away): the two always follow where the pointer really is.
    std::function<void()> mouseEnter;
    std::function<void()> mouseExit;
    std::function<void(QPoint pos)> doublePressed;
    // A canvas that takes the focus acts on Space, Return and Enter as on a click at its centre
    // (mouseDown, then mouseUp when the press was claimed).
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
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool takesDrag(QDropEvent *event) const;
    void paintFocusRing(QPainter &painter);
    void setPointerInside(bool inside);
    // Compares the real pointer position with what mouseEnter and mouseExit last told.
    void followPointer();

    Picture backdrop_;
    bool focusRing_ = false;
    bool pressClaimed_ = false;
    bool pointerInside_ = false;
    std::function<bool(const QStringList &files)> dropFilter_;
};

// The contrast ratio of two colours as the accessibility guidelines define it (1 … 21).
double contrastRatio(const QColor &a, const QColor &b);

// The local files a drag carries, in its order.
QStringList localFiles(const QMimeData *mime);

} // namespace ui
