/*
 * Fits a single-line QLabel to its text. fit first widens the label into the room set on either
 * side; painting then shrinks the font down to a floor and elides what still does not fit,
 * offering a tooltip made from the text. The label refits on its own moves, resizes, font and
 * style changes, and on its parent's layout requests. place_ remembers the slot the label was
 * given, so each refit starts from that slot rather than from the widened geometry. Word-wrapped
 * labels keep QLabel's behaviour.
 */
#include "ui/elidedlabel.h"

#include "ui/plaintext.h"

#include <QFontInfo>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace ui {

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent)
{
    watchParent();
}

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    watchParent();
}

void ElidedLabel::watchParent()
{
    // A text set while the label shows asks its parent for a new layout; that is when it refits.
    if (parentWidget())
        parentWidget()->installEventFilter(this);
}

void ElidedLabel::setRoom(int left, int right)
{
    roomLeft_ = std::max(0, left);
    roomRight_ = std::max(0, right);
    fit();
}

QRect ElidedLabel::place() const
{
    // The geometry fit set last is not a new slot, so the saved slot stays the base; any other
    // geometry, from a layout or from setGeometry, becomes the new slot.
    return geometry() != placed_ || !place_.isValid() ? geometry() : place_;
}

int ElidedLabel::widthFor(const QFont &font) const
{
    // Rounded up, so that a text measured to fit is never shortened when drawn.
    const qreal advance = QFontMetricsF(font, this).horizontalAdvance(text());
    // Adds the frame (widget width minus contents width) and the margin on both sides, so the
    // result compares directly with width().
    return int(std::ceil(advance)) + (width() - contentsRect().width()) + 2 * margin();
}

void ElidedLabel::fit()
{
    // setGeometry below sends move and resize events, which would call fit again.
    if (fitting_)
        return;
    place_ = place();
    QRect target = place_;
    const int extra = wordWrap() ? 0 : widthFor(font()) - place_.width();
    if (extra > 0) {
        const Qt::Alignment side = QStyle::visualAlignment(layoutDirection(), alignment()) & Qt::AlignHorizontal_Mask;
        int left = 0;
        int right = 0;
        if (side & Qt::AlignRight) {
            left = std::min(extra, roomLeft_);
            right = std::min(extra - left, roomRight_);
        } else if (side & Qt::AlignHCenter) {
            // Example: extra 10, room left 20, room right 2: left 5, right 2, then left takes the
            // rest, 8, so the label still grows by the full 10.
            left = std::min(extra / 2, roomLeft_);
            right = std::min(extra - left, roomRight_);
            left = std::min(extra - right, roomLeft_);
        } else {
            right = std::min(extra, roomRight_);
            left = std::min(extra - right, roomLeft_);
        }
        target.adjust(-left, 0, right, 0);
    }
    placed_ = target;
    if (geometry() != target) {
        fitting_ = true;
        setGeometry(target);
        fitting_ = false;
    }
    update();
}

QFont ElidedLabel::shownFont() const
{
    QFont font = this->font();
    if (wordWrap())
        return font;
    const int height = contentsRect().height() - 2 * margin();
    const auto fits = [&](const QFont &f) {
        return widthFor(f) <= width() && QFontMetrics(f, this).height() <= height;
    };
    if (fits(font))
        return font;
    int pixels = QFontInfo(font).pixelSize();
    // Never below the starting size: a font already smaller than kSmallestPixels is not shrunk.
    // When no size fits, the floor size is returned and the text is then elided in it.
    const int least = std::min(pixels, kSmallestPixels);
    while (pixels > least) {
        font.setPixelSize(--pixels);
        if (fits(font))
            return font;
    }
    return font;
}

QString ElidedLabel::shownText() const
{
    return wordWrap() ? text() : elidedIn(shownFont());
}

QString ElidedLabel::elidedIn(const QFont &font) const
{
    return QFontMetrics(font, this).elidedText(text(), Qt::ElideRight, contentsRect().width() - 2 * margin());
}

void ElidedLabel::paintEvent(QPaintEvent *event)
{
    if (wordWrap()) {
        QLabel::paintEvent(event);
        return;
    }
    // The font is found once a drawing: each smaller size tried is measured.
    const QFont font = shownFont();
    const QString shown = elidedIn(font);
    // Nothing shrunk or cut, so QLabel draws as usual.
    if (font == this->font() && shown == text()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    painter.setFont(font);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, area, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shown, foregroundRole());
}

bool ElidedLabel::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTip:
        // Asked when the tooltip is due, so it follows every change of text, width and font.
        if (toolTip().isEmpty() && shownText() != text()) {
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), plainToolTip(text()), this);
            return true;
        }
        break;
    case QEvent::ParentAboutToChange:
        // The filter moves with the label: it comes off the old parent here and goes onto the new
        // one at ParentChange.
        if (parentWidget())
            parentWidget()->removeEventFilter(this);
        break;
    case QEvent::ParentChange:
        watchParent();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::FontChange:
    case QEvent::StyleChange:
        fit();
        break;
    default:
        break;
    }
    return QLabel::event(event);
}

bool ElidedLabel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::LayoutRequest)
        fit();
    return QLabel::eventFilter(watched, event);
}

} // namespace ui
