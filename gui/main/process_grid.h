#pragma once
// The grid of processes (`PoverDBGrid`): which fields of the process list it shows, in
// which order, under which titles and how wide; the coded fields as their texts; the
// titles that show the order of the list.

#include <QIdentityProxyModel>
#include <QString>
#include <QTableView>
#include <array>
#include <QStringList>
#include <cstdint>
#include <vector>

// The shown columns, in grid order.
enum class TProcessColumn : int {
    Number = 0, Date, Time, Condition, Origin, ProcessType, ProcessKind, Commentary, Count
};

struct TProcessColumnSpec {
    QString Field;      // field of the process list, as the database names it
    QString Title;      // title at start
    int Width;          // 0 = the grid's default width
};
const std::vector<TProcessColumnSpec>& ProcessColumns();

// The order of the list after a click on the number or date title, and the titles that
// then show it. Clicks on other titles change nothing (`Changed` false).
struct TOrderChange {
    bool Changed = false;
    uint8_t Order = 0;
    QString NumberTitle;
    QString DateTitle;
};
TOrderChange OrderAfterTitleClick(TProcessColumn column, uint8_t order);

// Shows the rows of a process list (SELECT * over the process table) as the grid needs
// them: coded fields as texts, dates and times formatted, the titles of the grid.
class TProcessListModel : public QIdentityProxyModel
{
    Q_OBJECT
public:
    explicit TProcessListModel(QObject* parent = nullptr);

    // Column of the source that holds a shown column; -1 when the source lacks it.
    int SourceColumn(TProcessColumn column) const;
    void SetTitle(TProcessColumn column, const QString& title);
    QString Title(TProcessColumn column) const;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // A shown column of a source column, or Count when it is not shown.
    TProcessColumn ShownColumn(int sourceColumn) const;

    void setSourceModel(QAbstractItemModel* source) override;

private:
    void FindColumns();

    QStringList Titles;
    std::array<int, size_t(TProcessColumn::Count)> Columns{};
};

// The grid: only the shown columns, in their order and widths; columns cannot be moved;
// whole rows are selected. Each re-reading of the list keeps the widths the operator set.
class TProcessGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TProcessGrid(QWidget* parent = nullptr);
    void SetListModel(TProcessListModel* model);
    TProcessListModel* ListModel() const { return List; }

private:
    void SaveWidths();
    void ApplyLayout();
    int FittingWidth(TProcessColumn column) const;

    TProcessListModel* List = nullptr;
    std::array<int, size_t(TProcessColumn::Count)> Widths{};
};
