#pragma once
#include "ui/listbox.h"

#include <QColor>
#include <QFont>
#include <QHash>

// The region list's list box: alternating row backgrounds from Module1's row colours, the selected row
// in orange instead of the platform highlight, each row's flag fitted into 27 × 16 at its own proportions
// when its row is painted, and column widths fitted to the widest texts.
class ARListBox : public ui::ListBox
{
    Q_OBJECT
public:
    explicit ARListBox(int columnCount = 1, QWidget *parent = nullptr);

    bool bAlternateRows = false;
    // Declared with their defaults; painting uses the fixed orange for the selected row.
    QColor FirstLineColor{0xD8, 0xD8, 0xD8};
    QColor SecondLineColor{0xBF, 0xBF, 0xBF};
    QColor SelectedLineColor{0xFF, 0x80, 0x00};

    // Sets the column widths from the widest header or cell text of each column.
    void FitColumns();

    // The width of text in the list's font, in whole points (cut off, never rounded up).
    int textWidth(const QString &text) const;

    static constexpr int kRowPictureWidth = 27;
    static constexpr int kRowPictureHeight = 16;

protected:
    // The platform's measurement of text in the list's font, in points.
    virtual qreal measureText(const QString &text) const;
    bool paintCellBackground(ui::Graphics &g, int row, int column) override;
    // Black on the fixed orange of the selected row (about 8:1), whatever the palette's highlighted
    // text is: its white reads at 2.5:1 there.
    QColor cellTextColor(int row, bool selected) const override;
    void changeEvent(QEvent *event) override;

private:
    // Widths of texts already measured in the current font; the same names come back at every fill.
    mutable QHash<QString, qreal> measured_;
};
