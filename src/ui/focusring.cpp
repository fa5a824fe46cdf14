#include "ui/focusring.h"

#include "ui/canvas.h"
#include "ui/guard.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QtMath>

#include <algorithm>

namespace ui {

namespace {

constexpr double kRingContrast = 4.5;
// Against what the ring covers and what lies beside it inside the control: a mark that reads.
constexpr double kCoveredContrast = 3.0;
constexpr qreal kRingWidth = 2.0;

QColor mixed(const QColor &from, const QColor &to, double t)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t,
                            from.greenF() + (to.greenF() - from.greenF()) * t,
                            from.blueF() + (to.blueF() - from.blueF()) * t);
}

// The first of from drawn toward to, in twentieths, that reads; to when none does.
template <class Reads>
QColor firstMixThat(const QColor &from, const QColor &to, Reads reads)
{
    for (int step = 0; step <= 20; ++step)
        if (const QColor colour = mixed(from, to, step / 20.0); reads(colour))
            return colour;
    return to;
}

bool readsOn(const QColor &colour, const QList<QColor> &behind, double ratio)
{
    return std::all_of(behind.begin(), behind.end(),
                       [&](const QColor &other) { return contrastRatio(colour, other) >= ratio; });
}

// What button shows without the focus under its ring and just inside it, across the middle of its
// sides. A default button's frame is drawn in the highlight, the colour a ring starts from: drawn in
// that colour, the focus would look like no focus at all.
QList<QColor> unfocusedEdge(const QPushButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.state &= ~(QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange);
    option.state |= button->isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
    option.features = QStyleOptionButton::None;
    if (button->isDefault())
        option.features |= QStyleOptionButton::DefaultButton;
    if (button->autoDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    if (button->isFlat())
        option.features |= QStyleOptionButton::Flat;
    const qreal dpr = button->devicePixelRatioF();
    QImage image(button->size() * dpr, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    image.setDevicePixelRatio(dpr);
    // A button fills nothing itself: the window shows around its frame.
    image.fill(button->palette().color(QPalette::Window));
    {
        QPainter painter(&image);
        button->style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, button);
    }
    QList<QColor> colours;
    const int depth = qMin(qCeil(kRingWidth * dpr), qMin(image.width(), image.height()) / 2 - 1);
    const int midX = image.width() / 2, midY = image.height() / 2;
    for (int i = 0; i <= depth; ++i)
        colours << image.pixelColor(i, midY) << image.pixelColor(image.width() - 1 - i, midY)
                << image.pixelColor(midX, i) << image.pixelColor(midX, image.height() - 1 - i);
    return colours;
}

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
            QList<QColor> covered;
            if (auto *button = qobject_cast<QPushButton *>(control_))
                covered = unfocusedEdge(button);
            const QColor colour = focusRingColor(control_->palette(), covered);
            QPainter painter(control_);
            paintFocusRing(painter, colour, ringRect(), 3);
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
    return firstMixThat(from, to, [&](const QColor &colour) { return readsOn(colour, behind, ratio); });
}

QColor focusRingColor(const QPalette &palette, const QList<QColor> &covered)
{
    return firstMixThat(palette.color(QPalette::Highlight), palette.color(QPalette::WindowText), [&](const QColor &colour) {
        return readsOn(colour, {palette.color(QPalette::Window)}, kRingContrast) && readsOn(colour, covered, kCoveredContrast);
    });
}

void paintFocusRing(QPainter &painter, const QPalette &palette, const QRectF &rect, qreal radius)
{
    paintFocusRing(painter, focusRingColor(palette), rect, radius);
}

void paintFocusRing(QPainter &painter, const QColor &color, const QRectF &rect, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, kRingWidth));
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
