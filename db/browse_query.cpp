/*
 * Keeps the rows of one query in memory and a cursor over them. Open closes any previous list,
 * prepares and binds the statement on a named connection, has TBrowseRows::ReadAll copy every row,
 * and then finishes the query so the database holds nothing open. The cursor then starts at row 0,
 * or at -1 when there are no rows. Grids follow the rows through the model's reset and remove
 * notifications, and windows follow the cursor through CurrentRowChanged. Locate and Remove scan
 * the key column row by row, so the key column passed to Open must be one that the statement
 * returns.
 */
#include "db/browse_query.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

TBrowseQuery::TBrowseQuery(QObject* parent) : QObject(parent) {}

TBrowseQuery::~TBrowseQuery() = default;

int TBrowseRows::rowCount(const QModelIndex& parent) const
{
    // The table is flat: only the invisible root has rows, so a valid parent reports none.
    return parent.isValid() ? 0 : int(Values.size());
}

int TBrowseRows::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Columns.count();
}

QVariant TBrowseRows::data(const QModelIndex& index, int role) const
{
    // Only the display and edit roles carry values. Any other role, and any index outside the rows
    // or columns, gives an invalid variant, so the view falls back to its defaults.
    if (!index.isValid() || index.row() >= int(Values.size()) || index.column() >= Columns.count()
        || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return Values[size_t(index.row())].value(index.column());
}

QVariant TBrowseRows::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Horizontal headers show the column names as the driver reports them. Every other case goes
    // to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < Columns.count())
        return Columns.fieldName(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

QSqlRecord TBrowseRows::record(int row) const
{
    // Starts from the column record so the result always carries the column names. A row outside
    // the list keeps every value empty.
    QSqlRecord r = Columns;
    if (row < 0 || row >= int(Values.size()))
        return r;
    const QList<QVariant>& values = Values[size_t(row)];
    for (int c = 0; c < r.count(); ++c)
        r.setValue(c, values.value(c));
    return r;
}

bool TBrowseRows::ReadAll(QSqlQuery& query)
{
    beginResetModel();
    // The column layout is taken from the query, and its values are cleared so that record() gives
    // names only.
    Columns = query.record();
    for (int c = 0; c < Columns.count(); ++c)
        Columns.setValue(c, QVariant());
    Values.clear();
    // Each row is copied once, in query order, with one value per column.
    while (query.next()) {
        QList<QVariant> row;
        row.reserve(Columns.count());
        for (int c = 0; c < Columns.count(); ++c)
            row << query.value(c);
        Values.push_back(std::move(row));
    }
    // A read that stops on an error would leave a partial list, so the model is emptied rather
    // than showing half a result.
    const bool ok = !query.lastError().isValid();
    if (!ok) {
        Columns = QSqlRecord();
        Values.clear();
    }
    // Every change happens between the begin and the end of the reset, so attached views re-read
    // only once.
    endResetModel();
    return ok;
}

void TBrowseRows::Clear()
{
    beginResetModel();
    Columns = QSqlRecord();
    Values.clear();
    endResetModel();
}

void TBrowseRows::RemoveRow(int row)
{
    if (row < 0 || size_t(row) >= Values.size())
        return;
    // Removal notifications let a grid keep its position and selection, where a reset would
    // rebuild it.
    beginRemoveRows(QModelIndex(), row, row);
    Values.erase(Values.begin() + row);
    endRemoveRows();
}

bool TBrowseQuery::Open(const QString& connectionName, const QString& sql, const TSqlParams& params,
                        const QString& keyColumn)
{
    // Closing comes first, so a failed open leaves no old rows and a cursor of -1.
    Close();
    LastStatement = sql;
    KeyColumn = keyColumn;
    // The second argument false fetches the existing connection without opening it, so a closed
    // connection makes the open fail.
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    if (!db.isOpen())
        return false;
    QSqlQuery query(db);
    // Every row is read once, in order, so no backward navigation is needed.
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        return false;
    BindParams(query, params);
    // Short-circuit: ReadAll runs only after a successful exec. On either failure Opened stays
    // false and the cursor stays at -1 from Close.
    if (!query.exec() || !Rows.ReadAll(query))
        return false;
    // The rows are in memory: the statement and its transaction end here.
    query.finish();
    Opened = true;
    // For example, an empty result gives -1, so CurrentId reads 0 and CurrentValue is invalid.
    Cursor = Rows.rowCount() > 0 ? 0 : -1;
    // Emitted on every successful open, even when the cursor is still -1, so a window also learns
    // that the rows were re-read.
    Q_EMIT CurrentRowChanged(Cursor);
    return true;
}

void TBrowseQuery::Close()
{
    Rows.Clear();
    Opened = false;
    // The signal fires only on a real move, so closing an already closed query emits nothing.
    if (Cursor != -1) {
        Cursor = -1;
        Q_EMIT CurrentRowChanged(Cursor);
    }
}

int TBrowseQuery::RowCount()
{
    return Opened ? Rows.rowCount() : 0;
}

bool TBrowseQuery::SetCurrentRow(int row)
{
    // A refused row leaves the cursor where it was.
    if (!Opened || row < 0 || row >= Rows.rowCount())
        return false;
    if (row != Cursor) {
        Cursor = row;
        Q_EMIT CurrentRowChanged(Cursor);
    }
    return true;
}

QVariant TBrowseQuery::CurrentValue(const QString& column) const
{
    if (!Opened || Cursor < 0)
        return {};
    // The column is looked up by name in the row's record, so the name must match the database's
    // casing (upper case).
    return Rows.record(Cursor).value(column);
}

qint64 TBrowseQuery::CurrentId() const
{
    // An invalid variant converts to 0, which gives the documented 0 when there is no row.
    return CurrentValue(KeyColumn).toLongLong();
}

void TBrowseQuery::Locate(qint64 id)
{
    if (!Opened || Rows.rowCount() == 0)
        return;
    // indexOf gives -1 when the key column is missing. The loop then never runs and the cursor
    // goes to row 0.
    const int column = Rows.record().indexOf(KeyColumn);
    int found = 0;
    for (int row = 0; column >= 0 && row < Rows.rowCount(); ++row) {
        if (Rows.data(Rows.index(row, column)).toLongLong() == id) {
            found = row;
            break;
        }
    }
    // -2 is never a valid row, so SetCurrentRow always sees a change and emits, even when the
    // found row equals the old cursor.
    Cursor = -2;    // always announce the position, also when it did not change
    SetCurrentRow(found);
}

bool TBrowseQuery::Remove(qint64 id)
{
    const int column = Rows.record().indexOf(KeyColumn);
    if (!Opened || column < 0)
        return false;
    int removed = -1;
    for (int row = 0; row < Rows.rowCount() && removed < 0; ++row) {
        if (Rows.data(Rows.index(row, column)).toLongLong() == id)
            removed = row;
    }
    if (removed < 0)
        return false;
    Rows.RemoveRow(removed);
    // nearest starts at 0, so keys at or below 0 are never chosen. When no smaller key remains,
    // Locate(0) matches nothing and lands on row 0. Example: with keys 5, 9 and 12, removing 9
    // gives nearest 5, and the cursor goes to the row of 5.
    qint64 nearest = 0;
    for (int row = 0; row < Rows.rowCount(); ++row) {
        const qint64 key = Rows.data(Rows.index(row, column)).toLongLong();
        if (key < id && key > nearest)
            nearest = key;
    }
    // An emptied list is handled here because Locate returns at once on zero rows and would leave
    // the cursor pointing at a row that is gone.
    if (Rows.rowCount() == 0) {
        Cursor = -1;
        Q_EMIT CurrentRowChanged(Cursor);
    } else {
        Locate(nearest);
    }
    return true;
}
