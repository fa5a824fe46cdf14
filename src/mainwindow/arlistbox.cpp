/*
 * Paints the region list and sizes its columns. Each row gets an alternating or selected
 * background, and column 0 gets the row's flag as its row image when that cell is painted. Text
 * widths are cached per font for FitColumns, which sizes every column to its widest text.
 */
#include "mainwindow/arlistbox.h"

#include "flags/picture.h"
#include "prefs/module1.h"
#include "regions/region.h"

#include <QEvent>
#include <QFontMetricsF>
#include <cmath>
#include <memory>

ARListBox::ARListBox(int columnCount, QWidget *parent) : ui::ListBox(columnCount, parent) {}

qreal ARListBox::measureText(const QString &text) const
{
    return QFontMetricsF(font()).horizontalAdvance(text);
}

int ARListBox::textWidth(const QString &text) const
{
    auto it = measured_.constFind(text);
    // A miss measures the text once and stores the result; insert returns an iterator to the new
    // entry, so both paths read the width through it.
    if (it == measured_.constEnd())
        it = measured_.insert(text, measureText(text));
    return int(std::trunc(*it));
}

void ARListBox::changeEvent(QEvent *event)
{
    // The cached widths belong to the old font, so a font change drops them all.
    if (event->type() == QEvent::FontChange)
        measured_.clear();
    ui::ListBox::changeEvent(event);
}

void ARListBox::FitColumns()
{
    const int lastRow = rowCount() - 1;
    const int lastColumn = columnCount() - 1;
    QString widths;
    for (int c = 0; c <= lastColumn; ++c) {
        if (!widths.isEmpty())
            widths += QLatin1Char(',');
        int width = 0;
        // A column headed ":" keeps width 0 and is written as "0". Any other column gets its
        // widest text, but at least 27, plus 5: widest texts of 40 and 10 in two columns give
        // "45,32".
        if (headerAt(c) != QLatin1String(":")) {
            width = textWidth(headerAt(c));
            for (int r = 0; r <= lastRow; ++r)
                width = qMax(width, textWidth(cellTextAt(r, c)));
            width = qMax(width, kRowPictureWidth);
        }
        widths += width == 0 ? QStringLiteral("0") : QString::number(width + 5);
    }
    setColumnWidths(widths);
}

bool ARListBox::paintCellBackground(ui::Graphics &g, int row, int column)
{
    const int selected = selectedRowIndex();
    if (bAlternateRows && row != selected) {
        g.setDrawingColor(row % 2 == 0 ? Module1::RowColorEven : Module1::RowColorOdd);
        g.fillRectangle(0, 0, g.width(), g.height());
    }
    if (row == selected) {
        g.setDrawingColor(QColor(0xFF, 0x80, 0x00));
        g.fillRectangle(0, 0, g.width(), g.height());
        return true;
    }
    setBold(false);
    if (rowCount() > 0 && column == 0 && row < rowCount()) {
        // A row without a region or without a flag shows no picture.
        QPixmap picture;
        if (const auto *region = std::any_cast<std::shared_ptr<Region>>(&rowTagAt(row)); region && *region)
            picture = toFittedPixmap((*region)->Flagge, QSize(kRowPictureWidth, kRowPictureHeight),
                                     devicePixelRatioF());
        setRowImageAt(row, picture);
    }
    return false;
}

QColor ARListBox::cellTextColor(int row, bool selected) const
{
    return selected ? QColor(Qt::black) : ui::ListBox::cellTextColor(row, selected);
}
