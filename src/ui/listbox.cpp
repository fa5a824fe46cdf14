#include "ui/listbox.h"

#include "ui/focusring.h"
#include "ui/guard.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <algorithm>

namespace ui {

namespace {
// Space between a cell's edge (or its row picture) and its text.
constexpr int kTextInset = 4;
constexpr int kPictureInset = 2;
const std::any kNoTag;

// The mark on the row the keys start from: two points wide, clear of the list's focus frame at the sides
// and of the neighbouring rows.
constexpr qreal kMarkWidth = 2.0;
constexpr int kMarkSideInset = 2;
constexpr int kMarkEndInset = 1;

// The palette's highlight where it reads 3:1 (a mark, not text) on the rows' backgrounds, else drawn
// toward the text colour until it does.
QColor markColor(const QPalette &palette)
{
    return firstReadable(palette.color(QPalette::Highlight), palette.color(QPalette::Text),
                         {palette.color(QPalette::Base), palette.color(QPalette::AlternateBase)}, 3.0);
}
} // namespace

// Draws every cell through the list, so the list's hook decides the background.
class ListBoxDelegate : public QAbstractItemDelegate
{
public:
    explicit ListBoxDelegate(ListBox *list) : QAbstractItemDelegate(list), list_(list) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        list_->paintCell(painter, option.rect, index.row(), index.column(),
                         option.state.testFlag(QStyle::State_Selected));
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return option.rect.size();
    }

private:
    ListBox *list_;
};

ListBoxModel::ListBoxModel(ListBox *owner) : QAbstractTableModel(owner), owner_(owner) {}

int ListBoxModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : owner_->rowCount();
}

int ListBoxModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : owner_->columnCount();
}

QVariant ListBoxModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return owner_->cellTextAt(index.row(), index.column());
    if (role == Qt::DecorationRole && index.column() == 0) {
        const QPixmap picture = owner_->rowImageAt(index.row());
        return picture.isNull() ? QVariant() : QVariant(picture);
    }
    return {};
}

QVariant ListBoxModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return owner_->headerAt(section);
    return {};
}

ListBox::ListBox(int columnCount, QWidget *parent)
    : QTableView(parent), model_(new ListBoxModel(this)), columns_(qMax(1, columnCount))
{
    headers_ = QStringList(columns_, QString());
    directions_ = QList<Qt::SortOrder>(columns_, Qt::AscendingOrder);
    setModel(model_);
    setItemDelegate(new ListBoxDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    setTabKeyNavigation(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { emit rowSelectionChanged(); });
}

ListBox::~ListBox() = default;

void ListBox::setColumnCount(int count)
{
    count = qMax(1, count);
    model_->beginResetModel();
    columns_ = count;
    for (Row &row : rows_)
        row.cells.resize(count);
    headers_.resize(count);
    directions_.resize(count, Qt::AscendingOrder);
    model_->endResetModel();
    applyColumnWidths();
}

void ListBox::addRow(const QStringList &cells)
{
    Row row;
    row.cells = cells;
    row.cells.resize(columns_);
    const int at = rowCount();
    model_->beginInsertRows(QModelIndex(), at, at);
    rows_.push_back(std::move(row));
    model_->endInsertRows();
}

void ListBox::removeAllRows()
{
    if (rows_.empty())
        return;
    model_->beginResetModel();
    rows_.clear();
    model_->endResetModel();
}

QString ListBox::cellTextAt(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columns_)
        return {};
    return rows_[std::size_t(row)].cells.at(column);
}

void ListBox::setCellTextAt(int row, int column, const QString &text)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columns_)
        return;
    rows_[std::size_t(row)].cells[column] = text;
    const QModelIndex index = model_->index(row, column);
    emit model_->dataChanged(index, index);
}

const std::any &ListBox::rowTagAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return kNoTag;
    return rows_[std::size_t(row)].tag;
}

void ListBox::setRowTagAt(int row, std::any tag)
{
    if (row >= 0 && row < rowCount())
        rows_[std::size_t(row)].tag = std::move(tag);
}

QPixmap ListBox::rowImageAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return rows_[std::size_t(row)].picture;
}

void ListBox::setRowImageAt(int row, const QPixmap &picture)
{
    if (row < 0 || row >= rowCount())
        return;
    rows_[std::size_t(row)].picture = picture;
    // Set while the row is being painted it shows in that same paint; a repaint would only loop.
    if (!painting_)
        viewport()->update(visualRect(model_->index(row, 0)));
}

QString ListBox::headerAt(int column) const
{
    return column >= 0 && column < columns_ ? headers_.at(column) : QString();
}

void ListBox::setHeaderAt(int column, const QString &text)
{
    if (column < 0 || column >= columns_)
        return;
    headers_[column] = text;
    emit model_->headerDataChanged(Qt::Horizontal, column, column);
}

int ListBox::selectedRowIndex() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void ListBox::setSelectedRowIndex(int row)
{
    if (row < 0 || row >= rowCount()) {
        selectionModel()->clearSelection();
        return;
    }
    selectionModel()->setCurrentIndex(model_->index(row, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void ListBox::setColumnWidths(const QString &widths)
{
    widths_ = widths;
    applyColumnWidths();
}

void ListBox::applyColumnWidths()
{
    const QStringList parts = widths_.split(QLatin1Char(','));
    int total = 0;
    QList<int> sizes;
    for (int c = 0; c < columns_; ++c) {
        bool ok = false;
        const int w = c < parts.size() ? parts.at(c).trimmed().toInt(&ok) : 0;
        sizes << (ok && w >= 0 ? w : 100);
        total += sizes.last();
    }
    // The last column reaches at least to the viewport's right edge (beside a vertical scroll bar that
    // shows), so its rows are drawn across the whole list; wider columns scroll sideways.
    sizes.last() = qMax(sizes.last(), viewport()->width() - (total - sizes.last()));
    for (int c = 0; c < columns_; ++c)
        if (horizontalHeader()->sectionSize(c) != sizes.at(c))
            horizontalHeader()->resizeSection(c, sizes.at(c));
}

void ListBox::setBold(bool on)
{
    if (font().bold() == on)
        return;
    QFont f = font();
    f.setBold(on);
    setFont(f);
}

Qt::SortOrder ListBox::columnSortDirection(int column) const
{
    return column >= 0 && column < columns_ ? directions_.at(column) : Qt::AscendingOrder;
}

void ListBox::setColumnSortDirection(int column, Qt::SortOrder order)
{
    if (column >= 0 && column < columns_)
        directions_[column] = order;
}

void ListBox::sort()
{
    const int column = sortColumn_;
    if (column < 0 || column >= columns_ || rows_.size() < 2)
        return;
    const bool descending = directions_.at(column) == Qt::DescendingOrder;
    model_->beginResetModel();
    std::stable_sort(rows_.begin(), rows_.end(), [&](const Row &a, const Row &b) {
        const int c = QString::compare(a.cells.at(column), b.cells.at(column), Qt::CaseInsensitive);
        return descending ? c > 0 : c < 0;
    });
    model_->endResetModel();
}

bool ListBox::paintCellBackground(Graphics &, int, int)
{
    return false;
}

QColor ListBox::cellTextColor(int, bool selected) const
{
    const QPalette::ColorGroup group = isActiveWindow() ? QPalette::Active : QPalette::Inactive;
    return palette().color(group, selected ? QPalette::HighlightedText : QPalette::Text);
}

void ListBox::paintCell(QPainter *painter, const QRect &rect, int row, int column, bool selected)
{
    bool handled = false;
    painter->save();
    painter->setClipRect(rect, Qt::IntersectClip);
    painter->translate(rect.topLeft());
    {
        Graphics g(*painter, rect.width(), rect.height());
        painting_ = true;
        guarded("list cell background", [&] { handled = paintCellBackground(g, row, column); });
        painting_ = false;
    }
    painter->restore();
    if (row >= rowCount())
        return;

    const QPalette::ColorGroup group = isActiveWindow() ? QPalette::Active : QPalette::Inactive;
    if (!handled && selected)
        painter->fillRect(rect, palette().brush(group, QPalette::Highlight));

    painter->save();
    painter->setClipRect(rect, Qt::IntersectClip);
    int textLeft = rect.left() + kTextInset;
    if (column == 0) {
        const QPixmap picture = rows_[std::size_t(row)].picture;
        if (!picture.isNull()) {
            const QSizeF size = picture.deviceIndependentSize();
            const qreal y = rect.top() + (rect.height() - size.height()) / 2;
            painter->drawPixmap(QPointF(rect.left() + kPictureInset, qRound(y)), picture);
            textLeft = rect.left() + kPictureInset + qCeil(size.width()) + kTextInset;
        }
    }
    const QString text = rows_[std::size_t(row)].cells.at(column);
    if (!text.isEmpty()) {
        painter->setFont(font());
        painter->setPen(cellTextColor(row, selected));
        // Up to the cell's right edge: a column fitted to its widest text (plus 5) shows it whole.
        const QRect textRect(textLeft, rect.top(), rect.left() + rect.width() - textLeft, rect.height());
        const QString shown = fontMetrics().elidedText(text, Qt::ElideRight, textRect.width());
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
    painter->restore();
}

void ListBox::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    // The positions below the last row get their backgrounds too (stripes reach the list's bottom).
    const int rowHeight = verticalHeader()->defaultSectionSize();
    if (rowHeight <= 0)
        return;
    int y = rowCount() > 0 ? rowViewportPosition(rowCount() - 1) + rowHeight : 0;
    QPainter painter(viewport());
    painter.setClipRegion(event->region());
    for (int k = 0; y < viewport()->height(); ++k, y += rowHeight)
        for (int c = 0; c < columns_; ++c) {
            const QRect rect(columnViewportPosition(c), y, columnWidth(c), rowHeight);
            if (rect.width() > 0 && event->region().intersects(rect))
                paintCell(&painter, rect, rowCount() + k, c, false);
        }

    // The row the keys start from, across the width the list shows.
    if (const int marked = markedRow(); marked >= 0) {
        const QRectF row(0, rowViewportPosition(marked), viewport()->width(), rowHeight);
        const qreal half = kMarkWidth / 2;
        painter.setPen(QPen(markColor(palette()), kMarkWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(row.adjusted(kMarkSideInset + half, kMarkEndInset + half, -kMarkSideInset - half,
                                      -kMarkEndInset - half));
    }
}

int ListBox::markedRow() const
{
    const QModelIndex current = currentIndex();
    return hasFocus() && current.isValid() && current.row() != selectedRowIndex() ? current.row() : -1;
}

void ListBox::chooseRow(int row)
{
    setSelectedRowIndex(row);
    scrollTo(model_->index(row, 0));
}

QModelIndex ListBox::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // Rows are chosen whole and the columns hold nothing to move across: Home and End, with Ctrl or
    // without, go to the first and the last row, and no move changes the column (a table's move to its
    // last column slides the view sideways).
    if (rowCount() == 0)
        return {};
    switch (action) {
    case MoveHome:
        return model_->index(0, 0);
    case MoveEnd:
        return model_->index(rowCount() - 1, 0);
    case MoveLeft:
    case MoveRight:
        return currentIndex().isValid() ? model_->index(currentIndex().row(), 0) : QModelIndex();
    default:
        break;
    }
    const QModelIndex to = QTableView::moveCursor(action, modifiers);
    return to.isValid() ? model_->index(to.row(), 0) : to;
}

void ListBox::keyPressEvent(QKeyEvent *event)
{
    // The list makes its first row current as it takes the focus with nothing selected, and marks it.
    // The keys start from a marked row: Up or Down selects it rather than the row beyond it (with one
    // row there is no row beyond), and so does a move that stays on it (Home on the first row).
    const int marked = markedRow();
    const int key = event->key();
    if (marked >= 0 && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        chooseRow(marked);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
    const bool move = key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
    if (marked >= 0 && move && markedRow() == marked) {
        chooseRow(marked);
        event->accept();
    }
}

void ListBox::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    viewport()->update();
}

void ListBox::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
}

void ListBox::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // The mark spans the whole row, wider than the cells the view repaints.
    viewport()->update();
}

void ListBox::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    // Rows are chosen whole: bringing one into view scrolls up or down only, so a click or a key never
    // slides the first column out of sight. Sideways scrolling is the user's, with the scroll bar.
    const int sideways = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    horizontalScrollBar()->setValue(sideways);
}

void ListBox::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    applyColumnWidths();
}

bool ListBox::viewportEvent(QEvent *event)
{
    const bool handled = QTableView::viewportEvent(event);
    // The viewport narrows without the list resizing when the vertical scroll bar appears.
    if (event->type() == QEvent::Resize)
        applyColumnWidths();
    return handled;
}

} // namespace ui
