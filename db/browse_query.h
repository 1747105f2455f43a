#pragma once
// A browse query: the rows a grid or a pick dialog shows, read on a database connection of
// its own. Each opening reads in a transaction of its own, committed when the query is
// closed; Firebird reads inside a snapshot, so a refresh closes before it re-opens and
// then sees everything committed since.

#include "db/sql_params.h"

#include <QObject>
#include <QSqlQueryModel>
#include <QString>
#include <QVariant>

class TBrowseQuery : public QObject
{
    Q_OBJECT
public:
    // `keyColumn` names the identifier column that Current…Id operations read.
    TBrowseQuery(QString keyColumn, QObject* parent = nullptr);
    ~TBrowseQuery() override;

    // Closes the query and opens it with the statement and its parameters on `connectionName`.
    // The cursor goes to the first row. False when the statement fails (the query stays closed).
    bool Open(const QString& connectionName, const QString& sql, const TSqlParams& params);
    // Closes the query; its transaction commits.
    void Close();
    bool IsOpen() const { return Opened; }

    // The rows, for a grid. The columns are those of the statement, named as the database
    // names them (upper case).
    QSqlQueryModel* Model() { return &Rows; }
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

Q_SIGNALS:
    // The cursor moved or the rows were re-read.
    void CurrentRowChanged(int row);

private:
    void FetchAll();

    QString KeyColumn;
    QSqlQueryModel Rows;
    QString LastStatement;
    bool Opened = false;
    int Cursor = -1;
};
