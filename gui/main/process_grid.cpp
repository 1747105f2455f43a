/*
 * Shapes the process list rows for the grid. ProcessColumns gives, for each TProcessColumn, the
 * database field, the first title and the designed width. TProcessListModel maps each field to its
 * column in the source record and rewrites display text, alignment and header titles. TProcessGrid
 * hides every other source column, moves the shown ones into enum order and keeps their widths
 * across resets: it saves widths on modelAboutToBeReset and lays the columns out again on
 * modelReset. OrderAfterTitleClick turns a click on a title into the next list order and the two
 * title texts.
 */
#include "gui/main/process_grid.h"

#include "db/browse_query.h"
#include "gui/widgets/record_grid.h"
#include "model/codes.h"

#include <QDate>
#include <QHeaderView>
#include <QSqlRecord>
#include <QTableView>
#include <QTime>

namespace {

const QString kNumberTitle = QStringLiteral("№ процесса");
const QString kDateTitle = QStringLiteral("Дата");
const QString kAscending = QStringLiteral(" >");
const QString kDescending = QStringLiteral(" <");

// Columns whose stored integers are shown through the Codes text functions instead of as numbers.
bool IsCoded(TProcessColumn column)
{
    return column == TProcessColumn::Condition || column == TProcessColumn::Origin
        || column == TProcessColumn::ProcessType || column == TProcessColumn::ProcessKind;
}

QString CodedText(TProcessColumn column, int code)
{
    switch (column) {
    case TProcessColumn::Condition: return Codes::ConditionText(code);
    case TProcessColumn::Origin: return Codes::OriginText(code);
    case TProcessColumn::ProcessType: return Codes::ProcessTypeShort(code);
    case TProcessColumn::ProcessKind: return Codes::ProcessKindShort(code);
    default: return QString();
    }
}

} // namespace

// The entries must stay in TProcessColumn order, because every lookup indexes this vector by
// size_t(column). A Width of 0 takes the header's default section size.
const std::vector<TProcessColumnSpec>& ProcessColumns()
{
    static const std::vector<TProcessColumnSpec> columns = {
        {QStringLiteral("PARTY_NUMBER"), kNumberTitle + kDescending, 0},
        {QStringLiteral("PARTYDATE"), kDateTitle, 60},
        {QStringLiteral("PARTYTIME"), QStringLiteral("Время"), 50},
        {QStringLiteral("CONDITION"), QStringLiteral("Состояние"), 70},
        {QStringLiteral("IT_IS_ARCHIVEDATA"), QStringLiteral("Тип "), 84},
        {QStringLiteral("PROCESS_TYPE"), QStringLiteral("Процесс"), 0},
        {QStringLiteral("PROCESS_KIND"), QStringLiteral("Вид процесса"), 0},
        {QStringLiteral("COMMENTARY"), QStringLiteral("Комментарий"), 250},
    };
    return columns;
}

// Orders 0 and 1 belong to the number title and orders 2 and 3 to the date title. A click on a
// title flips within its own pair, or starts at 1 or 3 when the current order belongs to the other
// pair. For example, order 0 and a click on the number title give 1 with "№ процесса <", and the
// date title loses its suffix; a click on the date title then gives 3 with "Дата <".
TOrderChange OrderAfterTitleClick(TProcessColumn column, uint8_t order)
{
    TOrderChange change;
    if (column == TProcessColumn::Number) {
        change.Changed = true;
        change.DateTitle = kDateTitle;
        change.Order = order == 0 ? 1 : order == 1 ? 0 : 1;
        change.NumberTitle = kNumberTitle + (change.Order == 1 ? kDescending : kAscending);
    } else if (column == TProcessColumn::Date) {
        change.Changed = true;
        change.NumberTitle = kNumberTitle;
        change.Order = order == 2 ? 3 : order == 3 ? 2 : 3;
        change.DateTitle = kDateTitle + (change.Order == 3 ? kDescending : kAscending);
    }
    return change;
}

TProcessListModel::TProcessListModel(QObject* parent)
    : QIdentityProxyModel(parent)
{
    // Titles holds one text per TProcessColumn, indexed by int(column); SetTitle replaces entries
    // in place.
    for (const TProcessColumnSpec& spec : ProcessColumns())
        Titles << spec.Title;
    // Connected before any view connects, so that views see the columns of the new rows.
    connect(this, &QAbstractItemModel::modelReset, this, &TProcessListModel::FindColumns);
    connect(this, &QAbstractItemModel::columnsInserted, this, &TProcessListModel::FindColumns);
    connect(this, &QAbstractItemModel::columnsRemoved, this, &TProcessListModel::FindColumns);
}

void TProcessListModel::setSourceModel(QAbstractItemModel* source)
{
    QIdentityProxyModel::setSourceModel(source);
    // A new source may hold the fields in other columns, so the map is rebuilt at once.
    FindColumns();
}

void TProcessListModel::FindColumns()
{
    // A source that is not a TBrowseRows gives an empty record, so every column maps to -1 and
    // none is shown.
    const auto* rows = qobject_cast<const TBrowseRows*>(sourceModel());
    const QSqlRecord record = rows ? rows->record() : QSqlRecord();
    for (size_t c = 0; c < Columns.size(); ++c)
        Columns[c] = record.indexOf(ProcessColumns()[c].Field);
}

int TProcessListModel::SourceColumn(TProcessColumn column) const
{
    // Count and anything beyond it map to -1, the same as a missing field.
    return column < TProcessColumn::Count ? Columns[size_t(column)] : -1;
}

TProcessColumn TProcessListModel::ShownColumn(int sourceColumn) const
{
    // A negative source column never matches, so the -1 of a missing field is not taken for a
    // shown column. When two entries share a source column, the first one wins.
    for (size_t c = 0; c < Columns.size(); ++c) {
        if (sourceColumn >= 0 && Columns[c] == sourceColumn)
            return TProcessColumn(c);
    }
    return TProcessColumn::Count;
}

void TProcessListModel::SetTitle(TProcessColumn column, const QString& title)
{
    // The caller must pass a column below Count. The header is told to repaint only when the
    // column exists in the source.
    Titles[int(column)] = title;
    const int section = SourceColumn(column);
    if (section >= 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, section, section);
}

QString TProcessListModel::Title(TProcessColumn column) const
{
    return Titles.value(int(column));
}

QVariant TProcessListModel::data(const QModelIndex& index, int role) const
{
    // ShownColumn gives Count for source columns outside the grid, which takes the default
    // branches below.
    const TProcessColumn column = ShownColumn(index.column());
    const QVariant value = QIdentityProxyModel::data(index, Qt::DisplayRole);
    if (role == Qt::DisplayRole) {
        switch (column) {
        // A null or non-date value gives an invalid QDate, which formats as an empty string.
        case TProcessColumn::Date: return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
        case TProcessColumn::Time: return value.toTime().toString(QStringLiteral("hh:mm:ss"));
        default: break;
        }
    }
    // Roles other than display and alignment pass through unchanged.
    if (role != Qt::DisplayRole && role != Qt::TextAlignmentRole)
        return QIdentityProxyModel::data(index, role);

    // A row without a process number is shown as it is stored.
    const QModelIndex numberIndex = index.siblingAtColumn(SourceColumn(TProcessColumn::Number));
    // Codes are decoded only on rows with a non-zero process number. When the source lacks the
    // number column, the sibling index is invalid and reads as 0, so nothing is decoded.
    const bool decoded = IsCoded(column) && QIdentityProxyModel::data(numberIndex, Qt::DisplayRole).toInt() != 0;
    if (role == Qt::TextAlignmentRole) {
        // The coded texts stand centred at the top of their cells; every other cell of the
        // row stands at the top too, so that the texts of a row share one line.
        return QVariant::fromValue(Qt::Alignment((decoded ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop));
    }
    if (!decoded)
        return QIdentityProxyModel::data(index, role);
    // A null code shows as empty text, not as the text of code 0.
    return value.isNull() ? QString() : CodedText(column, value.toInt());
}

QVariant TProcessListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        const TProcessColumn column = ShownColumn(section);
        // Only shown columns get the grid's titles; hidden ones keep the source's headers.
        if (column != TProcessColumn::Count)
            return Titles[int(column)];
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}

TProcessGrid::TProcessGrid(QWidget* parent)
    : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    verticalHeader()->setVisible(false);
    QHeaderView* header = horizontalHeader();
    // Columns stay in their order; over-wide ones are narrowed after every left-button
    // release, as in every other list of the program.
    GuardColumns(*this);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // Each width is the larger of the designed and the fitting width. For example, Date is
    // designed at 60; if its widest text measures 70 pixels, the fitting width is 82 and wins.
    for (size_t c = 0; c < Widths.size(); ++c) {
        const int designed = ProcessColumns()[c].Width > 0 ? ProcessColumns()[c].Width : header->defaultSectionSize();
        Widths[c] = std::max(designed, FittingWidth(TProcessColumn(c)));
    }
}

int TProcessGrid::FittingWidth(TProcessColumn column) const
{
    // The designed widths suit a small dialog font; with a larger desktop font a column
    // grows until its widest possible text (and its title) is readable.
    QStringList texts = {ProcessColumns()[size_t(column)].Title};
    switch (column) {
    case TProcessColumn::Date: texts << QStringLiteral("00.00.0000"); break;
    case TProcessColumn::Time: texts << QStringLiteral("00:00:00"); break;
    default:
        if (IsCoded(column)) {
            // Only codes 0 to 7 are measured; texts of higher codes do not widen the column.
            for (int code = 0; code < 8; ++code)
                texts << CodedText(column, code);
        }
        break;
    }
    int widest = 0;
    for (const QString& text : texts)
        widest = std::max(widest, fontMetrics().horizontalAdvance(text));
    // 12 pixels of room are added beside the widest text.
    return widest + 12;
}

void TProcessGrid::SetListModel(TProcessListModel* model)
{
    // Only the old model's connections to this grid are dropped before the new model is connected.
    if (List)
        disconnect(List, nullptr, this, nullptr);
    List = model;
    setModel(model);
    // The list is re-read often; the header forgets its layout each time.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &TProcessGrid::SaveWidths);
    connect(model, &QAbstractItemModel::modelReset, this, &TProcessGrid::ApplyLayout);
    ApplyLayout();
}

void TProcessGrid::SaveWidths()
{
    for (size_t c = 0; c < Widths.size(); ++c) {
        const int section = List->SourceColumn(TProcessColumn(c));
        // A missing or zero-width section keeps the remembered width, so no width is ever stored
        // as 0.
        if (section >= 0 && columnWidth(section) > 0)
            Widths[c] = columnWidth(section);
    }
}

void TProcessGrid::ApplyLayout()
{
    QHeaderView* header = horizontalHeader();
    // An empty list has nothing to scroll to: no scroll bar under its titles.
    setHorizontalScrollBarPolicy(List->rowCount() == 0 ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // Every source column outside ProcessColumns is hidden, so a query returning all fields shows
    // only the grid's columns.
    for (int section = 0; section < List->columnCount(); ++section)
        setColumnHidden(section, List->ShownColumn(section) == TProcessColumn::Count);
    for (size_t c = 0; c < Widths.size(); ++c) {
        const int section = List->SourceColumn(TProcessColumn(c));
        if (section < 0)
            continue;
        // Moving each shown column to visual position c restores enum order, whatever order the
        // source record uses.
        header->moveSection(header->visualIndex(section), int(c));
        setColumnWidth(section, Widths[c]);
    }
}

