/*
 * Two read-only dialogs over THistoryStore. MakeGrid builds tables that cannot be edited and
 * select one whole row, with headers taken from string ids; SetRow, TimeText and Who fill and
 * format the cells. THistoryWindow reads the history rows once in its constructor, and Fill
 * redraws the table whenever the action filter changes. TIssuedProtocolsWindow lists the issued
 * protocols. Its OpenChosen reads them again with their PDF data, writes the chosen one to the
 * cache folder and hands the path to Opener.
 */
#include "gui/main/history_windows.h"

#include "model/messages.h"
#include "model/string_table.h"
#include "process/process_history.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// String-table ids, looked up through StringText, for the window titles, column headers and
// messages of both windows.
constexpr int kHistoryTitle = 1420;
constexpr int kIssuedTitle = 1421;
constexpr int kColumnTime = 1422;
constexpr int kColumnWho = 1423;
constexpr int kColumnAction = 1424;
constexpr int kColumnField = 1425;
constexpr int kColumnChange = 1426;
constexpr int kAllActions = 1427;
constexpr int kColumnNumber = 1428;
constexpr int kColumnIssued = 1429;
constexpr int kColumnIssuedBy = 1430;
constexpr int kColumnReplaced = 1431;
constexpr int kOpenPdf = 1432;
constexpr int kColumnReason = 1435;
constexpr int kMsgNotRead = 1439;
constexpr int kReplacedBy = 1440;
constexpr int kMsgNotOpened = 1441;

QTableWidget* MakeGrid(const QList<int>& titles, QWidget* parent)
{
    auto* grid = new QTableWidget(0, int(titles.size()), parent);
    QStringList labels;
    for (int id : titles)
        labels << StringText(id);
    grid->setHorizontalHeaderLabels(labels);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

void SetRow(QTableWidget* grid, int row, const QStringList& cells)
{
    for (int c = 0; c < cells.size(); ++c)
        grid->setItem(row, c, new QTableWidgetItem(cells[c]));
}

QString TimeText(const QDateTime& time)
{
    return time.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

// For name "N" and user "u" the result is "N (u)"; with an empty name it is just "u", and with an
// empty user just "N".
QString Who(const QString& name, const QString& user)
{
    if (name.isEmpty())
        return user;
    return user.isEmpty() ? name : name + QStringLiteral(" (") + user + QLatin1Char(')');
}

} // namespace

THistoryWindow::THistoryWindow(TDatabase& database, TRowId partyId, const QString& processName, QWidget* parent)
    : QDialog(parent)
    , Grid(MakeGrid({kColumnTime, kColumnWho, kColumnAction, kColumnField, kColumnChange, kColumnReason}, this))
    , Filter(new QComboBox(this))
{
    setWindowTitle(StringText(kHistoryTitle) + QStringLiteral(": ") + processName);
    // All rows are read once here; the filter only hides rows and never reads again.
    Read = THistoryStore(database).Rows(partyId, Rows);
    // The "all actions" entry carries empty data, which Fill treats as no filter.
    Filter->addItem(StringText(kAllActions), QString());
    QStringList codes;
    // Adds one filter entry per distinct action code, in the order each first appears in the rows.
    for (const THistoryRow& row : Rows) {
        if (!codes.contains(row.Action)) {
            codes << row.Action;
            Filter->addItem(HistoryActionName(row.Action), row.Action);
        }
    }
    // The filter entries were added before this connection, so the first filling is done by the
    // explicit Fill() below.
    connect(Filter, &QComboBox::currentIndexChanged, this, &THistoryWindow::Fill);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Filter);
    layout->addWidget(Grid, 1);
    layout->addWidget(buttons);
    resize(900, 500);
    Fill();
    if (!Read)
        ShowError(StringText(kMsgNotRead));
}

void THistoryWindow::Fill()
{
    const QString action = Filter->currentData().toString();
    // Clears all rows before refilling so a changed filter never leaves rows from the previous
    // one.
    Grid->setRowCount(0);
    for (const THistoryRow& row : Rows) {
        if (!action.isEmpty() && row.Action != action)
            continue;
        const int at = Grid->rowCount();
        Grid->insertRow(at);
        // A row without a field shows only the record, with an empty change column.
        const QString field = row.Field.isEmpty() ? row.Record : row.Record + QStringLiteral(": ") + HistoryFieldName(row.Field);
        const QString change = row.Field.isEmpty() ? QString() : row.Old + QStringLiteral(" → ") + row.New;
        SetRow(Grid, at, {TimeText(row.ChangedAt), Who(row.Operator, row.WorkstationUser), HistoryActionName(row.Action),
                          field, change, row.Reason});
    }
    Grid->resizeColumnsToContents();
}

TIssuedProtocolsWindow::TIssuedProtocolsWindow(TDatabase& database, TRowId partyId, const QString& processName,
                                               QWidget* parent)
    : QDialog(parent)
    , Database(database)
    , Opener([](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); })
    , Grid(MakeGrid({kColumnNumber, kColumnIssued, kColumnIssuedBy, kColumnReplaced}, this))
{
    setWindowTitle(StringText(kIssuedTitle) + QStringLiteral(": ") + processName);
    Read = THistoryStore(database).Issued(partyId, Protocols);
    for (const TIssuedProtocol& p : Protocols) {
        const int at = Grid->rowCount();
        Grid->insertRow(at);
        QString replaced;
        // The replacement column formats the replacing protocol's number and the reason; "—"
        // stands in when no number was stored.
        if (p.Replaced)
            replaced = StringText(kReplacedBy).arg(p.ReplacedByNumber.isEmpty() ? QStringLiteral("—") : p.ReplacedByNumber,
                                                   p.ReplaceReason);
        SetRow(Grid, at, {p.Number, TimeText(p.IssuedAt), Who(p.IssuedBy, p.WorkstationUser), replaced});
    }
    Grid->resizeColumnsToContents();
    // The last protocol is selected so that the PDF button works at once without a click.
    if (!Protocols.empty())
        Grid->selectRow(int(Protocols.size()) - 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    Open = buttons->addButton(StringText(kOpenPdf), QDialogButtonBox::ActionRole);
    Open->setEnabled(!Protocols.empty());
    connect(Open, &QPushButton::clicked, this, [this] { OpenChosen(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Grid, 1);
    layout->addWidget(buttons);
    resize(800, 350);
    if (!Read)
        ShowError(StringText(kMsgNotRead));
}

QString TIssuedProtocolsWindow::OpenChosen()
{
    const int row = Grid->currentRow();
    // No current row, or a row beyond the list, writes nothing and returns an empty path.
    if (row < 0 || row >= int(Protocols.size()))
        return QString();
    std::vector<TIssuedProtocol> withPdf;
    // The list is read again with PDF data and indexed by the same row, so both reads must return
    // protocols in the same order. The size check covers a second read that returns fewer rows.
    if (!THistoryStore(Database).Issued(Protocols[size_t(row)].PartyId, withPdf, true) || withPdf.size() <= size_t(row)) {
        ShowError(StringText(kMsgNotOpened));
        return QString();
    }
    // A file of its own under the user's cache, named by the protocol's identifier.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/issued");
    QDir().mkpath(folder);
    // Named by the protocol's Id, so opening the same protocol again overwrites its own file and
    // never another protocol's.
    const QString path = folder + QStringLiteral("/protocol-%1.pdf").arg(withPdf[size_t(row)].Id);
    // QSaveFile writes to a temporary file and replaces the target only on commit(); a short write
    // counts as a failure.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(withPdf[size_t(row)].Pdf) != withPdf[size_t(row)].Pdf.size() ||
        !file.commit()) {
        ShowError(StringText(kMsgNotOpened) + QStringLiteral(": ") + file.errorString());
        return QString();
    }
    // The opener's result is not checked; the path is returned once the file was written.
    Opener(path);
    return path;
}
