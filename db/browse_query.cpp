#include "db/browse_query.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

TBrowseQuery::TBrowseQuery(QString keyColumn, QObject* parent) : QObject(parent), KeyColumn(std::move(keyColumn)) {}

TBrowseQuery::~TBrowseQuery() = default;

bool TBrowseQuery::Open(const QString& connectionName, const QString& sql, const TSqlParams& params)
{
    Close();
    LastStatement = sql;
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    if (!db.isOpen())
        return false;
    QSqlQuery query(db);
    if (!query.prepare(sql))
        return false;
    BindParams(query, params);
    if (!query.exec())
        return false;
    Rows.setQuery(std::move(query));
    if (Rows.lastError().isValid()) {
        Rows.clear();
        return false;
    }
    Opened = true;
    FetchAll();
    Cursor = Rows.rowCount() > 0 ? 0 : -1;
    Q_EMIT CurrentRowChanged(Cursor);
    return true;
}

void TBrowseQuery::Close()
{
    // Dropping the query's result ends its read transaction.
    Rows.clear();
    Opened = false;
    if (Cursor != -1) {
        Cursor = -1;
        Q_EMIT CurrentRowChanged(Cursor);
    }
}

void TBrowseQuery::FetchAll()
{
    // The driver does not report the row count in advance; read every row so that the
    // cursor can go anywhere and Locate finds rows past the first block.
    while (Rows.canFetchMore())
        Rows.fetchMore();
}

int TBrowseQuery::RowCount()
{
    return Opened ? Rows.rowCount() : 0;
}

bool TBrowseQuery::SetCurrentRow(int row)
{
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
    return Rows.record(Cursor).value(column);
}

qint64 TBrowseQuery::CurrentId() const
{
    return CurrentValue(KeyColumn).toLongLong();
}

void TBrowseQuery::Locate(qint64 id)
{
    if (!Opened || Rows.rowCount() == 0)
        return;
    const int column = Rows.record().indexOf(KeyColumn);
    int found = 0;
    for (int row = 0; column >= 0 && row < Rows.rowCount(); ++row) {
        if (Rows.data(Rows.index(row, column)).toLongLong() == id) {
            found = row;
            break;
        }
    }
    Cursor = -2;    // always announce the position, also when it did not change
    SetCurrentRow(found);
}
