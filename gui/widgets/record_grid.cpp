/*
 * Shows the rows of a browse query as a read-only table. TRecordGridModel turns each source record
 * into columns through the TGridColumn text functions and passes on the source's resets and
 * inserts. TRecordGrid binds a query and sizes each column to its contents or its designed width.
 * It keeps the view's current row and the query's current row in step in both directions, and the
 * Following flag stops the echo. TColumnGuard trims columns wider than the view after each left
 * mouse release.
 */
#include "gui/widgets/record_grid.h"

#include "db/browse_query.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

namespace {

constexpr int kWidestHint = 900;     // a list never asks for more of the screen

class TColumnGuard : public QObject
{
public:
    explicit TColumnGuard(QTableView& view) : QObject(&view), View(view)
    {
        // With moving turned off, section numbers stay the same as indexes into the column list.
        View.horizontalHeader()->setSectionsMovable(false);
        View.viewport()->installEventFilter(this);
        View.horizontalHeader()->viewport()->installEventFilter(this);
    }

protected:
    // Both the cell viewport and the header viewport are watched, so a release that ends a column
    // drag on the header is caught. Returning false lets every event through.
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Narrowed once the view or the header has finished with the release (a resize).
        if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            QTimer::singleShot(0, &View, [view = &View] { NarrowWideColumns(*view); });
        return false;
    }

private:
    QTableView& View;
};

} // namespace

void NarrowWideColumns(QTableView& view)
{
    // Example: in a view 500 pixels wide no column may exceed 470; a view 30 pixels wide or
    // narrower is left alone.
    const int limit = view.width() - 30;
    if (limit <= 0 || !view.model())
        return;
    for (int section = 0; section < view.model()->columnCount(); ++section) {
        if (view.columnWidth(section) > limit)
            view.setColumnWidth(section, limit);
    }
}

void GuardColumns(QTableView& view)
{
    new TColumnGuard(view);
}

TGridColumn FieldColumn(const QString& title, const QString& field, int width)
{
    // The field name is captured by value, so the column does not depend on the caller's string.
    return {title, [field](const QSqlRecord& row) { return row.value(field).toString(); }, width};
}

TRecordGridModel::TRecordGridModel(TBrowseRows* source, std::vector<TGridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent)
    , Source(source)
    , Columns(std::move(columns))
{
    // A re-opened query replaces all of its rows.
    connect(Source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(Source, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    // Rows keep the source's numbering, so row n here is record n of the source.
    connect(Source, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int first, int last) { beginInsertRows({}, first, last); });
    connect(Source, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
}

int TRecordGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Source->rowCount();
}

int TRecordGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(Columns.size());
}

QVariant TRecordGridModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.column() >= int(Columns.size()))
        return {};
    return Columns[size_t(index.column())].Text(Source->record(index.row()));
}

QVariant TRecordGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= int(Columns.size()))
        return {};
    return Columns[size_t(section)].Title;
}

TRecordGrid::TRecordGrid(QWidget* parent)
    : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    verticalHeader()->setVisible(false);
    QHeaderView* header = horizontalHeader();
    header->setHighlightSections(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    GuardColumns(*this);
}

void TRecordGrid::Bind(TBrowseQuery& query, std::vector<TGridColumn> columns)
{
    // The designed widths are kept apart from the view, because ApplyWidths applies them again
    // after every reset or insert.
    BrowseQuery = &query;
    Widths.clear();
    for (const TGridColumn& column : columns)
        Widths.push_back(column.Width);
    Rows = new TRecordGridModel(query.Model(), std::move(columns), this);
    setModel(Rows);
    ApplyWidths();
    // A re-opened list brings new texts.
    connect(Rows, &QAbstractItemModel::modelReset, this, &TRecordGrid::ApplyWidths);
    connect(Rows, &QAbstractItemModel::rowsInserted, this, &TRecordGrid::ApplyWidths);
    connect(&query, &TBrowseQuery::CurrentRowChanged, this, &TRecordGrid::FollowCursor);
    // A change of current row made in the view moves the query's cursor, except while FollowCursor
    // is moving the view to the query's row, which would otherwise loop back.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (!Following && current.isValid() && BrowseQuery)
            BrowseQuery->SetCurrentRow(current.row());
    });
    FollowCursor(query.CurrentRow());
}

void TRecordGrid::ApplyWidths()
{
    // Every column shows its title and its texts whole, or keeps its designed width when
    // that is wider; the shown list then narrows what it cannot hold.
    for (size_t c = 0; c < Widths.size(); ++c) {
        resizeColumnToContents(int(c));
        // Example: a column designed at 120 whose contents need 80 stays at 120; contents that
        // need 200 get 200, which NarrowWideColumns may then cap.
        if (Widths[c] > columnWidth(int(c)))
            setColumnWidth(int(c), Widths[c]);
    }
    // A hidden view does not have its shown width yet, so narrowing waits for a view that is
    // visible.
    if (isVisible())
        NarrowWideColumns(*this);
    updateGeometry();
}

QSize TRecordGrid::sizeHint() const
{
    // Wide enough for all its columns, so that a window holding the list opens showing them.
    QSize hint = QTableView::sizeHint();
    int width = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < horizontalHeader()->count(); ++c)
        width += horizontalHeader()->isSectionHidden(c) ? 0 : columnWidth(c);
    // Example: four columns of 300 pixels ask for more than 1200 and are capped at 900; the view
    // then scrolls.
    hint.setWidth(std::min(std::max(hint.width(), width), kWidestHint));
    return hint;
}

int TRecordGrid::CurrentRow() const
{
    return BrowseQuery ? BrowseQuery->CurrentRow() : -1;
}

void TRecordGrid::SelectRow(int row)
{
    if (BrowseQuery)
        BrowseQuery->SetCurrentRow(row);
}

QString TRecordGrid::CellText(int row, int column) const
{
    return Rows ? Rows->data(Rows->index(row, column)).toString() : QString();
}

void TRecordGrid::FollowCursor(int row)
{
    if (!Rows)
        return;
    Following = true;
    // An out-of-range row, such as -1 from an empty list, clears the selection rather than
    // pointing at a row that does not exist.
    if (row >= 0 && row < Rows->rowCount())
        setCurrentIndex(Rows->index(row, 0));
    else
        clearSelection();
    Following = false;
}

void TRecordGrid::mouseReleaseEvent(QMouseEvent* event)
{
    QTableView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // Only a release over a cell picks a row; a release on the empty space below the last row
    // emits nothing.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid())
        Q_EMIT RowPicked(index.row());
}

void TRecordGrid::keyReleaseEvent(QKeyEvent* event)
{
    QTableView::keyReleaseEvent(event);
    // Every key release emits the current row, so moving with the arrow keys picks rows too; with
    // no query bound, the row is -1.
    Q_EMIT RowPicked(CurrentRow());
}
