/*
 * Turns a text into a QR code picture with libqrencode. encode() drops the last result, rejects
 * another symbology or an empty text, asks the library for a symbol, paints its dark modules into
 * an image framed by the border, then enlarges that image by kModulePixels per module.
 * scaledPicture resizes any picture by nearest pixel.
 */
#include "platform/qrcode.h"

#include <qrencode.h>

#include <cerrno>
#include <memory>

namespace platform {

namespace {
// A symbol of the largest version with its border must still make a picture of sane size.
constexpr int kMaxBorder = 64;

struct QRcodeFree
{
    void operator()(QRcode *code) const { QRcode_free(code); }
};
} // namespace

bool QRCodeGenerator::encode(const QString &text)
{
    // Cleared first, so a failed encode() never leaves the picture of an earlier success behind.
    picture_ = QImage();
    modules_ = 0;
    error_.clear();
    if (symbology_ != kSymbologyQRCode) {
        error_ = QStringLiteral("symbology %1 is not supported").arg(symbology_);
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty()) {
        error_ = QStringLiteral("nothing to encode");
        return false;
    }
    // Reset so that an ERANGE read after a failure comes from this call, not from one before it.
    errno = 0;
    // Version 0 lets the library pick the smallest version that fits; the bytes go with their
    // length, so NULs are encoded too.
    std::unique_ptr<QRcode, QRcodeFree> code(QRcode_encodeData(
        int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0, QR_ECLEVEL_M));
    if (!code) {
        error_ = errno == ERANGE ? QStringLiteral("text too long for a QR code")
                                 : QStringLiteral("QR encoding failed");
        return false;
    }

    // Example: border 4 around a 21-module symbol gives 29 modules across, a picture of 116 × 116
    // pixels.
    const int border = qMin(border_, kMaxBorder);
    const int symbol = code->width;
    modules_ = symbol + 2 * border;
    QImage image(modules_, modules_, QImage::Format_RGB32);
    image.fill(background_);
    const QRgb dark = foreground_.rgb();
    for (int y = 0; y < symbol; ++y) {
        // The library gives one byte per module, row after row; bit 0 set marks a dark module.
        const unsigned char *row = code->data + std::size_t(y) * std::size_t(symbol);
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y + border));
        for (int x = 0; x < symbol; ++x)
            if (row[x] & 1)
                line[x + border] = dark;
    }
    picture_ = image.scaled(modules_ * kModulePixels, modules_ * kModulePixels, Qt::IgnoreAspectRatio,
                            Qt::FastTransformation);
    return true;
}

QImage scaledPicture(const QImage &picture, int width, int height)
{
    if (picture.isNull() || width <= 0 || height <= 0)
        return QImage();
    return picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace platform
