#include "ui/windowedmenu.h"

#include "ui/guard.h"
#include "ui/menus.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QSet>
#include <QStyleOptionMenuItem>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace ui {

namespace {

// Any row is at least this tall, a separator included: how many rows a first measurement needs.
constexpr int kLowestRow = 4;
// How many rows are measured for the height of one.
constexpr qsizetype kSampleRows = 16;
// Qt's own pace for the arrows under a resting pointer.
constexpr int kHoverStepMs = 50;

} // namespace

WindowedMenu::WindowedMenu(const QString &title, QWidget *parent) : QMenu(title, parent)
{
    // Should a measurement ever fall short, the style still keeps every row in one column within reach.
    makeScrollable(this);
    connect(this, &QMenu::aboutToShow, this, [this] {
        ui::guarded("menu", [this] {
            aboutToLay();
            layRows();
        });
    });
}

void WindowedMenu::setRows(RowCount count, RowAt rowAt)
{
    count_ = std::move(count);
    rowAt_ = std::move(rowAt);
}

qsizetype WindowedMenu::rowCount() const
{
    return count_ ? count_() : 0;
}

int WindowedMenu::scrollerHeight() const
{
    return style()->pixelMetric(QStyle::PM_MenuScrollerHeight, nullptr, this);
}

int WindowedMenu::roomHeight() const
{
    // The screen the menu opens on: a submenu's is its parent's, which shows already.
    const QWidget *anchor = parentWidget() && parentWidget()->isVisible() ? parentWidget() : this;
    const QScreen *screen = isVisible() ? this->screen() : anchor->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const int desktopFrame = style()->pixelMetric(QStyle::PM_MenuDesktopFrameWidth, nullptr, this);
    return (screen ? screen->availableGeometry().height() : 480) - 2 * desktopFrame;
}

void WindowedMenu::place(qsizetype first, qsizetype count)
{
    QList<QAction *> wanted;
    wanted.reserve(count);
    for (qsizetype row = first; row < first + count; ++row)
        if (QAction *action = rowAt_(row))
            wanted << action;
    const QSet<QAction *> keep(wanted.cbegin(), wanted.cend());
    const auto held = actions();
    for (QAction *action : held)
        if (!keep.contains(action))
            removeAction(action);
    // What stayed is in row order already: the missing rows go in between.
    const auto now = actions();
    qsizetype at = 0;
    for (QAction *action : std::as_const(wanted)) {
        if (at < now.size() && now.at(at) == action) {
            ++at;
            continue;
        }
        insertAction(at < now.size() ? now.at(at) : nullptr, action);
    }
}

void WindowedMenu::layRows()
{
    const qsizetype total = rowCount();
    if (isVisible() && windowed_ && total > shown_) {
        // Rows came or went while the menu shows: the window keeps its size, measured when it opened.
        first_ = std::min(first_, total - shown_);
        place(first_, shown_);
        update();
        return;
    }
    // Each opening starts at the top, as any menu's.
    first_ = 0;
    const int room = roomHeight();
    // A list that fits is shown whole, as any menu shows it.
    const qsizetype candidates = std::min<qsizetype>(total, room / kLowestRow + 1);
    if (windowed_) {
        setContentsMargins(0, 0, 0, 0);
        windowed_ = false;
    }
    if (candidates == total) {
        place(0, total);
        if (QMenu::sizeHint().height() <= room) {
            shown_ = total;
            fitWidth(false);
            return;
        }
    }
    windowed_ = true;
    const int arrow = scrollerHeight();
    setContentsMargins(0, arrow, 0, arrow);
    // A few rows tell how tall a row is: every window holds as many rows as fit when each is as tall as
    // the tallest, so the menu never outgrows its screen as it scrolls.
    place(0, std::min<qsizetype>(kSampleRows, total));
    int rows = 0;
    int tallest = 1;
    for (QAction *action : actions()) {
        const int height = actionGeometry(action).height();
        rows += height;
        tallest = std::max(tallest, height);
    }
    const int frame = QMenu::sizeHint().height() - rows;
    shown_ = std::clamp<qsizetype>((room - frame) / tallest, 1, total);
    place(0, shown_);
    fitWidth(false);
    update();
}

void WindowedMenu::layRowsSoon()
{
    if (std::exchange(layingSoon_, true))
        return;
    QTimer::singleShot(0, this, [this] {
        layingSoon_ = false;
        ui::guarded("menu", [this] { layRows(); });
    });
}

void WindowedMenu::scrollTo(qsizetype first)
{
    first = std::clamp<qsizetype>(first, 0, std::max<qsizetype>(0, rowCount() - shown_));
    if (first == first_ || !windowed_)
        return;
    first_ = first;
    place(first_, shown_);
    // A row wider than any before widens the menu, which keeps that width while it shows.
    if (const int width = QMenu::sizeHint().width(); width > minimumWidth()) {
        setMinimumWidth(width);
        keepOnScreen();
    }
    update();
}

void WindowedMenu::showRow(qsizetype row, bool activate)
{
    if (row < 0 || row >= rowCount())
        return;
    if (row < first_)
        scrollTo(row);
    else if (row >= first_ + shown_)
        scrollTo(row - shown_ + 1);
    QAction *action = rowAt_(row);
    if (activate && selectable(action))
        setActiveAction(action);
}

bool WindowedMenu::selectable(const QAction *action) const
{
    return action && !action->isSeparator() && action->isVisible()
        && (action->isEnabled() || style()->styleHint(QStyle::SH_Menu_AllowActiveAndDisabled, nullptr, this));
}

qsizetype WindowedMenu::shownRowOf(const QAction *action) const
{
    if (!action)
        return -1;
    const qsizetype at = actions().indexOf(action);
    return at < 0 ? -1 : first_ + at;
}

qsizetype WindowedMenu::nextSelectable(qsizetype row, int step) const
{
    const qsizetype total = rowCount();
    for (row += step; row >= 0 && row < total; row += step)
        if (selectable(rowAt_(row)))
            return row;
    return -1;
}

void WindowedMenu::keyPressEvent(QKeyEvent *event)
{
    if (!windowed_) {
        QMenu::keyPressEvent(event);
        return;
    }
    const qsizetype total = rowCount();
    const qsizetype active = shownRowOf(activeAction());
    qsizetype target = -1;
    int key = event->key();
    // The menu takes Tab and Backtab for Down and Up.
    if (key == Qt::Key_Tab)
        key = Qt::Key_Down;
    else if (key == Qt::Key_Backtab)
        key = Qt::Key_Up;
    switch (key) {
    case Qt::Key_Down:
    case Qt::Key_Up: {
        const int step = key == Qt::Key_Down ? 1 : -1;
        // From nothing, or past either end, the keys go round as in any menu.
        target = active < 0 ? -1 : nextSelectable(active, step);
        if (target < 0)
            target = nextSelectable(step > 0 ? -1 : total, step);
        break;
    }
    case Qt::Key_Home:
        target = nextSelectable(-1, 1);
        break;
    case Qt::Key_End:
        target = nextSelectable(total, -1);
        break;
    case Qt::Key_PageDown:
    case Qt::Key_PageUp: {
        const int step = key == Qt::Key_PageDown ? 1 : -1;
        const qsizetype from = active < 0 ? first_ : active;
        const qsizetype landing = std::clamp<qsizetype>(from + step * std::max<qsizetype>(1, shown_ - 1), 0, total - 1);
        target = nextSelectable(landing - step, step);
        if (target < 0)
            target = nextSelectable(landing + step, -step);
        break;
    }
    default:
        QMenu::keyPressEvent(event);
        return;
    }
    event->accept();
    showRow(target, true);
}

void WindowedMenu::wheelEvent(QWheelEvent *event)
{
    if (!windowed_) {
        QMenu::wheelEvent(event);
        return;
    }
    wheelRest_ += event->angleDelta().y();
    const int notches = wheelRest_ / 120;
    wheelRest_ -= notches * 120;
    scrollTo(first_ - qsizetype(notches) * QApplication::wheelScrollLines());
    event->accept();
}

QRect WindowedMenu::scrollerRect(bool down) const
{
    const int frame = style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, this);
    const int arrow = scrollerHeight();
    return QRect(frame, down ? height() - arrow - frame : frame, width() - 2 * frame, arrow);
}

int WindowedMenu::arrowAt(QPoint point) const
{
    const auto held = actions();
    if (!windowed_ || held.isEmpty() || !rect().contains(point))
        return 0;
    // Anywhere above the first row or below the last: the arrow's band and the margin beside it.
    if (first_ > 0 && point.y() < actionGeometry(held.constFirst()).top())
        return -1;
    if (first_ + shown_ < rowCount() && point.y() > actionGeometry(held.constLast()).bottom())
        return 1;
    return 0;
}

void WindowedMenu::mouseMoveEvent(QMouseEvent *event)
{
    hoverStep_ = arrowAt(event->position().toPoint());
    if (hoverStep_ == 0)
        hoverTimer_.stop();
    else if (!hoverTimer_.isActive())
        hoverTimer_.start(kHoverStepMs, this);
    QMenu::mouseMoveEvent(event);
}

void WindowedMenu::mousePressEvent(QMouseEvent *event)
{
    // A click on an arrow scrolls a row; the menu would take it for a click beside every item and close.
    if (const int step = arrowAt(event->position().toPoint())) {
        scrollTo(first_ + step);
        event->accept();
        return;
    }
    QMenu::mousePressEvent(event);
}

void WindowedMenu::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != hoverTimer_.timerId()) {
        QMenu::timerEvent(event);
        return;
    }
    const qsizetype before = first_;
    scrollTo(first_ + hoverStep_);
    if (first_ == before)
        hoverTimer_.stop();
}

void WindowedMenu::leaveEvent(QEvent *event)
{
    hoverTimer_.stop();
    QMenu::leaveEvent(event);
}

void WindowedMenu::hideEvent(QHideEvent *event)
{
    hoverTimer_.stop();
    wheelRest_ = 0;
    QMenu::hideEvent(event);
}

void WindowedMenu::paintEvent(QPaintEvent *event)
{
    QMenu::paintEvent(event);
    if (!windowed_)
        return;
    QPainter painter(this);
    for (const bool down : {false, true}) {
        if (down ? first_ + shown_ >= rowCount() : first_ == 0)
            continue;
        QStyleOptionMenuItem option;
        option.initFrom(this);
        option.state = QStyle::State_Enabled;
        if (down)
            option.state |= QStyle::State_DownArrow;
        option.checkType = QStyleOptionMenuItem::NotCheckable;
        option.maxIconWidth = 0;
        option.reservedShortcutWidth = 0;
        option.menuItemType = QStyleOptionMenuItem::Scroller;
        option.rect = scrollerRect(down);
        painter.setClipRect(option.rect);
        style()->drawControl(QStyle::CE_MenuScroller, &option, &painter, this);
    }
}

void WindowedMenu::setTextWidthHint(int pixels)
{
    textWidthHint_ = pixels;
    if (isVisible())
        fitWidth(true);
}

void WindowedMenu::keepOnScreen()
{
    if (!isVisible() || !screen())
        return;
    // The menu's own size: resize() from the menu's layout may not have run yet.
    resize(sizeHint());
    const QRect room = screen()->availableGeometry();
    QPoint at = pos();
    at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - width())));
    at.setY(std::max(room.top(), std::min(at.y(), room.bottom() + 1 - height())));
    if (at != pos())
        move(at);
}

void WindowedMenu::relayout()
{
    // The menu lays its rows out afresh only when told they changed. Told an item changed, a shown menu
    // also takes the size its rows want at once: while its width is being measured that is a width it
    // does not keep, which the screen would show for a moment, and which the window system may report
    // back after the width kept (the menu then stays narrower than its rows). A change of this setting
    // lays the rows out and leaves the size alone.
    const bool collapsible = separatorsCollapsible();
    setSeparatorsCollapsible(!collapsible);
    setSeparatorsCollapsible(collapsible);
}

int WindowedMenu::textWidth(const QFontMetrics &metrics, const QString &text)
{
    return metrics.boundingRect(QRect(), Qt::TextSingleLine | Qt::TextShowMnemonic, text).width();
}

int WindowedMenu::widestText() const
{
    int widest = 0;
    const QFontMetrics metrics = fontMetrics();
    for (const QAction *action : actions())
        if (!action->isSeparator() && action->isVisible())
            widest = std::max(widest, textWidth(metrics, action->text()));
    return widest;
}

void WindowedMenu::fitWidth(bool widenOnly)
{
    int width = 0;
    if (windowed_) {
        // A row's width grows with its text alone: the rows held, widened by what the widest text needs.
        const int before = minimumWidth();
        if (before != 0) {
            setMinimumWidth(0);
            relayout();
        }
        width = QMenu::sizeHint().width() + std::max(0, textWidthHint_ - widestText());
        if (widenOnly)
            width = std::max(width, before);
    }
    if (width != minimumWidth()) {
        // A larger minimum widens a shown menu by itself; keepOnScreen gives it the rest.
        setMinimumWidth(width);
        relayout();
    }
    keepOnScreen();
}

} // namespace ui
