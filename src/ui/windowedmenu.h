#pragma once
#include <QBasicTimer>
#include <QMenu>
#include <functional>

namespace ui {

// A menu over a list of rows that may be far longer than a screen: it holds only the rows that fit on
// the screen it opens on, and scrolls through the rest itself, with arrows at its edges as a style draws
// them, the wheel and the keyboard. Opening it and every step costs the same for ten rows or a hundred
// thousand; a menu holding every row would lay out (and on each insertion check) all of them.
//
// Rows are items of the menu's own kind (QAction), made by rowAt when first shown; the menu never
// deletes them. Separators are rows too.
class WindowedMenu : public QMenu
{
    Q_OBJECT
public:
    using RowCount = std::function<qsizetype()>;
    using RowAt = std::function<QAction *(qsizetype)>;

    explicit WindowedMenu(const QString &title, QWidget *parent = nullptr);

    void setRows(RowCount count, RowAt rowAt);
    // Fills the window from the list as it stands; the menu calls it when it is about to show, and its
    // owner after rows were added or taken away. Each opening starts at the top; while the menu shows,
    // the window stays where it can.
    void layRows();
    // The same once the work at hand is done: many changes in a row cost one laying.
    void layRowsSoon();
    // The rows shown: from firstShownRow(), shownRowCount() of them.
    qsizetype firstShownRow() const { return first_; }
    qsizetype shownRowCount() const { return shown_; }
    // Scrolls as little as needed to show the row, and makes it the active item when it can be.
    void showRow(qsizetype row, bool activate);
    // Whether the list is longer than the window.
    bool isWindowed() const { return windowed_; }
    // The widest text a row may show, in pixels (as textWidth measures it), or 0: a windowed menu is as
    // wide as that row needs from the start, so it does not widen as wider rows scroll in.
    void setTextWidthHint(int pixels);
    // The width of an item's text as a menu measures it for its row.
    static int textWidth(const QFontMetrics &metrics, const QString &text);

protected:
    // Before the rows are laid for a showing: the owner's last chance to change them.
    virtual void aboutToLay() {}

    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    qsizetype rowCount() const;
    // Puts rows first..first+count into the menu, in order, and nothing else.
    void place(qsizetype first, qsizetype count);
    void scrollTo(qsizetype first);
    bool selectable(const QAction *action) const;
    // The row of an item shown now, or -1.
    qsizetype shownRowOf(const QAction *action) const;
    // The next selectable row from row in steps of step (+1 or -1), or -1 when there is none.
    qsizetype nextSelectable(qsizetype row, int step) const;
    int scrollerHeight() const;
    // Makes the menu lay its rows out again, at its present minimum width, leaving its size alone.
    void relayout();
    // The widest text of the rows held now.
    int widestText() const;
    // Gives a windowed menu the width its widest row needs (see setTextWidthHint), within its screen;
    // while it shows it only ever widens.
    void fitWidth(bool widenOnly);
    // A menu that grew while it shows is moved back within its screen.
    void keepOnScreen();
    int roomHeight() const;
    QRect scrollerRect(bool down) const;
    // Which way the band of an arrow at point scrolls: -1 up, 1 down, 0 where no arrow shows.
    int arrowAt(QPoint point) const;

    RowCount count_;
    RowAt rowAt_;
    qsizetype first_ = 0;
    qsizetype shown_ = 0;
    bool windowed_ = false;
    int textWidthHint_ = 0;
    int wheelRest_ = 0;
    bool layingSoon_ = false;
    int hoverStep_ = 0; // the direction an arrow under the pointer scrolls in
    QBasicTimer hoverTimer_;
};

} // namespace ui
