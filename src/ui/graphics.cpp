/*
 * Wraps a QPainter with its own drawing state: colour, pen size, dash, cap and font, which the
 * drawing calls read and the setters change. Each drawing call saves the painter, applies only
 * what it needs from that state, draws, and restores, so no call leaves the painter changed for
 * the next. pen() turns the state into a QPen, and crispLine() decides per call whether
 * antialiasing is turned off.
 */
#include "ui/graphics.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <cmath>

namespace ui {

Graphics::Graphics(QPainter &painter, qreal width, qreal height)
    : painter_(painter), width_(width), height_(height), font_(painter.font())
{
}

void Graphics::setFontSize(qreal points)
{
    // Sizes are the program's points, which are the screen's logical pixels; 0 keeps the default size.
    if (points > 0)
        font_.setPixelSize(qMax(1, qRound(points)));
}

bool Graphics::crispLine(qreal a, qreal b) const
{
    // A value within 1e-9 of an integer counts as whole, so tiny floating-point error does not
    // spoil crisp drawing.
    const auto whole = [](qreal v) { return std::abs(v - std::round(v)) < 1e-9; };
    // Only an odd whole pen width qualifies: a pen of 1 at (3, 5) is crisp, while a pen of 2 stays
    // antialiased.
    return whole(penSize_) && qRound(penSize_) % 2 == 1 && whole(a) && whole(b);
}

QPen Graphics::pen() const
{
    QPen p(color_);
    p.setWidthF(penSize_);
    p.setCapStyle(cap_);
    p.setJoinStyle(Qt::MiterJoin);
    // A zero pen size skips the dash, which also keeps the divisions below from dividing by zero.
    if (!dash_.isEmpty() && penSize_ > 0) {
        // Qt counts dash lengths in pen widths.
        QList<qreal> pattern;
        for (qreal v : dash_)
            pattern << v / penSize_;
        // An odd-length pattern repeats its last length so dashes and gaps pair up: dash {6, 2, 3}
        // with pen 2 becomes {3, 1, 1.5, 1.5}.
        if (pattern.size() % 2)
            pattern << pattern.last();
        p.setDashPattern(pattern);
        p.setDashOffset(dashOffset_ / penSize_);
    }
    return p;
}

void Graphics::fillRectangle(qreal x, qreal y, qreal w, qreal h)
{
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.fillRect(QRectF(x, y, w, h), color_);
    painter_.restore();
}

void Graphics::drawRectangle(qreal x, qreal y, qreal w, qreal h)
{
    painter_.save();
    const bool crisp = crispLine(x, y) && crispLine(w, h);
    painter_.setRenderHint(QPainter::Antialiasing, !crisp);
    painter_.setPen(pen());
    painter_.setBrush(Qt::NoBrush);
    // The outline lies inside the rectangle, as the frame of a control does.
    const qreal inset = penSize_ / 2;
    if (crisp)
        painter_.drawRect(QRectF(x, y, w - 1, h - 1));
    else
        painter_.drawRect(QRectF(x + inset, y + inset, w - penSize_, h - penSize_));
    painter_.restore();
}

void Graphics::fillRoundRectangle(qreal x, qreal y, qreal w, qreal h, qreal arcWidth, qreal arcHeight)
{
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing, true);
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(color_);
    // The arcs are full ellipse sizes but Qt takes radii: an arcWidth of 8 becomes a radius of 4.
    painter_.drawRoundedRect(QRectF(x, y, w, h), arcWidth / 2, arcHeight / 2);
    painter_.restore();
}

void Graphics::drawRoundRectangle(qreal x, qreal y, qreal w, qreal h, qreal arcWidth, qreal arcHeight)
{
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing, true);
    painter_.setPen(pen());
    painter_.setBrush(Qt::NoBrush);
    const qreal inset = penSize_ / 2;
    painter_.drawRoundedRect(QRectF(x + inset, y + inset, w - penSize_, h - penSize_), arcWidth / 2, arcHeight / 2);
    painter_.restore();
}

void Graphics::drawLine(qreal x1, qreal y1, qreal x2, qreal y2)
{
    painter_.save();
    const bool crisp = crispLine(x1, y1) && crispLine(x2, y2);
    painter_.setRenderHint(QPainter::Antialiasing, !crisp);
    painter_.setPen(pen());
    if (crisp && y1 == y2) {
        // A whole-point horizontal line fills the pixel row below its coordinate.
        painter_.drawLine(QPointF(x1, y1), QPointF(x2 - 1, y2));
    } else if (crisp && x1 == x2) {
        painter_.drawLine(QPointF(x1, y1), QPointF(x2, y2 - 1));
    } else {
        painter_.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    }
    painter_.restore();
}

qreal Graphics::textWidth(const QString &text) const
{
    return QFontMetricsF(font_).horizontalAdvance(text);
}

void Graphics::drawText(const QString &text, qreal x, qreal baseline)
{
    painter_.save();
    painter_.setRenderHint(QPainter::TextAntialiasing, true);
    painter_.setFont(font_);
    painter_.setPen(color_);
    painter_.drawText(QPointF(x, baseline), text);
    painter_.restore();
}

void Graphics::drawPicture(const Picture &picture, qreal x, qreal y)
{
    drawPicture(picture, QRectF(QPointF(x, y), QSizeF(pictureSize(picture))));
}

void Graphics::drawPicture(const Picture &picture, const QRectF &target)
{
    // A null picture or an empty target draws nothing.
    if (!picture || target.isEmpty())
        return;
    paintPicture(painter_, picture, target);
}

} // namespace ui
