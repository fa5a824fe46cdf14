#pragma once
#include "flags/picture.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPainter>
#include <QString>

namespace ui {

// A drawing context in the habits of the program's paint handlers: a current colour that both lines and
// fills use, a pen size, an optional dash pattern, a font size and weight, text drawn at a baseline.
// Coordinates are points of the surface, origin top-left. Lines of a whole-point pen on whole points
// are drawn crisp; everything else is antialiased.
class Graphics
{
public:
    Graphics(QPainter &painter, qreal width, qreal height);

    qreal width() const { return width_; }
    qreal height() const { return height_; }

    QColor drawingColor() const { return color_; }
    void setDrawingColor(const QColor &color) { color_ = color; }
    qreal penSize() const { return penSize_; }
    void setPenSize(qreal size) { penSize_ = size; }
    // Lengths drawn and left out, in points; empty for a solid line.
    void setLineDash(const QList<qreal> &pattern) { dash_ = pattern; }
    void setLineDashOffset(qreal offset) { dashOffset_ = offset; }
    void setLineCap(Qt::PenCapStyle cap) { cap_ = cap; }

    // In the program's points (logical pixels), as setFontSize takes them.
    qreal fontSize() const { return font_.pixelSize() > 0 ? font_.pixelSize() : font_.pointSizeF(); }
    void setFontSize(qreal points);
    bool bold() const { return font_.bold(); }
    void setBold(bool on) { font_.setBold(on); }
    const QFont &font() const { return font_; }
    void setFont(const QFont &font) { font_ = font; }

    void fillRectangle(qreal x, qreal y, qreal w, qreal h);
    void drawRectangle(qreal x, qreal y, qreal w, qreal h);
    // Corner arcs of the given width and height, as the full ellipse of one corner.
    void fillRoundRectangle(qreal x, qreal y, qreal w, qreal h, qreal arcWidth, qreal arcHeight);
    void drawRoundRectangle(qreal x, qreal y, qreal w, qreal h, qreal arcWidth, qreal arcHeight);
    void drawLine(qreal x1, qreal y1, qreal x2, qreal y2);

    qreal textWidth(const QString &text) const;
    void drawText(const QString &text, qreal x, qreal baseline);
    // At the picture's own size.
    void drawPicture(const Picture &picture, qreal x, qreal y);
    void drawPicture(const Picture &picture, const QRectF &target);

    QPainter &painter() { return painter_; }

private:
    QPen pen() const;
    bool crispLine(qreal a, qreal b) const;

    QPainter &painter_;
    qreal width_;
    qreal height_;
    QColor color_ = Qt::black;
    qreal penSize_ = 1.0;
    QList<qreal> dash_;
    qreal dashOffset_ = 0;
    Qt::PenCapStyle cap_ = Qt::SquareCap;
    QFont font_;
};

} // namespace ui
