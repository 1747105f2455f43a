#pragma once
// A browse query: the rows a grid or a pick dialog shows, with the cursor of the window that
// shows them. The window owns it; a store fills it (TDatabase::OpenList) on the list
// connection. Each opening reads every row in a short transaction of its own, ended before
// Open returns; a refresh opens anew and sees everything committed since.

#include "db/sql_params.h"

#include <QAbstractTableModel>
#include <QObject>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <vector>

class QSqlQuery;

// The rows of a list, read whole and kept in memory: the statement's transaction ends as
// soon as they are read, so that a list on the screen holds nothing open in the database
// (on a server an open transaction holds back the collection of old record versions).
class TBrowseRows : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The columns, named as the database names them (upper case), without values.
    QSqlRecord record() const { return Columns; }
    // A row with its values; the empty columns when there is no such row.
    QSqlRecord record(int row) const;

    // Reads every row of an executed query; false (and no rows) when reading failed.
    bool ReadAll(QSqlQuery& query);
    void Clear();
    // Takes one row out, as a grid sees a removed row (not a reset).
    void RemoveRow(int row);

private:
    QSqlRecord Columns;
    std::vector<QList<QVariant>> Values;
};

class TBrowseQuery : public QObject
{
    Q_OBJECT
public:
    explicit TBrowseQuery(QObject* parent = nullptr);
    ~TBrowseQuery() override;

    // Closes the query and opens it with the statement and its parameters on `connectionName`;
    // `keyColumn` names the identifier column that CurrentId and Locate read. The cursor goes
    // to the first row. False when the statement fails (the query stays closed).
    bool Open(const QString& connectionName, const QString& sql, const TSqlParams& params, const QString& keyColumn);
    // Closes the query; its transaction commits.
    void Close();
    bool IsOpen() const { return Opened; }

    // The rows, for a grid. The columns are those of the statement, named as the database
    // names them (upper case).
    TBrowseRows* Model() { return &Rows; }
    // The statement text of the last opening.
    const QString& Statement() const { return LastStatement; }

    int RowCount();
    // The row under the cursor; -1 when the query is closed or empty.
    int CurrentRow() const { return Cursor; }
    // Moves the cursor; a row outside the list is refused.
    bool SetCurrentRow(int row);
    // Value of a column in the row under the cursor; invalid when there is none.
    QVariant CurrentValue(const QString& column) const;
    // The identifier under the cursor; 0 when the query is closed or empty.
    qint64 CurrentId() const;
    // Moves the cursor to the first row whose key column equals `id`; to the first row when
    // there is none. Nothing happens when the query is closed or empty.
    void Locate(qint64 id);
    // Takes the row of `id` out of the list without reading it again (a record the program
    // deleted itself); the cursor goes to the row of the greatest identifier below it, else
    // to the first row. False when no row has it.
    bool Remove(qint64 id);

Q_SIGNALS:
    // The cursor moved or the rows were re-read.
    void CurrentRowChanged(int row);

private:
    QString KeyColumn;
    TBrowseRows Rows;
    QString LastStatement;
    bool Opened = false;
    int Cursor = -1;
};
