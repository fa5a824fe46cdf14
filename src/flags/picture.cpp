/*
 * Turns SVG files, raster images and icons into shared pictures that report a natural size in
 * points and can be drawn at any device pixel ratio. Each kind supplies only size() and render().
 * PictureData turns a request of points and ratio into a pixel size and refuses absurd sizes. It
 * renders each size once, keeps the latest few pixmaps, and centres the picture when a fitted copy
 * is asked for. PictureIconEngine wraps a picture as a QIcon that shares the picture's cache and
 * renders only when a size is requested.
 */
#include "flags/picture.h"

#include "flags/svgdrawing.h"

#include <QApplication>
#include <QImageReader>
#include <QIconEngine>
#include <QPaintDevice>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

#include <cmath>
#include <deque>
#include <optional>

namespace {

// Anything larger is a caller's mistake; refusing it keeps one bad rectangle from allocating gigabytes.
constexpr int kMaxPixels = 8192;
// Each picture shows at a handful of sizes (canvas, list row, menu icon); a few renders are enough.
constexpr std::size_t kMaxCachedRenders = 8;

// Rounds up to whole pixels, less a small tolerance so floating error does not add a pixel: 10
// points at 1.1 is 11.000000000000002, which gives 11 rather than 12, and 16.5 still gives 17.
QSize pixelSize(QSize points, qreal dpr)
{
    return QSize(int(std::ceil(points.width() * dpr - 0.001)), int(std::ceil(points.height() * dpr - 0.001)));
}

// A zero, negative or over-limit side makes cachedPixmap return an empty pixmap instead of
// rendering.
bool sane(QSize pixels)
{
    return pixels.width() > 0 && pixels.height() > 0 && pixels.width() <= kMaxPixels
        && pixels.height() <= kMaxPixels;
}

QImage transparentImage(QSize pixels)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Holds only the paths until first use; the renderer and the thumbnail's dimensions are loaded
// lazily and then kept for the object's life.
class SvgPicture final : public PictureData
{
public:
    SvgPicture(QString path, int height, QString thumbnail)
        : path_(std::move(path)), thumbnail_(std::move(thumbnail)), height_(height)
    {
    }

    QSize size() const override
    {
        // Measuring parses the drawing, since renderer() creates the QSvgRenderer on first call.
        const QSize own = renderer().defaultSize();
        if (height_ <= 0 || own.isEmpty())
            return own;
        // With a fixed height the width follows the drawing's ratio, at least 1: a 900 × 600
        // drawing at height 70 is 105 × 70 points.
        return QSize(qMax(1, qRound(qreal(own.width()) * height_ / own.height())), height_);
    }

    void paint(QPainter &painter, const QRectF &target) const override
    {
        // Under a rotation or shear a cached bitmap would blur, and a huge one is not worth caching:
        // draw the vectors instead.
        const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        // Mapping the target through the world transform and multiplying by the ratio gives the
        // extent in device pixels that the size limit is checked against.
        const QSizeF devicePixels = painter.worldTransform().mapRect(target).size() * dpr;
        if (painter.worldTransform().type() > QTransform::TxScale || devicePixels.width() > kMaxPixels
            || devicePixels.height() > kMaxPixels) {
            if (renderer().isValid()) {
                painter.save();
                painter.setClipRect(target, Qt::IntersectClip); // drawings may reach past their frame
                flags::renderSvg(renderer(), painter, target);
                painter.restore();
            }
            return;
        }
        // Plain translation or scaling within the limits goes through the pixel cache.
        PictureData::paint(painter, target);
    }

protected:
    QImage render(QSize pixels) const override
    {
        // A usable thumbnail wins; otherwise the drawing is rendered, and an invalid drawing
        // leaves the image fully transparent.
        if (QImage small = fromThumbnail(pixels); !small.isNull())
            return small;
        QImage image = transparentImage(pixels);
        if (renderer().isValid()) {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            flags::renderSvg(renderer(), p, QRectF(QPointF(0, 0), QSizeF(pixels)));
        }
        return image;
    }

private:
    QSvgRenderer &renderer() const
    {
        if (!renderer_)
            renderer_ = std::make_unique<QSvgRenderer>(path_);
        return *renderer_;
    }

    // Small requests are scaled down from the thumbnail, which spares parsing the drawing; a missing or
    // unreadable thumbnail, or a request larger than it, falls back to the drawing.
    QImage fromThumbnail(QSize pixels) const
    {
        if (thumbnail_.isEmpty())
            return QImage();
        if (!thumbnailSize_)
            thumbnailSize_ = QImageReader(thumbnail_).size(); // header only
        if (!thumbnailSize_->isValid() || pixels.width() > thumbnailSize_->width()
            || pixels.height() > thumbnailSize_->height())
            return QImage();
        // The full raster is decoded on each call; only the finished render is kept, in
        // PictureData's cache.
        QImage image(thumbnail_);
        if (image.isNull())
            return QImage();
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (image.size() != pixels)
            image = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return image;
    }

    QString path_;
    QString thumbnail_;
    int height_;
    mutable std::unique_ptr<QSvgRenderer> renderer_;
    mutable std::optional<QSize> thumbnailSize_;
};

class ImagePicture final : public PictureData
{
public:
    explicit ImagePicture(QImage image) : image_(std::move(image)) {}

    QSize size() const override
    {
        // The image's pixel size divided by its ratio, rounded, at least 1: a 64 × 64 image tagged
        // 2.0 measures 32 × 32 points.
        const QSizeF s = image_.deviceIndependentSize();
        return QSize(qMax(1, qRound(s.width())), qMax(1, qRound(s.height())));
    }

protected:
    QImage render(QSize pixels) const override
    {
        // Even at the exact size the image is converted, so every render has the premultiplied
        // format.
        if (image_.size() == pixels)
            return image_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        return image_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

private:
    QImage image_;
};

class IconPicture final : public PictureData
{
public:
    IconPicture(QIcon icon, QSize natural) : icon_(std::move(icon)), natural_(natural) {}

    QSize size() const override { return natural_; }

protected:
    QImage render(QSize pixels) const override
    {
        // The pixels are already device pixels, so the icon is asked at ratio 1. A smaller pixmap
        // is stretched up, and none at all gives a transparent image.
        QImage image = icon_.pixmap(pixels, 1.0).toImage();
        if (image.isNull())
            return transparentImage(pixels);
        if (image.size() != pixels)
            image = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

private:
    QIcon icon_;
    QSize natural_;
};

// Lets a picture serve as a QIcon without rendering anything until a size is asked for.
class PictureIconEngine final : public QIconEngine
{
public:
    explicit PictureIconEngine(std::shared_ptr<const PictureData> picture) : picture_(std::move(picture)) {}

    // Fits the natural size into the request with integer arithmetic: 105 × 70 into 16 × 16 gives
    // 16 × 10. An empty size on either side means no icon.
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const QSize natural = picture_->size();
        if (natural.isEmpty() || size.isEmpty())
            return QSize();
        return natural.scaled(size, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    }

    // size is in device pixels here: QIcon scales the request and tags the result itself.
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        // Renders at ratio 1 because QIcon has already turned the request into device pixels.
        return styled(picture_->pixmap(actualSize(size, mode, state), 1.0), mode);
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        if (!painter)
            return;
        const QSize fit = actualSize(rect.size(), mode, state);
        if (fit.isEmpty())
            return;
        // The fitted rectangle is centred in rect, so a non-square picture gets equal margins on
        // both sides.
        QRect target(QPoint(0, 0), fit);
        target.moveCenter(rect.center());
        // Normal and active icons are drawn through the picture's own paint, which stays sharp
        // under scaling. Disabled and selected icons need a pixmap that the style can recolour.
        if (mode == QIcon::Normal || mode == QIcon::Active) {
            picture_->paint(*painter, target);
            return;
        }
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap pm = styled(picture_->pixmap(fit, dpr), mode);
        painter->drawPixmap(target, pm);
    }

    QString key() const override { return QStringLiteral("parlomat-picture"); }
    // The clone shares the same PictureData, and with it the render cache.
    QIconEngine *clone() const override { return new PictureIconEngine(picture_); }
    bool isNull() override { return picture_->size().isEmpty(); }

private:
    static QPixmap styled(const QPixmap &pixmap, QIcon::Mode mode)
    {
        if (pixmap.isNull() || mode == QIcon::Normal || mode == QIcon::Active)
            return pixmap;
        // Without a QApplication there is no style to ask, so the pixmap is returned unchanged.
        if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
            QStyleOption option;
            option.palette = QApplication::palette();
            return app->style()->generatedIconPixmap(mode, pixmap, &option);
        }
        return pixmap;
    }

    std::shared_ptr<const PictureData> picture_;
};

} // namespace

// Entries are kept in insertion order; the front is the oldest and is evicted first.
struct PictureData::Cache
{
    struct Entry
    {
        QSize points;
        qreal dpr;
        bool fitted;
        QPixmap pixmap;
    };
    std::deque<Entry> entries;
};

// Defined here, where Cache is complete, because unique_ptr needs the full type to delete it.
PictureData::~PictureData() = default;

void PictureData::paint(QPainter &painter, const QRectF &target) const
{
    if (target.isEmpty())
        return;
    qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QTransform &t = painter.worldTransform();
    // The transform's area scale multiplies the ratio. Under a 2× scale at ratio 1, the pixmap is
    // rendered at 2.0, so it is not enlarged from a blurry bitmap.
    const qreal scale = std::sqrt(std::abs(t.determinant()));
    if (scale > 0)
        dpr *= scale;
    // The target rounds up to whole points, while drawPixmap still scales the whole pixmap into
    // the exact fractional target.
    const QSize points(int(std::ceil(target.width() - 0.001)), int(std::ceil(target.height() - 0.001)));
    const QPixmap pm = pixmap(points, dpr);
    if (!pm.isNull())
        painter.drawPixmap(target, pm, QRectF(pm.rect()));
}

QPixmap PictureData::pixmap(QSize points, qreal dpr) const
{
    return cachedPixmap(points, dpr, false);
}

QPixmap PictureData::fittedPixmap(QSize box, qreal dpr) const
{
    return cachedPixmap(box, dpr, true);
}

QPixmap PictureData::cachedPixmap(QSize points, qreal dpr, bool fitted) const
{
    // A zero, negative, NaN or infinite ratio falls back to 1, which also keeps the fuzzy
    // comparison below away from zero.
    if (!(dpr > 0) || !std::isfinite(dpr))
        dpr = 1.0;
    const QSize pixels = pixelSize(points, dpr);
    if (!sane(pixels))
        return QPixmap();
    if (!cache_)
        cache_ = std::make_unique<Cache>();
    for (const Cache::Entry &e : cache_->entries) {
        // The cache key is points, ratio and fitted together. Plain and fitted copies of the same
        // size are separate entries; ratios compare fuzzily.
        if (e.points == points && qFuzzyCompare(e.dpr, dpr) && e.fitted == fitted)
            return e.pixmap;
    }
    QImage image = fitted ? renderFitted(pixels) : render(pixels);
    image.setDevicePixelRatio(dpr);
    QPixmap pm = QPixmap::fromImage(std::move(image));
    // At eight entries the oldest is dropped, whether or not it is still in use.
    if (cache_->entries.size() >= kMaxCachedRenders)
        cache_->entries.pop_front();
    cache_->entries.push_back({points, dpr, fitted, pm});
    return pm;
}

QImage PictureData::renderFitted(QSize pixels) const
{
    const QSize natural = size();
    if (natural.isEmpty())
        return transparentImage(pixels);
    // Whole pixels, rounded: a 4:3 flag is 21 pixels wide in 16, 43 in 32.
    const qreal aspect = qreal(natural.width()) / natural.height();
    // Shrinks only the side that is too long for the picture's ratio. A 32 × 32 box with a 3:2
    // picture fails the width test (32 < 48), so inner becomes 32 × 21.
    QSize inner = pixels;
    if (pixels.width() >= pixels.height() * aspect)
        inner.setWidth(qBound(1, qRound(pixels.height() * aspect), pixels.width()));
    else
        inner.setHeight(qBound(1, qRound(pixels.width() / aspect), pixels.height()));
    // When the picture already fills the box exactly, no padding or copy is needed.
    if (inner == pixels)
        return render(pixels);
    QImage image = transparentImage(pixels);
    QPainter painter(&image);
    // Source mode copies the render's pixels as they are, transparent edges included, instead of
    // blending them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Integer halving centres the picture; 32 × 21 in 32 × 32 lands at (0, 5).
    painter.drawImage(QPoint((pixels.width() - inner.width()) / 2, (pixels.height() - inner.height()) / 2),
                      render(inner));
    painter.end();
    return image;
}

QIcon PictureData::icon() const
{
    // shared_from_this requires the object to be owned by a shared_ptr. Each factory below creates
    // it with make_shared.
    return QIcon(new PictureIconEngine(shared_from_this()));
}

namespace pictures {

Picture fromSvg(const QString &path, int height, const QString &thumbnail)
{
    // Never returns none. A missing or broken file shows only later, as a renderer that is not
    // valid, and it draws as transparent.
    return std::make_shared<SvgPicture>(path, height, thumbnail);
}

Picture fromImage(const QImage &image)
{
    if (image.isNull())
        return nullptr;
    return std::make_shared<ImagePicture>(image);
}

Picture fromIcon(const QIcon &icon, const QList<QSize> &sizes)
{
    if (icon.isNull())
        return nullptr;
    QSize natural;
    // The largest area wins, the first of equal areas is kept, and zero sizes never replace an
    // empty one.
    for (const QSize &s : sizes) {
        if (s.width() * s.height() > natural.width() * natural.height())
            natural = s;
    }
    if (natural.isEmpty()) {
        const QList<QSize> available = icon.availableSizes();
        for (const QSize &s : available) {
            if (s.width() * s.height() > natural.width() * natural.height())
                natural = s;
        }
    }
    // With no sizes given and none available from the icon, 32 × 32 points is assumed.
    if (natural.isEmpty())
        natural = QSize(32, 32);
    return std::make_shared<IconPicture>(icon, natural);
}

} // namespace pictures

// Each helper treats a null picture as none: an empty size, icon or pixmap, or nothing drawn.
QSize pictureSize(const Picture &picture)
{
    return picture ? picture->size() : QSize();
}

QIcon toIcon(const Picture &picture)
{
    return picture ? picture->icon() : QIcon();
}

QPixmap toPixmap(const Picture &picture, QSize points, qreal dpr)
{
    return picture ? picture->pixmap(points, dpr) : QPixmap();
}

QPixmap toFittedPixmap(const Picture &picture, QSize box, qreal dpr)
{
    return picture ? picture->fittedPixmap(box, dpr) : QPixmap();
}

void paintPicture(QPainter &painter, const Picture &picture, const QRectF &target)
{
    if (picture)
        picture->paint(painter, target);
}
