/*
 * Shows the stored processes of the chosen device in a grid, with action buttons and a folding
 * search panel beside it, and starts work on them. The grid reads a proxy model over the
 * database's party list; the list's cursor and the grid's selection follow each other through two
 * guarded connections. Each action works on the shared Process, then calls Refresh, which queries
 * again with Filter and the device type and puts the cursor on a given party id. New and continued
 * processes both pass Hooks.ChooseProcessType before OpenSetupWizard, which can end in a report
 * preview.
 */
#include "ui/process_list_window.h"

#include "app/paths.h"
#include "archive/archive_import.h"
#include "db/data_module.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/messages.h"
#include "model/string_table.h"
#include "reports/report_preparation.h"
#include "setup/confirm_deletion.h"
#include "ui/animate_group_box.h"
#include "ui/process_grid.h"
#include "ui/search_panel.h"
#include "ui/workflow_hooks.h"

#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace ShellTexts {
QString NoDeviceChosen()
{
    return QStringLiteral("Прибор не выбран!\nМеню->Сменить прибор");
}
QString NoProcessLoaded()
{
    return QStringLiteral("Процесс не выбран или БД не отвечает!\nУбедитесь в подключении БД,твыберите один из "
                          "сохраненных процессов\nи попробуйте снова.");
}
} // namespace ShellTexts

namespace {
const QString kSearchExpanded = QStringLiteral("Поиск [-]");
const QString kSearchCollapsed = QStringLiteral("Поиск [+]");
constexpr int kSearchHeight = 266;
const QString kStoreFailed = QStringLiteral("Ошибка записи процесса в БД");
} // namespace

TProcessListWindow::TProcessListWindow(TCalibrator& process, TChannelDataStore& results, TDataModuleForm& database,
                                       TPartyFilter& filter, TWorkflowHooks& hooks, QWidget* parent)
    : QWidget(parent)
    , Process(process)
    , Results(results)
    , Database(database)
    , Filter(filter)
    , Hooks(hooks)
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
    // The grid shows this proxy over the database's party list, so its row numbers are taken as
    // the list's row numbers in SyncGridToCursor and in the selection handler below.
    Model->setSourceModel(Database.PartyList().Model());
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
    connect(ReadArchive, &QPushButton::clicked, this, &TProcessListWindow::ImportArchive);
    connect(NewButton, &QPushButton::clicked, this, &TProcessListWindow::NewProcess);
    connect(Continue, &QPushButton::clicked, this, &TProcessListWindow::ContinueProcess);
    connect(Delete, &QPushButton::clicked, this, &TProcessListWindow::DeleteProcess);

    SearchBox->setToolTip(QStringLiteral("Свернуть/развернуть панель поиска"));
    auto* searchLayout = new QVBoxLayout(SearchBox);
    searchLayout->addWidget(SearchFields);
    // The panel starts unfolded, matching the expanded caption given to SearchBox, and keeps a
    // fixed height.
    SearchBox->setFixedHeight(kSearchHeight);
    SearchBox->installEventFilter(this);
    Animator = new TAnimateGroupBox(SearchBox, SearchFields, kSearchExpanded, kSearchCollapsed, this);
    connect(SearchFields, &TSearchPanel::SearchRequested, this, &TProcessListWindow::RunSearch);

    auto* right = new QVBoxLayout;
    right->addWidget(ActionBox);
    right->addWidget(SearchBox);
    right->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(ListBox, 1);
    layout->addLayout(right);

    // The grid's selection and the list's cursor follow each other.
    connect(GridView->horizontalHeader(), &QHeaderView::sectionClicked, this, &TProcessListWindow::TitleClicked);
    // Paired with the selection handler below: each side acts only when the other's row differs,
    // so a change made by one does not come back as a second change.
    connect(&Database.PartyList(), &TBrowseQuery::CurrentRowChanged, this, &TProcessListWindow::SyncGridToCursor);
    connect(GridView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid() && current.row() != Database.PartyList().CurrentRow())
                    Database.PartyList().SetCurrentRow(current.row());
            });
}

TProcessListWindow::~TProcessListWindow() = default;

void TProcessListWindow::SyncGridToCursor(int row)
{
    // A negative row means the list has no current record, so nothing stays selected.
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
        // When the fields are hidden, any click on the box counts as a caption click; when they
        // are shown, only a click above their top edge does.
        const bool onCaption = !SearchFields->isVisible() || mouse->position().y() < SearchFields->geometry().top();
        if (mouse->button() == Qt::LeftButton && onCaption) {
            ToggleSearchGroup();
            // The release is consumed so that the group box does not handle it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TProcessListWindow::ToggleSearchGroup()
{
    Animator->Toggle();
}

void TProcessListWindow::Refresh(int partyId)
{
    // The filter and the device type decide which parties are listed; LocateParty then moves the
    // cursor and the grid follows it.
    Database.ListPartiesFiltered(Filter, Process.DeviceType);
    Database.LocateParty(partyId);
    SyncGridToCursor(Database.PartyList().CurrentRow());
}

int TProcessListWindow::StartPartyId()
{
    // A process already in memory is preferred; otherwise the database is asked for the last party
    // of this process.
    return Process.PartyId != 0 ? Process.PartyId : Database.LastPartyId(Process);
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
    if (!Hooks.BrowseArchive(Process, this))
        return;
    // Runs only when browsing the archive succeeded, and then goes on through the same path as a
    // new process.
    ProposeArchiveProcessType(Process);
    NewProcess();
}

void TProcessListWindow::NewProcess()
{
    if (!Hooks.ChooseProcessType(Process, this))
        return;
    const bool stored = StoreNewProcess(Database, Process);
    // Refreshed even when storing failed, so the list shows what the database holds before the
    // error is shown.
    Refresh(Process.PartyId);
    if (!stored) {
        ShowError(kStoreFailed);
        return;
    }
    // The wizard opens only for a process that was stored.
    OpenSetupWizard();
}

void TProcessListWindow::ContinueProcess()
{
    if (!RequireDevice())
        return;
    const int partyId = Database.CurrentPartyId();
    // An id of 0 means no record is current; a failed load leaves the operator with the same
    // message.
    if (partyId == 0 || !Database.LoadWholeProcess(Process, partyId)) {
        ShowInformation(ShellTexts::NoProcessLoaded());
        return;
    }
    Process.PartyId = partyId;
    // A process that came from an archive is marked as having its archive opened.
    if (Process.ArchiveSource)
        Process.ArchiveOpened = 1;
    if (!Hooks.ChooseProcessType(Process, this))
        return;
    OpenSetupWizard();
}

void TProcessListWindow::OpenSetupWizard()
{
    // WizardStarting and WizardFinished are emitted on every path, also when no report follows.
    Q_EMIT WizardStarting();
    const bool reportRequested = Hooks.RunSetupWizard(Process, Database, window());
    if (reportRequested) {
        const QString file = ChooseTemplate();
        // A report is previewed only when the wizard asked for it, a template was chosen, and the
        // process loaded again for the report.
        if (!file.isEmpty() && LoadForReport(Process.PartyId))
            Hooks.PreviewReport(Process, Results, file, window());
    }
    Q_EMIT WizardFinished();
    // The list is read again because the wizard may have changed the stored process.
    Refresh(Process.PartyId);
}

void TProcessListWindow::DeleteProcess()
{
    if (Database.PartyList().RowCount() == 0)
        return;
    if (!ConfirmDeletion())
        return;

    const int partyId = Database.CurrentPartyId();
    // The stored process is read on its own, so that the process in memory stays as it is.
    TCalibrator stored;
    stored.PartyId = partyId;
    // The ETR record is deleted first, and only for an archive process with ArchiveKind 0 and a
    // nonzero EtrId; if any step fails, the steps after it are skipped, so the process record
    // stays.
    bool deleted = Database.LoadParty(stored, partyId) && Database.LoadGeneralSettings(stored);
    if (deleted && stored.ArchiveSource && stored.General.ArchiveKind == 0 && stored.General.EtrId != 0)
        deleted = Database.DeleteEtr(stored.General.EtrId);
    if (deleted)
        deleted = Database.DeleteProcess(partyId);
    if (!deleted)
        ShowError(StringText(381));

    // The cursor moves to the closest existing lower id: deleting 7 when 6 is missing but 5 exists
    // gives Refresh(5); with no lower party the loop stops at 0.
    int nearest = partyId - 1;
    while (nearest > 0 && !Database.PartyExists(nearest))
        --nearest;
    Refresh(nearest);
}

void TProcessListWindow::RunSearch()
{
    ApplySearch(SearchFields->Input(), Filter);
    // Id 0 is passed, so no particular party is asked for after a search.
    Refresh(0);
}

void TProcessListWindow::TitleClicked(int section)
{
    const TOrderChange change = OrderAfterTitleClick(Model->ShownColumn(section), Filter.Order);
    // A click that leaves the order as it was changes neither the titles nor the query.
    if (!change.Changed)
        return;
    Filter.Order = change.Order;
    Model->SetTitle(TProcessColumn::Number, change.NumberTitle);
    Model->SetTitle(TProcessColumn::Date, change.DateTitle);
    // The current id is read before the query runs again, so the same process stays selected in
    // the new order.
    const int current = Database.CurrentPartyId();
    Refresh(current);
}

QString TProcessListWindow::ChooseTemplate()
{
    return Hooks.ChooseFile(TFileChoice::ReportTemplate, QtNameFilter(StringText(45)), Paths::TemplateFolder(), window());
}

bool TProcessListWindow::LoadForReport(int partyId)
{
    // On success the process's id is set to the loaded party, so later calls work on it.
    if (!LoadProcessForReport(Database, Process, partyId)) {
        ShowInformation(ShellTexts::NoProcessLoaded());
        return false;
    }
    Process.PartyId = partyId;
    return true;
}

void TProcessListWindow::PreviewSelected()
{
    const QString file = ChooseTemplate();
    if (!file.isEmpty() && LoadForReport(Database.CurrentPartyId()))
        Hooks.PreviewReport(Process, Results, file, window());
}

void TProcessListWindow::DesignSelected()
{
    const QString file = ChooseTemplate();
    if (!file.isEmpty() && LoadForReport(Database.CurrentPartyId()))
        Hooks.DesignReport(Process, Results, file, window());
}

void TProcessListWindow::DesignNew()
{
    // The designer opens with no template file, for the process already in memory.
    if (LoadForReport(Process.PartyId))
        Hooks.DesignReport(Process, Results, QString(), window());
}
