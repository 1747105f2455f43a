/*
 * Main window of stored processes. Refresh re-reads Parties (a TBrowseQuery) through TProcessStore
 * using the Filter and the device type; TProcessListModel wraps those rows and TProcessGrid shows
 * them, beside a side panel with the action buttons and a foldable search panel. The list cursor
 * and the grid selection follow each other, and every cursor move re-evaluates which buttons are
 * usable. Actions load or store the shared Process and Results and hand their dialogs to
 * TWorkflowHooks. Deletions and annulments come back through Notices to ApplyChange. Most actions
 * end with Refresh on the affected party, so the cursor lands on it.
 */
#include "gui/main/process_list_window.h"

#include "model/string_ids.h"
#include "reports/template_scope.h"

#include "charts/deviation_chart.h"
#include "db/process_store.h"
#include "db/history_store.h"
#include "gui/main/history_windows.h"
#include "gui/main/arshin_export_dialog.h"
#include "gui/main/process_grid.h"
#include "gui/main/search_panel.h"
#include "gui/main/workflow_hooks.h"
#include "gui/widgets/amend_reason.h"
#include "gui/widgets/animate_group_box.h"
#include "gui/widgets/confirm_deletion.h"
#include "gui/widgets/name_filter.h"
#include "gui/widgets/paths.h"
#include "gui/widgets/store_progress.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/datetime.h"
#include "model/messages.h"
#include "model/string_table.h"
#include "process/archive_read_import.h"
#include "process/process_actions.h"
#include "process/record_actions.h"
#include "process/store_log.h"
#include "process/wizard_rules.h"
#include "reports/report_preparation.h"
#include "session/session.h"

#include <QDateTime>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace ShellTexts {
QString NoDeviceChosen()
{
    return QStringLiteral("Прибор не выбран!\nМеню->Сменить прибор");
}
QString NoProcessLoaded()
{
    return QStringLiteral("Процесс не выбран или БД не отвечает!\nУбедитесь в подключении БД, выберите один из "
                          "сохраненных процессов\nи попробуйте снова.");
}
QString NoProcessChosen()
{
    return QStringLiteral("Выберите процесс в списке");
}
} // namespace ShellTexts

namespace {
// Captions that TAnimateGroupBox switches between as the search panel folds and unfolds.
const QString kSearchExpanded = QStringLiteral("Поиск [-]");
const QString kSearchCollapsed = QStringLiteral("Поиск [+]");
// Designed height of the search box in pixels, used as a floor for its fixed height.
constexpr int kSearchHeight = 266;
constexpr int kDeviationChartHint = 1978;
constexpr int kHistoryTitle = 1420;
constexpr int kIssuedTitle = 1421;
constexpr int kHistoryHint = 1433;
constexpr int kIssuedHint = 1434;
constexpr int kAnnulTitle = 1436;
constexpr int kAnnulReason = 1438;
constexpr int kIssuedNotDeleted = 1411;
} // namespace

TProcessListWindow::TProcessListWindow(TCalibrator& process, TChannelDataStore& results, TSession& session,
                                       TPartyFilter& filter, TWorkflowHooks& hooks, QWidget* parent)
    : QWidget(parent)
    , Process(process)
    , Results(results)
    , Session(session)
    , Database(session.Database)
    , Filter(filter)
    , Hooks(hooks)
    , Notices(new TChangeNotices(this))
    , Model(new TProcessListModel(this))
    , GridView(new TProcessGrid(this))
    , ListBox(new QGroupBox(QStringLiteral("Список процессов"), this))
    , ActionBox(new QGroupBox(QStringLiteral("Действия"), this))
    , SearchBox(new QGroupBox(kSearchExpanded, this))
    , SearchFields(new TSearchPanel(SearchBox))
    , ReadArchive(new QPushButton(QStringLiteral("Читать архив"), ActionBox))
    , NewButton(new QPushButton(QStringLiteral("Новый процесс"), ActionBox))
    , FromTemplate(new QPushButton(QStringLiteral("Из шаблона"), ActionBox))
    , Continue(new QPushButton(QStringLiteral("Продолжить процесс"), ActionBox))
    , Delete(new QPushButton(QStringLiteral("Удалить процесс"), ActionBox))
{
    // The source is set before SetListModel, so the grid's first ApplyLayout already finds the
    // columns.
    Model->setSourceModel(Parties.Model());
    GridView->SetListModel(Model);
    auto* listLayout = new QVBoxLayout(ListBox);
    listLayout->addWidget(GridView);

    ReadArchive->setToolTip(QStringLiteral("Работа с архивом прибора"));
    NewButton->setToolTip(QStringLiteral("Начать новый процесс"));
    FromTemplate->setToolTip(QStringLiteral("Начать новый прцесс на основе шаблона"));
    Continue->setToolTip(QStringLiteral("Продолжить выбранный процесс"));
    Delete->setToolTip(QStringLiteral("Удалить процесс из БД безвозвратно"));
    // New processes come from the calibrator's archive; templates of processes do not exist yet.
    NewButton->setEnabled(false);
    FromTemplate->setEnabled(false);
    auto* actionLayout = new QVBoxLayout(ActionBox);
    for (QPushButton* button : {ReadArchive, NewButton, FromTemplate, Continue, Delete})
        actionLayout->addWidget(button);
    // UpdateActionStates reads these hints by position: 0 read archive, 1 continue, 2 delete, 3
    // search, 4 the chart hint appended below. The history and issued hints follow at 5 and 6 and
    // are not read there. Reordering these appends changes which hint each button gets back.
    ActionHints = {ReadArchive->toolTip(), Continue->toolTip(), Delete->toolTip(),
                   SearchFields->SearchButton()->toolTip()};
    connect(Notices, &TChangeNotices::Changed, this, &TProcessListWindow::ApplyChange);
    connect(ReadArchive, &QPushButton::clicked, this, &TProcessListWindow::ImportArchive);
    connect(NewButton, &QPushButton::clicked, this, &TProcessListWindow::NewProcess);
    connect(Continue, &QPushButton::clicked, this, &TProcessListWindow::ContinueProcess);
    connect(Delete, &QPushButton::clicked, this, &TProcessListWindow::DeleteProcess);
    Chart = new QPushButton(StringText(StringId::kDeviationChartTitle), ActionBox);
    Chart->setToolTip(StringText(kDeviationChartHint));
    actionLayout->addWidget(Chart);
    connect(Chart, &QPushButton::clicked, this, &TProcessListWindow::ShowDeviationChart);
    ActionHints << Chart->toolTip();
    History = new QPushButton(StringText(kHistoryTitle), ActionBox);
    History->setToolTip(StringText(kHistoryHint));
    Issued = new QPushButton(StringText(kIssuedTitle), ActionBox);
    Issued->setToolTip(StringText(kIssuedHint));
    actionLayout->addWidget(History);
    actionLayout->addWidget(Issued);
    connect(History, &QPushButton::clicked, this, &TProcessListWindow::ShowHistory);
    connect(Issued, &QPushButton::clicked, this, &TProcessListWindow::ShowIssuedProtocols);
    ActionHints << History->toolTip() << Issued->toolTip();
    Arshin = new QPushButton(StringText(StringId::kLabelArshinExport), ActionBox);
    actionLayout->addWidget(Arshin);
    connect(Arshin, &QPushButton::clicked, this, &TProcessListWindow::ExportToRegistry);

    SearchBox->setToolTip(QStringLiteral("Свернуть/развернуть панель поиска"));
    auto* searchLayout = new QVBoxLayout(SearchBox);
    searchLayout->addWidget(SearchFields);
    // The designed height, or more when the desktop's font needs it for the whole panel.
    SearchBox->setFixedHeight(std::max(kSearchHeight, SearchBox->sizeHint().height()));
    // The filter (eventFilter) folds the panel when its caption is clicked.
    SearchBox->installEventFilter(this);
    Animator = new TAnimateGroupBox(SearchBox, SearchFields, kSearchExpanded, kSearchCollapsed, this);
    connect(SearchFields, &TSearchPanel::SearchRequested, this, &TProcessListWindow::RunSearch);

    // The actions and the search scroll when the screen is too low for them (a desktop
    // scaled to 150 %), so the window never grows past the screen.
    auto* side = new QWidget(this);
    auto* right = new QVBoxLayout(side);
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(ActionBox);
    right->addWidget(SearchBox);
    right->addStretch(1);
    auto* sideScroll = new QScrollArea(this);
    sideScroll->setWidget(side);
    sideScroll->setWidgetResizable(true);
    sideScroll->setFrameShape(QFrame::NoFrame);
    sideScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Reserving the scroll bar's width keeps the buttons from being covered when the vertical bar
    // appears.
    sideScroll->setMinimumWidth(side->minimumSizeHint().width() + sideScroll->verticalScrollBar()->sizeHint().width());
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(ListBox, 1);
    layout->addWidget(sideScroll);

    // The grid's selection and the list's cursor follow each other.
    connect(GridView->horizontalHeader(), &QHeaderView::sectionClicked, this, &TProcessListWindow::TitleClicked);
    // Each direction compares rows before moving, which stops the cursor and the selection from
    // re-triggering each other.
    connect(&Parties, &TBrowseQuery::CurrentRowChanged, this, &TProcessListWindow::SyncGridToCursor);
    connect(GridView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid() && current.row() != Parties.CurrentRow())
                    Parties.SetCurrentRow(current.row());
            });
}

TProcessListWindow::~TProcessListWindow() = default;

void TProcessListWindow::SyncGridToCursor(int row)
{
    // Buttons are updated first, so they also change when the list becomes empty (row -1).
    UpdateActionStates();
    if (row < 0) {
        GridView->clearSelection();
        return;
    }
    const QModelIndex current = GridView->currentIndex();
    if (!current.isValid() || current.row() != row)
        GridView->selectRow(row);
}

bool TProcessListWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SearchBox && event->type() == QEvent::MouseButtonRelease) {
        // Only the caption strip folds the panel; clicks that fall through from the panel's
        // own empty space do not.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // When the panel is folded, the whole box counts as caption.
        const bool onCaption = !SearchFields->isVisible() || mouse->position().y() < SearchFields->geometry().top();
        if (mouse->button() == Qt::LeftButton && onCaption) {
            ToggleSearchGroup();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TProcessListWindow::ToggleSearchGroup()
{
    Animator->Toggle();
}

void TProcessListWindow::Refresh(TRowId partyId)
{
    // Re-reads the list, puts the cursor on partyId, then brings the grid and buttons in line.
    TProcessStore(Database).ListPartiesFiltered(Parties, Filter, Process.DeviceType);
    Parties.Locate(partyId);
    SyncGridToCursor(Parties.CurrentRow());
}

TRowId TProcessListWindow::StartPartyId()
{
    // A PartyId of 0 means no process is in memory; the last stored party for Process is used
    // instead.
    return Process.PartyId != 0 ? Process.PartyId : TProcessStore(Database).LastPartyId(Process);
}

bool TProcessListWindow::RequireDevice()
{
    if (Process.DeviceType != Codes::NoDevice)
        return true;
    ShowInformation(ShellTexts::NoDeviceChosen());
    return false;
}

void TProcessListWindow::ImportArchive()
{
    if (!RequireDevice())
        return;
    const bool read = Hooks.BrowseArchive(Process, Session.Link, Session.Log, this);
    // Emitted even when browsing returned false, so listeners learn the archive dialog has closed.
    Q_EMIT ArchiveBrowsed();
    if (!read)
        return;
    // Any answer other than Yes stops the import before anything is stored.
    TArchiveReadImport import(Database, Process);
    // A record read before is stored again only when the operator says so.
    if (import.StoredBefore()
        && Messages().Show(ApplicationTitle(), import.AgainQuestion(), TMessageIcon::Question,
                           TMessageButtons::YesNoDefaultNo)
               != TMessageAnswer::Yes)
        return;
    if (!Hooks.ChooseProcessType(Process, this))
        return;
    TStoreOutcome stored;
    {
        TStoreProgress progress(Database, QStringLiteral("Запись процесса в базу данных…"), window());
        stored = import.Store(true);
    }
    AfterNewProcessStored(stored);
}

void TProcessListWindow::NewProcess()
{
    if (!Hooks.ChooseProcessType(Process, this))
        return;
    TStoreOutcome stored;
    {
        TStoreProgress progress(Database, QStringLiteral("Запись процесса в базу данных…"), window());
        stored = StoreNewProcess(Database, Process);
    }
    AfterNewProcessStored(stored);
}

void TProcessListWindow::AfterNewProcessStored(const TStoreOutcome& stored)
{
    // The search dates are widened before Refresh, so a filter by date still lists the new record.
    // The list is refreshed even on failure, so it shows what the database holds.
    if (stored)
        KeepInSearchDates(FromDayCount(Process.PartyDateTime).date());
    Refresh(Process.PartyId);
    if (!stored) {
        LogStoreFailure(Session.Log, Paths::LogFilePath(), stored);
        ShowError(stored.Text());
        return;
    }
    OpenSetupWizard(TWizardOpening::JustStored);
}

void TProcessListWindow::ContinueProcess()
{
    if (!RequireDevice())
        return;
    const TStoreOutcome loaded = LoadProcess(Database, Process, CurrentPartyId());
    if (!loaded) {
        // The failure is logged only when the database reported an error; otherwise the operator
        // only gets the notice.
        if (!Database.LastError().isEmpty())
            LogStoreFailure(Session.Log, Paths::LogFilePath(), loaded);
        ShowInformation(ShellTexts::NoProcessLoaded());
        return;
    }
    if (!Hooks.ChooseProcessType(Process, this))
        return;
    OpenSetupWizard(TWizardOpening::Continued);
}

void TProcessListWindow::OpenSetupWizard(TWizardOpening opening)
{
    Q_EMIT WizardStarting();
    // A true result from the wizard asks for a report; an empty template name means the choice was
    // cancelled. The final Refresh shows what the wizard changed.
    const bool reportRequested = Hooks.RunSetupWizard(Process, Database, Session.Log, opening, window());
    if (reportRequested) {
        const QString file = ChooseTemplate(Process);
        if (!file.isEmpty() && LoadForReport(Process.PartyId))
            Hooks.PreviewReport(Process, Results, file, Database, window());
    }
    Q_EMIT WizardFinished();
    Refresh(Process.PartyId);
}

void TProcessListWindow::DeleteProcess()
{
    // An empty list has nothing to delete; the same guard opens the history and issued windows
    // below.
    if (Parties.RowCount() == 0)
        return;
    if (!ConfirmDeletion(CurrentProcessName()))
        return;

    const TRowId partyId = CurrentPartyId();
    // A process with an issued protocol is kept: the operator may annul it with a reason.
    std::vector<TIssuedProtocol> issued;
    // Annulment happens only when the lookup succeeds and finds issued protocols; otherwise the
    // process is deleted. The message shows the party number and the number of the last protocol
    // returned.
    if (THistoryStore(Database).Issued(partyId, issued) && !issued.empty()) {
        const std::optional<QString> reason = AskReason(
            window(), StringText(kAnnulTitle),
            StringText(kIssuedNotDeleted).arg(Parties.CurrentValue(QStringLiteral("PARTY_NUMBER")).toInt()).arg(issued.back().Number) +
                QStringLiteral("\n\n") + StringText(kAnnulReason));
        // Cancelling the reason leaves the process untouched.
        if (!reason)
            return;
        const TStoreOutcome annulled = AnnulProcess(Database, partyId, *reason, Notices);
        if (!annulled) {
            LogStoreFailure(Session.Log, Paths::LogFilePath(), annulled);
            ShowError(annulled.Text());
        }
        return;
    }
    // What was deleted reaches the list as a change notice (ApplyChange).
    const TStoreOutcome deleted = DeleteStoredProcess(Database, partyId, Notices);
    if (!deleted) {
        LogStoreFailure(Session.Log, Paths::LogFilePath(), deleted);
        ShowError(StringText(StringId::kMsgDeleteFailed) + QStringLiteral("\n") + deleted.Text());
    }
}

void TProcessListWindow::ApplyChange(const TRecordChange& change)
{
    if (change.Record != TRecordKind::Process)
        return;
    // A deleted row that Remove can drop is taken out without re-reading. Other notices, and
    // deletions of rows not in the list, re-read the list and locate change.Id.
    if (change.Kind == TChangeKind::Deleted && Parties.Remove(change.Id)) {
        SyncGridToCursor(Parties.CurrentRow());
        return;
    }
    Refresh(change.Id);
}

// Example: number 12, a non-zero type code and a zero kind code give "Процесс № 12 от " plus the
// date, then the type text in brackets. A null date drops " от ", and zero codes are left out.
QString TProcessListWindow::CurrentProcessName() const
{
    const TBrowseQuery& list = Parties;
    const QString date = list.CurrentValue(QStringLiteral("PARTYDATE")).toDate().toString(QStringLiteral("dd.MM.yyyy"));
    QStringList kind;
    for (const auto& [base, field] : {std::pair{Codes::ProcessTypeBase, "PROCESS_TYPE"},
                                      std::pair{Codes::ProcessKindBase, "PROCESS_KIND"}}) {
        const int code = list.CurrentValue(QLatin1String(field)).toInt();
        if (code != 0)
            kind << Codes::Text(base, code);
    }
    QString name = QStringLiteral("Процесс № %1").arg(list.CurrentValue(QStringLiteral("PARTY_NUMBER")).toInt());
    if (!date.isEmpty())
        name += QStringLiteral(" от ") + date;
    if (!kind.isEmpty())
        name += QStringLiteral(" (") + kind.join(QStringLiteral(", ")) + QLatin1Char(')');
    return name;
}

void TProcessListWindow::SetDatabaseAvailable(bool available, const QString& reason)
{
    DatabaseAvailable = available;
    DatabaseReason = reason;
    UpdateActionStates();
}

void TProcessListWindow::UpdateActionStates()
{
    // Each listed button is usable only with the database available and, if it needs a choice, a
    // current row. Its tooltip shows the reason when it is not. For example, with the database up
    // and an empty list, Continue is disabled with "Выберите процесс в списке" while Read archive
    // stays enabled.
    const bool chosen = Parties.CurrentRow() >= 0;
    const struct {
        QPushButton* Button;
        QString Hint;
        bool NeedsChoice;
    } actions[] = {
        {ReadArchive, ActionHints.value(0), false},
        {Continue, ActionHints.value(1), true},
        {Delete, ActionHints.value(2), true},
        {SearchFields->SearchButton(), ActionHints.value(3), false},
        {Chart, ActionHints.value(4), true},
    };
    for (const auto& action : actions) {
        const bool usable = DatabaseAvailable && (chosen || !action.NeedsChoice);
        action.Button->setEnabled(usable);
        action.Button->setToolTip(usable ? action.Hint
                                  : !DatabaseAvailable ? DatabaseReason
                                                       : ShellTexts::NoProcessChosen());
    }
}

void TProcessListWindow::ExportToRegistry()
{
    // The export button is not in UpdateActionStates, so availability is checked here. The dialog
    // gets the search panel's dates.
    if (!DatabaseAvailable) {
        ShowWarning(DatabaseReason);
        return;
    }
    TArshinExportDialog dialog(Database, CurrentPartyId(), SearchFields->BeginEdit()->date(),
                               SearchFields->EndEdit()->date(), window());
    dialog.exec();
}

void TProcessListWindow::ShowListedDateRange()
{
    // Sets the search dates to the earliest and latest valid dates among the listed rows. With no
    // date column or no valid dates, both become today.
    QAbstractItemModel* rows = Parties.Model();
    const int dateColumn = Model->SourceColumn(TProcessColumn::Date);
    QDate first, last;
    for (int row = 0; dateColumn >= 0 && row < rows->rowCount(); ++row) {
        const QDate date = rows->index(row, dateColumn).data().toDate();
        if (!date.isValid())
            continue;
        if (!first.isValid() || date < first)
            first = date;
        if (!last.isValid() || date > last)
            last = date;
    }
    const QDate today = QDate::currentDate();
    SearchFields->BeginEdit()->setDate(first.isValid() ? first : today);
    SearchFields->EndEdit()->setDate(last.isValid() ? last : today);
}

void TProcessListWindow::KeepInSearchDates(const QDate& date)
{
    // A record read from the calibrator carries the calibrator's date, which may lie on either
    // side of the dates shown; the date search must never hide what was just stored.
    if (!date.isValid())
        return;
    QDateTimeEdit* begin = SearchFields->BeginEdit();
    QDateTimeEdit* end = SearchFields->EndEdit();
    if (date < begin->date())
        begin->setDate(date);
    if (date > end->date())
        end->setDate(date);
    // The filter's range grows to the start of the day and to 23:59:59, so a record at any time of
    // that day passes. Filter bounds that already cover the day stay as they are.
    if (Filter.ByDate) {
        Filter.BeginDate = std::min(Filter.BeginDate, ToDayCount(date));
        Filter.EndDate = std::max(Filter.EndDate, ToDayCount(QDateTime(date, QTime(23, 59, 59))));
    }
}

void TProcessListWindow::RunSearch()
{
    ApplySearch(SearchFields->Input(), Filter);
    // Party id 0 is passed, so no stored party is sought after the search.
    Refresh(0);
}

void TProcessListWindow::TitleClicked(int section)
{
    // Example: Filter.Order 1 and a click on the date title give order 3; the date title gets " <"
    // and the number title returns to plain. Clicks on other titles return early.
    const TOrderChange change = OrderAfterTitleClick(Model->ShownColumn(section), Filter.Order);
    if (!change.Changed)
        return;
    Filter.Order = change.Order;
    Model->SetTitle(TProcessColumn::Number, change.NumberTitle);
    Model->SetTitle(TProcessColumn::Date, change.DateTitle);
    // The cursor returns to the same party after the list is re-sorted.
    const TRowId current = CurrentPartyId();
    Refresh(current);
}

QString TProcessListWindow::ChooseTemplate(const TCalibrator& process)
{
    const QString folder = Paths::TemplateFolder();
    // When no template matches the type and kind, the file choice starts in the template folder.
    const QString made = TemplateForProcess(folder, process.General.ProcessType, process.General.ProcessKind);
    return Hooks.ChooseFile(TFileChoice::ReportTemplate, QtNameFilter(StringText(StringId::kTemplateFileFilter)), made.isEmpty() ? folder : made,
                            window());
}

QString TProcessListWindow::ChooseTemplateForSelected()
{
    // The type and kind as the list shows them, so the process in memory stays as it is
    // when the operator cancels.
    TCalibrator selected;
    selected.General.ProcessType = uint8_t(Parties.CurrentValue(QStringLiteral("PROCESS_TYPE")).toInt());
    selected.General.ProcessKind = uint8_t(Parties.CurrentValue(QStringLiteral("PROCESS_KIND")).toInt());
    return ChooseTemplate(selected);
}

bool TProcessListWindow::LoadForReport(TRowId partyId)
{
    // Loading replaces the process in memory, and that process then feeds the report or chart.
    if (!LoadProcess(Database, Process, partyId, TLoadFor::Report)) {
        ShowInformation(ShellTexts::NoProcessLoaded());
        return false;
    }
    return true;
}

void TProcessListWindow::ShowDeviationChart()
{
    if (!LoadForReport(CurrentPartyId()))
        return;
    // Results are evaluated from the freshly loaded process before the chart reads them.
    EvaluateForCharts(Process, Results);
    Hooks.ShowDeviationChart(Process, Results, window());
}

void TProcessListWindow::ShowHistory()
{
    if (Parties.RowCount() == 0)
        return;
    THistoryWindow window(Database, CurrentPartyId(), CurrentProcessName(), this->window());
    window.exec();
}

void TProcessListWindow::ShowIssuedProtocols()
{
    if (Parties.RowCount() == 0)
        return;
    TIssuedProtocolsWindow window(Database, CurrentPartyId(), CurrentProcessName(), this->window());
    window.exec();
}

void TProcessListWindow::PreviewSelected()
{
    // The template is chosen before loading, so cancelling leaves Process as it was.
    const QString file = ChooseTemplateForSelected();
    if (!file.isEmpty() && LoadForReport(CurrentPartyId()))
        Hooks.PreviewReport(Process, Results, file, Database, window());
}

void TProcessListWindow::DesignSelected()
{
    const QString file = ChooseTemplateForSelected();
    if (!file.isEmpty() && LoadForReport(CurrentPartyId()))
        Hooks.DesignReport(Process, Results, file, window());
}

void TProcessListWindow::DesignNew()
{
    // Uses the process already in memory and an empty file name, so the designer starts without a
    // template.
    if (LoadForReport(Process.PartyId))
        Hooks.DesignReport(Process, Results, QString(), window());
}
