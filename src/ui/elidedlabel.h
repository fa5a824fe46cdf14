#pragma once
#include <QLabel>

namespace ui {

// A one-line label that shows a text too long for its width shortened with "…", and then offers the
// whole text as its tooltip; text() always holds the whole text. Set to wrap, it shows its text as a
// plain QLabel does.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

    // The text as it shows at the label's current width and font.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
};

} // namespace ui
