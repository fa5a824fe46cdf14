#pragma once
// A picture of the program: a shared, immutable handle, or none (nullptr). SVG pictures stay undecoded
// until they are first measured or drawn, so handing one out costs nothing; renders are cached per size.

#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QRectF>
#include <QSize>
#include <QString>
#include <memory>

class QPainter;

class PictureData : public std::enable_shared_from_this<PictureData>
{
public:
    virtual ~PictureData();
    PictureData(const PictureData &) = delete;
    PictureData &operator=(const PictureData &) = delete;

    // Natural size in device-independent points.
    virtual QSize size() const = 0;
    // Draws the picture scaled into target; sharp at the painter's device pixel ratio.
    virtual void paint(QPainter &painter, const QRectF &target) const;
    // A transparent-backed copy of points × dpr pixels, tagged with dpr. Cached per (points, dpr).
    QPixmap pixmap(QSize points, qreal dpr = 1.0) const;
    // A transparent copy of box points × dpr pixels with the picture inside at its own proportions, as
    // large as fits, centred on whole pixels. Cached like pixmap().
    QPixmap fittedPixmap(QSize box, qreal dpr = 1.0) const;
    // An icon that renders the picture at whatever size and ratio it is asked for.
    QIcon icon() const;

protected:
    PictureData() = default;
    // Renders into an image of exactly pixels (premultiplied ARGB, transparent, dpr not yet set).
    virtual QImage render(QSize pixels) const = 0;

private:
    QPixmap cachedPixmap(QSize points, qreal dpr, bool fitted) const;
    QImage renderFitted(QSize pixels) const;

    struct Cache;
    mutable std::unique_ptr<Cache> cache_;
};

using Picture = std::shared_ptr<const PictureData>;

namespace pictures {

// An SVG read from path (a file or ":/resource") on first use. height > 0 fixes the natural height in
// points and keeps the drawing's own aspect ratio; otherwise the drawing's own size is taken.
// thumbnail, if given, names a raster of the whole drawing stretched to the raster's size; renders no
// larger than it (in pixels) are scaled down from it instead of drawn from the SVG.
Picture fromSvg(const QString &path, int height = 0, const QString &thumbnail = QString());
// A raster picture; its natural size is the image size divided by its device pixel ratio. Null → none.
Picture fromImage(const QImage &image);
// An icon (e.g. an application's), natural size the largest of sizes (points). Null icon → none.
Picture fromIcon(const QIcon &icon, const QList<QSize> &sizes);

} // namespace pictures

// Helpers that accept none and then do nothing or return an empty value.
QSize pictureSize(const Picture &picture);
QIcon toIcon(const Picture &picture);
QPixmap toPixmap(const Picture &picture, QSize points, qreal dpr = 1.0);
QPixmap toFittedPixmap(const Picture &picture, QSize box, qreal dpr = 1.0);
void paintPicture(QPainter &painter, const Picture &picture, const QRectF &target);
