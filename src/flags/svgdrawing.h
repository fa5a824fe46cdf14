#pragma once
// Drawing an SVG the way SVG viewers do. Included by the program and by the build-time thumbnail tool.

#include <QPainter>
#include <QRectF>
#include <QSvgRenderer>

#include <algorithm>

namespace flags {

// Draws the drawing stretched into target as a whole (its width and height onto target's), with its
// viewBox inside that frame scaled alike both ways and centred (SVG's default preserveAspectRatio).
// QSvgRenderer::render alone stretches the viewBox itself onto target: a drawing whose viewBox has
// other proportions than its width and height (several iso-flags-svg flags: a 512×512 viewBox in a
// 640×480 frame, drawn past the viewBox to fill the frame) comes out with circles and stars squashed.
inline void renderSvg(QSvgRenderer &renderer, QPainter &painter, const QRectF &target)
{
    const QRectF viewBox = renderer.viewBoxF();
    const QSizeF frame = renderer.defaultSize();
    if (viewBox.isEmpty() || frame.isEmpty() || target.isEmpty()) {
        renderer.render(&painter, target);
        return;
    }
    const qreal scale = std::min(frame.width() / viewBox.width(), frame.height() / viewBox.height());
    const QSizeF inFrame = viewBox.size() * scale;
    const qreal sx = target.width() / frame.width();
    const qreal sy = target.height() / frame.height();
    const QRectF placed(target.left() + (frame.width() - inFrame.width()) / 2 * sx,
                        target.top() + (frame.height() - inFrame.height()) / 2 * sy, inFrame.width() * sx,
                        inFrame.height() * sy);
    renderer.render(&painter, placed);
}

} // namespace flags
