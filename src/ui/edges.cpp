#include "ui/edges.h"

#include <QEvent>
#include <QWidget>

namespace ui {

// Keeps each followed control at its design distances from the container edges it follows: place
// adds the difference between the container's current and design sizes to those edges. The layout
// is a child of the container and filters its events, so apply runs on each resize.
EdgeLayout::EdgeLayout(QWidget *container, QSize designSize)
    : QObject(container), container_(container), design_(designSize)
{
    container->installEventFilter(this);
}

void EdgeLayout::follow(QWidget *control, Edges edges)
{
    entries_.append(Entry{control, control->geometry(), edges});
}

QRect EdgeLayout::place(const Entry &entry, QSize size) const
{
    const int dw = size.width() - design_.width();
    const int dh = size.height() - design_.height();
    QRect r = entry.design;
    // Example: design width 400, control at x 10 with width 100; at 500 wide, left and right give
    // width 200, while right alone moves it to x 110; when narrower than the design, the width
    // stops at 0.
    if (entry.edges.testFlag(FollowRight)) {
        if (entry.edges.testFlag(FollowLeft))
            r.setWidth(qMax(0, r.width() + dw));
        else
            r.moveLeft(r.left() + dw);
    }
    if (entry.edges.testFlag(FollowBottom)) {
        if (entry.edges.testFlag(FollowTop))
            r.setHeight(qMax(0, r.height() + dh));
        else
            r.moveTop(r.top() + dh);
    }
    return r;
}

QRect EdgeLayout::place(const QWidget *control, QSize size) const
{
    for (const Entry &entry : entries_)
        if (entry.control == control)
            return place(entry, size);
    return control ? control->geometry() : QRect();
}

void EdgeLayout::apply()
{
    const QSize size = container_->size();
    for (const Entry &entry : std::as_const(entries_))
        if (entry.control)
            entry.control->setGeometry(place(entry, size));
}

bool EdgeLayout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == container_ && event->type() == QEvent::Resize)
        apply();
    return false;
}

} // namespace ui
