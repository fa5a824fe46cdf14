#pragma once
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

class QWidget;

namespace ui {

// The window edges a control keeps its distance to while the window is resized. Following left and
// right stretches it with the width; right alone moves it with the right edge; likewise top and bottom.
enum Edge { FollowLeft = 1, FollowTop = 2, FollowRight = 4, FollowBottom = 8 };
Q_DECLARE_FLAGS(Edges, Edge)
Q_DECLARE_OPERATORS_FOR_FLAGS(Edges)

// Places the controls of one container from their geometry at the container's design size.
class EdgeLayout : public QObject
{
    Q_OBJECT
public:
    EdgeLayout(QWidget *container, QSize designSize);

    // control's current geometry counts as its geometry at the design size.
    void follow(QWidget *control, Edges edges);
    // Where control goes at the given container size.
    QRect place(const QWidget *control, QSize size) const;
    // Applies the current container size to every control.
    void apply();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry
    {
        QPointer<QWidget> control;
        QRect design;
        Edges edges;
    };
    QRect place(const Entry &entry, QSize size) const;

    QWidget *container_;
    QSize design_;
    QList<Entry> entries_;
};

} // namespace ui
