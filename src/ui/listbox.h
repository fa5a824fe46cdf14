#pragma once
#include "ui/graphics.h"

#include <QAbstractTableModel>
#include <QPixmap>
#include <QStringList>
#include <QTableView>
#include <any>
#include <vector>

namespace ui {

class ListBox;

// The rows of a ListBox as a Qt model; the ListBox itself is the way to change them.
class ListBoxModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ListBoxModel(ListBox *owner);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    friend class ListBox;
    ListBox *owner_;
};

// A list box of text rows with one tag and one picture per row, column widths kept as a text of
// points separated by ",", its own sort by the text of a sort column, and a hook that paints each cell's
// background (also for the empty row positions below the last row) before the cell's picture and text.
class ListBox : public QTableView
{
    Q_OBJECT
public:
    explicit ListBox(int columnCount = 1, QWidget *parent = nullptr);
    ~ListBox() override;

    int columnCount() const { return columns_; }
    void setColumnCount(int count);
    int rowCount() const { return int(rows_.size()); }

    void addRow(const QStringList &cells);
    // Removes every row; the selection goes with them without a selection-change notice.
    void removeAllRows();
    int lastAddedRowIndex() const { return rowCount() - 1; }

    QString cellTextAt(int row, int column) const;
    void setCellTextAt(int row, int column, const QString &text);
    const std::any &rowTagAt(int row) const;
    void setRowTagAt(int row, std::any tag);
    QPixmap rowImageAt(int row) const;
    void setRowImageAt(int row, const QPixmap &picture);

    QString headerAt(int column) const;
    void setHeaderAt(int column, const QString &text);

    // -1 when no row is selected.
    int selectedRowIndex() const;
    void setSelectedRowIndex(int row);
    bool rowSelectedAt(int row) const { return row >= 0 && row == selectedRowIndex(); }

    // Widths in points, e.g. "30,250". The last column is widened to what the others leave of the
    // viewport where that is more than asked.
    QString columnWidths() const { return widths_; }
    void setColumnWidths(const QString &widths);

    bool bold() const { return font().bold(); }
    void setBold(bool on);

    // Sort by the text of the sort column, letters compared without regard to case; stable.
    int sortingColumn() const { return sortColumn_; }
    void setSortingColumn(int column) { sortColumn_ = column; }
    Qt::SortOrder columnSortDirection(int column) const;
    void setColumnSortDirection(int column, Qt::SortOrder order);
    void sort();

    // Brings the row into view vertically and keeps the sideways position.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

signals:
    // The selected row changed (also to none).
    void rowSelectionChanged();

protected:
    // Paints the background of one cell on g (origin at the cell's top-left). row may be at or past
    // the row count for the empty positions below the last row. True: the background is complete,
    // no selection highlight is drawn over it.
    virtual bool paintCellBackground(Graphics &g, int row, int column);
    // The colour of a cell's text: the palette's text colour, or its highlighted-text colour in the
    // selected row.
    virtual QColor cellTextColor(int row, bool selected) const;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    friend class ListBoxModel;
    friend class ListBoxDelegate;
    struct Row
    {
        QStringList cells;
        std::any tag;
        QPixmap picture;
    };
    void applyColumnWidths();
    void paintCell(QPainter *painter, const QRect &rect, int row, int column, bool selected);
    // The current row while the list has the keyboard focus and the row is not selected; -1 otherwise.
    int markedRow() const;
    void chooseRow(int row);

    ListBoxModel *model_;
    int columns_;
    std::vector<Row> rows_;
    QStringList headers_;
    QString widths_;
    int sortColumn_ = -1;
    QList<Qt::SortOrder> directions_;
    bool painting_ = false;
};

} // namespace ui
