/*
 * Runs the setup wizard: a step tree on the left, a stack of eight pages on the right, and Exit,
 * Back, Next and Report buttons above a status line. Each tree item stores its stage and step in
 * two item data roles, and PageOf maps the step to a page. Moving through SelectEntry first asks
 * the old page to Leave and then asks the new page to Enter with the item's stage. A refused leave
 * can keep the operator on the step, and an entered page can send them back one step with a reason
 * that stays on the status line. The form forwards record change notices to every page's Refresh.
 */
#include "gui/wizard/config_form.h"

#include "gui/wizard/pages/additional_parameters_page.h"
#include "gui/wizard/pages/channels_page.h"
#include "gui/wizard/pages/points_page.h"
#include "gui/wizard/pages/process_parameters_page.h"
#include "gui/wizard/pages/process_status_page.h"
#include "gui/wizard/pages/references_page.h"
#include "gui/wizard/pages/results_page.h"
#include "gui/wizard/pages/switcher_page.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/messages.h"
#include "model/string_ids.h"
#include "model/string_table.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Item data roles holding each tree entry's stage and step; StageOf and StepOf read them back.
constexpr int kStageRole = Qt::UserRole;
constexpr int kStepRole = Qt::UserRole + 1;
// The Condition value IsCompleted tests for; it decides the Report button's visibility and
// enabling.
constexpr uint8_t kCompleted = 2;

} // namespace

TConfigForm::TConfigForm(TCalibrator& process, TDatabase& database, TDiagnosticLog& log, QWidget* parent,
                         TWizardOpening opening)
    : QDialog(parent)
    , Process(process)
    , Database(database)
    , Log(log)
    , Rules(process, opening)
{
    setWindowTitle(QStringLiteral("Конфигурация"));
    // An ordinary process has the single stage 6.
    if (!IsMultiFunction())
        Process.General.Stage = kOrdinaryStage;
    // Runs after the stage is set and before Open, because the tree reads the process kind and
    // stage flags and Open enters the Current entry that BuildStepTree sets.
    BuildWindow();
    BuildStepTree();
    // Every change announced on Notices reaches ApplyChange, which hands it to all pages.
    connect(&Notices, &TChangeNotices::Changed, this, &TConfigForm::ApplyChange);
    Open();
}

TConfigForm::~TConfigForm() = default;

bool TConfigForm::IsMultiFunction() const
{
    return Process.General.ProcessKind == Codes::MultiFunction;
}

bool TConfigForm::IsArchiveProcess() const
{
    return Process.ArchiveSource != 0;
}

bool TConfigForm::IsCompleted() const
{
    return Process.Condition == kCompleted;
}

TAdditionalParameterEntry& TConfigForm::ParameterEntry()
{
    // The three accessors delegate to the results page, so they need BuildWindow to have run.
    return ResultsStepPage->ParameterEntry();
}

void TConfigForm::SetParameterEntry(TAdditionalParameterEntry* entry)
{
    ResultsStepPage->SetParameterEntry(entry);
}

const TResultTree& TConfigForm::Results() const
{
    return ResultsStepPage->Results();
}

// ---------------------------------------------------------------------------
// window

void TConfigForm::BuildWindow()
{
    StepTree = new QTreeWidget(this);
    StepTree->setHeaderHidden(true);
    StepTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StepTree->setItemsExpandable(false);
    StepTree->setRootIsDecorated(false);
    Stack = new QStackedWidget(this);
    // The pages, in the order of TPage; each fills its lists as the wizard opens.
    ProcessParametersPage = new TProcessParametersPage(Context, this);
    ReferencesPage = new TReferencesPage(Context, this);
    PointsPage = new TPointsPage(Context, this);
    // The channels page is built with a reference to the points page, and the results page with
    // one to the additional parameters page, so those are created first.
    ChannelsPage = new TChannelsPage(Context, *PointsPage, this);
    SwitcherStepPage = new TSwitcherPage(Context, this);
    AdditionalParametersPage = new TAdditionalParametersPage(Context, this);
    ProcessStatusPage = new TProcessStatusPage(Context, this);
    ResultsStepPage = new TResultsPage(Context, *AdditionalParametersPage, this);
    // Pages are shown with setCurrentWidget in EnterEntry, so their index order in the stack does
    // not affect navigation.
    for (QWidget* page : std::initializer_list<QWidget*>{ProcessParametersPage, ReferencesPage, ChannelsPage, PointsPage,
                                                         SwitcherStepPage, AdditionalParametersPage, ProcessStatusPage,
                                                         ResultsStepPage})
        Stack->addWidget(page);

    // A page taller than the screen leaves (a desktop scaled to 150 %) scrolls instead of
    // pushing the wizard's buttons off the screen.
    auto* pageScroll = new QScrollArea(this);
    pageScroll->setWidget(Stack);
    // The stack follows the viewport's size and scrolls only when its minimum size is larger than
    // the viewport.
    pageScroll->setWidgetResizable(true);
    pageScroll->setFrameShape(QFrame::NoFrame);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(StepTree);
    splitter->addWidget(pageScroll);
    // Only the page side takes extra width when the window widens.
    splitter->setStretchFactor(1, 1);

    Exit = NewPageButton(QStringLiteral("Выход"), this);
    BackStep = NewPageButton(QStringLiteral("<- Назад"), this);
    BackStep->setToolTip(QStringLiteral("Предыдущий шаг конфигурации"));
    NextStep = NewPageButton(QStringLiteral("Далее ->"), this);
    NextStep->setToolTip(QStringLiteral("Следующий шаг конфигурации"));
    Report = NewPageButton(QStringLiteral("Отчет"), this);
    Status = new QLabel(this);
    connect(Exit, &QPushButton::clicked, this, &TConfigForm::ExitClicked);
    connect(BackStep, &QPushButton::clicked, this, &TConfigForm::Back);
    connect(NextStep, &QPushButton::clicked, this, &TConfigForm::Next);
    connect(Report, &QPushButton::clicked, this, &TConfigForm::ReportClicked);
    connect(StepTree, &QTreeWidget::currentItemChanged, this, &TConfigForm::TreeEntryChanged);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Exit);
    buttons->addStretch();
    buttons->addWidget(BackStep);
    buttons->addWidget(NextStep);
    buttons->addWidget(Report);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);
    layout->addWidget(Status);
    resize(900, 560);
}

void TConfigForm::BuildStepTree()
{
    // Suppressed keeps TreeEntryChanged from reacting to the clearing and re-selection that the
    // rebuild causes.
    Suppressed = true;
    StepTree->clear();
    auto* root = new QTreeWidgetItem(StepTree, {StringText(StringId::kLabelProcessSteps)});
    // The root carries stage 0 and StepRoot, so PageOf shows the process parameters page for it.
    root->setData(0, kStageRole, 0);
    root->setData(0, kStepRole, int(StepRoot));
    auto addSteps = [](QTreeWidgetItem* parent, int stage, const std::vector<int>& steps) {
        for (int step : steps) {
            // A step's label id is kLabelFirstStep plus the step number, so step numbers and label
            // ids must stay in the same order.
            auto* entry = new QTreeWidgetItem(parent, {StringText(StringId::kLabelFirstStep + step)});
            entry->setData(0, kStageRole, stage);
            entry->setData(0, kStepRole, step);
        }
    };
    const std::vector<int> allSteps{0, 1, 2, 3, 4, 5, 6};
    if (IsMultiFunction()) {
        // One top-level entry per stage 1-5 whose flag at stage-1 is set; for example, flags
        // {1,0,1,0,0} give entries for stages 1 and 3, each with all seven steps.
        for (int stage = 1; stage <= 5; ++stage) {
            if (!Process.General.StageFlags[size_t(stage - 1)])
                continue;
            auto* entry = new QTreeWidgetItem(StepTree, {StringText(StringId::kLabelStage) + QStringLiteral(" '")
                                                         + StringText(Codes::SignalBase1 + stage) + QLatin1Char('\'')});
            entry->setData(0, kStageRole, stage);
            // A stage heading opens the references page of that stage.
            entry->setData(0, kStepRole, int(StepReferences));
            addSteps(entry, stage, allSteps);
        }
    } else if (!IsArchiveProcess()) {
        // An ordinary process lists all seven steps under the root; an archive one lists only
        // additional parameters and results when ArchiveKind is 0, otherwise only results.
        addSteps(root, kOrdinaryStage, allSteps);
    } else if (Process.General.ArchiveKind == 0) {
        addSteps(root, kOrdinaryStage, {StepAdditional, StepResults});
    } else {
        addSteps(root, kOrdinaryStage, {StepResults});
    }
    StepTree->expandAll();
    // Current is set directly and not through SelectEntry, so no page's Leave or Enter runs during
    // the build.
    StepTree->setCurrentItem(root);
    Current = root;
    Suppressed = false;
}

int TConfigForm::StageOf(const QTreeWidgetItem* entry)
{
    // A null entry counts as stage 0, and in StepOf as StepRoot.
    return entry ? entry->data(0, kStageRole).toInt() : 0;
}

int TConfigForm::StepOf(const QTreeWidgetItem* entry)
{
    return entry ? entry->data(0, kStepRole).toInt() : int(StepRoot);
}

void TConfigForm::Open()
{
    // The proposal is computed before the first page is entered.
    Proposal = Rules.Propose(Database);
    EnterEntry(Current);
    // Report starts visible only for a completed process; entering the results page makes it
    // visible later.
    Report->setVisible(IsCompleted());
    UpdateNavigation();
}

void TConfigForm::ApplyChange(const TRecordChange& change)
{
    for (TWizardPage* page : std::initializer_list<TWizardPage*>{ProcessParametersPage, ReferencesPage, ChannelsPage,
                                                                 PointsPage, SwitcherStepPage, AdditionalParametersPage,
                                                                 ProcessStatusPage, ResultsStepPage})
        page->Refresh(change);
}

// ---------------------------------------------------------------------------
// navigation

void TConfigForm::UpdateNavigation()
{
    // Back and Next follow the expanded tree's visual order, so Next on a stage's last step moves
    // to the next stage heading. Report is enabled on the last entry or for a completed process.
    QTreeWidgetItem* below = StepTree->itemBelow(Current);
    BackStep->setEnabled(StepTree->itemAbove(Current) != nullptr);
    NextStep->setEnabled(below != nullptr);
    Report->setEnabled(IsCompleted() || below == nullptr);
}

void TConfigForm::Next()
{
    // SelectEntry may refuse; the buttons are updated either way.
    if (QTreeWidgetItem* next = StepTree->itemBelow(Current))
        SelectEntry(next);
    UpdateNavigation();
}

void TConfigForm::Back()
{
    if (QTreeWidgetItem* previous = StepTree->itemAbove(Current))
        SelectEntry(previous);
    UpdateNavigation();
}

void TConfigForm::TreeEntryChanged(QTreeWidgetItem* current, QTreeWidgetItem*)
{
    // Moves the form makes itself run with Suppressed set and are ignored here, as is re-marking
    // the entry already shown.
    if (Suppressed || !current || current == Current)
        return;
    // The tree is still inside the click (or key) that moved it and selects the clicked
    // entry once this returns; the leaving and entering rules run after that, so that
    // their question boxes and editors, a refusal, or a results page that sends the
    // operator back one step leave the tree marking the entry whose page is shown.
    QTimer::singleShot(0, this, [this, current] {
        // Checked again inside the deferred call, since Current may have changed before it runs.
        if (current != Current)
            SelectEntry(current);
        // Puts the tree's marking back on Current, whichever entry the leave and enter ended on.
        ShowCurrentEntry();
    });
}

void TConfigForm::ShowCurrentEntry()
{
    Suppressed = true;
    StepTree->setCurrentItem(Current);
    Suppressed = false;
}

bool TConfigForm::SelectEntry(QTreeWidgetItem* entry)
{
    if (!entry || entry == Current)
        return false;
    // On a refused leave the tree goes back to marking the page still shown, and Current stays
    // unchanged.
    if (!LeaveEntry(Current)) {
        ShowCurrentEntry();
        return false;
    }
    // The status line tells what is wrong now: a step left behind has nothing to say.
    SetStatus(QString());
    Suppressed = true;
    StepTree->setCurrentItem(entry);
    Suppressed = false;
    // Current is set before EnterEntry, so a Back below starts from the entered step.
    Current = entry;
    const bool goBack = EnterEntry(entry);
    UpdateNavigation();
    if (goBack) {
        // A step that sends the operator back says why; that reason stays on the step shown.
        const QString why = Status->text();
        // Back goes through SelectEntry, which clears the status line, so the reason is saved
        // first and written back after.
        Back();
        // Set directly and not through SetStatus, because the saved text already carries its
        // leading spaces.
        Status->setText(why);
    }
    return true;
}

TWizardPage& TConfigForm::PageOf(const QTreeWidgetItem* entry) const
{
    // StepRoot and any step not listed show the process parameters page.
    switch (StepOf(entry)) {
    case StepReferences: return *ReferencesPage;
    case StepChannels: return *ChannelsPage;
    case StepPoints: return *PointsPage;
    case StepSwitcher: return *SwitcherStepPage;
    case StepAdditional: return *AdditionalParametersPage;
    case StepStatus: return *ProcessStatusPage;
    case StepResults: return *ResultsStepPage;
    default: return *ProcessParametersPage;
    }
}

bool TConfigForm::EnterEntry(QTreeWidgetItem* entry)
{
    TWizardPage& page = PageOf(entry);
    Stack->setCurrentWidget(&page);
    if (&page == ResultsStepPage)
        Report->setVisible(true);
    // The page is made current before Enter runs, so it is visible when it decides whether to send
    // the operator back.
    const TPageEntry entered = page.Enter(StageOf(entry));
    if (!entered.SendsBack)
        return false;
    if (!entered.Why.isEmpty())
        SetStatus(entered.Why);
    // The focus hint always goes to the additional parameters page, whichever page sent the
    // operator back.
    AdditionalParametersPage->FocusOnEntry(entered.Focus);
    return true;
}

bool TConfigForm::LeaveEntry(QTreeWidgetItem* entry)
{
    const TPageLeave left = PageOf(entry).Leave();
    // A page that passes is left at once; otherwise the operator answers the page's question.
    return left.Passed || MovesOnAfter(left);
}

bool TConfigForm::MovesOnAfter(const TPageLeave& refusal)
{
    // Any answer but Yes lets the operator move on despite the problem; Yes keeps them on the step
    // with the page's status and focused field.
    if (AskQuestion(refusal.Question, TMessageButtons::YesNo) != TMessageAnswer::Yes)
        return true;
    SetStatus(refusal.Status);
    if (refusal.Field)
        refusal.Field->setFocus();
    return false;
}

QString TConfigForm::StatusText() const
{
    return Status->text();
}

void TConfigForm::SetStatus(const QString& text)
{
    // Non-empty text gets three leading spaces; an empty text clears the line.
    Status->setText(text.isEmpty() ? QString() : QStringLiteral("   ") + text);
}

void TConfigForm::Finish(TConfigOutcome outcome)
{
    // The outcome becomes the dialog's result code, which RunConfigForm compares.
    done(outcome);
}

bool RunConfigForm(TCalibrator& process, TDatabase& database, TDiagnosticLog& log, TWizardOpening opening, QWidget* parent)
{
    TConfigForm form(process, database, log, parent, opening);
    // True only when the form ends with ConfigSavedForReport; any other result gives false.
    return form.exec() == ConfigSavedForReport;
}
