#pragma once
#include <QLabel>

namespace ui {

// A one-line label that shows its whole text wherever it can: a text wider than the place the label is
// given first takes the free room beside it (set by setRoom; on the right for a left-aligned label, on
// the left for a right-aligned one, either side for a centred one), then is drawn in a smaller font, down
// to a least size; only a text that fits none of these ends in "…", and then offers the whole text as its
// tooltip. text() and font() always hold the whole text and the label's own font. Set to wrap, it shows
// its text as a plain QLabel does.
//
// The place is the geometry last given to the label from outside (setGeometry, a layout); the label
// widens itself from there when its text, font or place changes.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);
    explicit ElidedLabel(const QString &text, QWidget *parent = nullptr);

    // Free room beside the place, in points, that the text may take before its font shrinks.
    void setRoom(int left, int right);

    // The place given from outside, where the label stands when its text fits.
    QRect place() const;
    // The label's geometry for its text now: its place, widened into its room as far as the text needs.
    // Done by itself when the text, the font or the place changes; call it for the new geometry at once.
    void fit();

    // The text as it shows at the label's current width, and the font it is drawn in.
    QString shownText() const;
    QFont shownFont() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchParent();
    // The width the whole text takes in font, margins included.
    int widthFor(const QFont &font) const;
    // The text shortened to the label's width in font.
    QString elidedIn(const QFont &font) const;

    QRect place_;
    QRect placed_; // the geometry the label gave itself last; any other one is a new place
    int roomLeft_ = 0;
    int roomRight_ = 0;
    // The least pixel size the font is taken down to before the text is shortened: still readable.
    static constexpr int kSmallestPixels = 9;
    bool fitting_ = false;
};

} // namespace ui
