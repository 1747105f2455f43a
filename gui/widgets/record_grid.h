#pragma once
// The lists of the setup dialogs: a read-only grid over a browse query that shows chosen
// columns of its rows under fixed titles. The grid follows the query's cursor and moves
// it when the operator picks a row, so the store's Current…Id operations always name the
// row the operator sees selected. Columns keep their order, and after a left-button
// release every column wider than the grid less 30 pixels is narrowed to that width.

#include <QAbstractTableModel>
#include <QSqlRecord>
#include <QString>
#include <QTableView>
#include <functional>
#include <vector>

class TBrowseRows;
class TBrowseQuery;

struct TGridColumn {
    QString Title;
    std::function<QString(const QSqlRecord&)> Text;
    int Width = 0;          // 0 = the grid's default
};

// Narrows every column of `view` wider than the view less 30 pixels to that width.
void NarrowWideColumns(QTableView& view);
// Keeps the columns of a list in their order and narrows over-wide ones after every
// left-button release over the list or its titles.
void GuardColumns(QTableView& view);

// A column that shows a field of the row as it is.
TGridColumn FieldColumn(const QString& title, const QString& field, int width = 0);

// The shown columns of a query's rows.
class TRecordGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    TRecordGridModel(TBrowseRows* source, std::vector<TGridColumn> columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    TBrowseRows* Source;
    std::vector<TGridColumn> Columns;
};

class TRecordGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TRecordGrid(QWidget* parent = nullptr);

    // Shows `columns` of the rows of `query` and follows its cursor.
    void Bind(TBrowseQuery& query, std::vector<TGridColumn> columns);
    TBrowseQuery* Query() const { return BrowseQuery; }
    // Row under the query's cursor, -1 when none.
    int CurrentRow() const;
    // Puts the query's cursor (and the selection) on `row`.
    void SelectRow(int row);
    // The shown text of a cell (for the operator's eyes and for tests).
    QString CellText(int row, int column) const;
    QSize sizeHint() const override;

Q_SIGNALS:
    // The operator clicked a row or pressed a key in the list.
    void RowPicked(int row);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void FollowCursor(int row);
    void ApplyWidths();

    TBrowseQuery* BrowseQuery = nullptr;
    TRecordGridModel* Rows = nullptr;
    std::vector<int> Widths;
    bool Following = false;
};
