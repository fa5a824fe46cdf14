#pragma once
// QR codes as pictures, and the hard-edged picture scaling that shows them at any size.

#include <QColor>
#include <QImage>
#include <QString>

namespace platform {

// One QR code per encode(). Settings use the barcode numbering the program grew up with: symbology 58
// is QR Code, the border is the quiet zone in modules. The error-correction level (M), symbol version
// (the smallest that fits) and mask are the generator's own choice.
class QRCodeGenerator
{
public:
    static constexpr int kSymbologyQRCode = 58;
    // Pixels per module of the generated picture.
    static constexpr int kModulePixels = 4;

    int symbology() const { return symbology_; }
    void setSymbology(int symbology) { symbology_ = symbology; }
    int borderWidth() const { return border_; }
    // Negative widths count as 0.
    void setBorderWidth(int modules) { border_ = modules < 0 ? 0 : modules; }
    QColor foreground() const { return foreground_; }
    void setForeground(const QColor &color) { foreground_ = color; }
    QColor background() const { return background_; }
    void setBackground(const QColor &color) { background_ = color; }

    // Encodes the UTF-8 bytes of text, NULs included. False, with no picture and errorText() set, for
    // another symbology, an empty text or one too long for any QR code.
    bool encode(const QString &text);

    // The last code: modules in the foreground colour on the background, the border around them. Null
    // when the last encode() failed or none ran.
    QImage picture() const { return picture_; }
    // Number of modules across, border included (0 without a picture).
    int modulesAcross() const { return modules_; }
    QString errorText() const { return error_; }

private:
    int symbology_ = kSymbologyQRCode;
    int border_ = 0;
    QColor foreground_ = Qt::black;
    QColor background_ = Qt::white;
    QImage picture_;
    int modules_ = 0;
    QString error_;
};

// A new picture of exactly width × height pixels, nearest pixel only (no smoothing, hard edges). Null for
// a null picture or a size that is not positive.
QImage scaledPicture(const QImage &picture, int width, int height);

} // namespace platform
