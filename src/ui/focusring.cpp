#include "ui/focusring.h"

#include "ui/canvas.h"
#include "ui/guard.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace ui {

namespace {

constexpr double kRingContrast = 4.5;
constexpr qreal kRingWidth = 2.0;

// Paints the ring after the control has painted itself.
class FocusRing : public QObject
{
public:
    explicit FocusRing(QWidget *control) : QObject(control), control_(control) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != control_ || event->type() != QEvent::Paint || !control_->hasFocus())
            return false;
        // The control's own painting first; QObject::event is public, the control's override runs.
        static_cast<QObject *>(control_)->event(event);
        guarded("focus ring", [&] {
            QPainter painter(control_);
            paintFocusRing(painter, control_->palette(), ringRect(), 3);
        });
        return true;
    }

private:
    // Around a check box's mark and caption, else along the control's edge.
    QRectF ringRect() const
    {
        QRect rect = control_->rect();
        if (auto *box = qobject_cast<QCheckBox *>(control_)) {
            QStyleOptionButton option;
            option.initFrom(box);
            option.text = box->text();
            option.icon = box->icon();
            option.iconSize = box->iconSize();
            rect = box->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, box).adjusted(-2, -2, 2, 2);
            rect = rect.intersected(control_->rect());
        }
        return rect;
    }

    QWidget *control_;
};

// A scroll area paints only its frame; its viewport and scroll bars cover the rest. So its ring is drawn
// by a child laid over all of them, which paints nothing else and lets every press and turn of the wheel
// through to what lies beneath.
class ScrollAreaRing : public QWidget
{
public:
    explicit ScrollAreaRing(QAbstractScrollArea *area) : QWidget(area), area_(area)
    {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        area->installEventFilter(this);
        follow();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::ChildAdded:
            follow();
            break;
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        guarded("focus ring", [&] {
            QPainter painter(this);
            // Square inside, like the frame it covers: a rounder corner would reach into the rows.
            paintFocusRing(painter, area_->palette(), rect(), 1);
        });
    }

private:
    // Over the whole area and above the children it has gained, shown while the area has the focus.
    void follow()
    {
        setGeometry(area_->rect());
        raise();
        setVisible(area_->hasFocus());
    }

    QAbstractScrollArea *area_;
};

} // namespace

QColor firstReadable(const QColor &from, const QColor &to, const QList<QColor> &behind, double ratio)
{
    for (int step = 0; step <= 20; ++step) {
        const double t = step / 20.0;
        const QColor mixed = QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t,
                                              from.greenF() + (to.greenF() - from.greenF()) * t,
                                              from.blueF() + (to.blueF() - from.blueF()) * t);
        bool reads = true;
        for (const QColor &colour : behind)
            reads = reads && contrastRatio(mixed, colour) >= ratio;
        if (reads)
            return mixed;
    }
    return to;
}

QColor focusRingColor(const QPalette &palette)
{
    return firstReadable(palette.color(QPalette::Highlight), palette.color(QPalette::WindowText),
                         {palette.color(QPalette::Window)}, kRingContrast);
}

void paintFocusRing(QPainter &painter, const QPalette &palette, const QRectF &rect, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(focusRingColor(palette), kRingWidth));
    painter.setBrush(Qt::NoBrush);
    const qreal inset = kRingWidth / 2;
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius, radius);
    painter.restore();
}

void addFocusRing(QWidget *control)
{
    if (auto *area = qobject_cast<QAbstractScrollArea *>(control))
        new ScrollAreaRing(area);
    else
        control->installEventFilter(new FocusRing(control));
}

} // namespace ui
