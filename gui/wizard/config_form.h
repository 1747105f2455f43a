#pragma once
// "Конфигурация", the setup wizard: the operator walks a stored process through its steps
// (process parameters, reference instruments, channels, points, channel switcher,
// additional parameters, process status, results), each checked when it is left, and
// ends by saving the whole process, discarding a new one, or saving and asking for the
// protocol. This is the frame: the step tree, the buttons and the status line; each step's
// page is a class of its own under gui/wizard/pages/ (TWizardPage). The wizard holds no data
// of its own: every value lives in the process object or in the stores.

#include "gui/wizard/pages/wizard_page.h"
#include "process/record_actions.h"
#include "process/wizard_rules.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TAdditionalParameterEntry;
class TAdditionalParametersPage;
class TCalibrator;
class TChannelsPage;
class TDatabase;
class TDiagnosticLog;
class TPointsPage;
class TProcessParametersPage;
class TProcessStatusPage;
class TReferencesPage;
class TResultsPage;
class TSwitcherPage;
struct TResultTree;

// How the wizard ended (the result of exec()).
enum TConfigOutcome : int { ConfigStillOpen = 0, ConfigSaved = 1, ConfigClosedWithoutSaving = 2, ConfigSavedForReport = 3 };

// Steps of the wizard; the root entry has none.
enum TConfigStep : int {
    StepRoot = -1,
    StepReferences = 0,
    StepChannels = 1,
    StepPoints = 2,
    StepSwitcher = 3,
    StepAdditional = 4,
    StepStatus = 5,
    StepResults = 6,
};
constexpr int kStepCount = 7;
constexpr int kOrdinaryStage = 6;

class TConfigForm : public QDialog
{
    Q_OBJECT
public:
    // A store that fails is written to the log file and to `log`.
    // `opening` says whether the wizard follows the action that stored the process new (then
    // leaving a record read from the archive without saving discards it) or continues a
    // stored process.
    TConfigForm(TCalibrator& process, TDatabase& database, TDiagnosticLog& log, QWidget* parent = nullptr,
                TWizardOpening opening = TWizardOpening::Continued);
    ~TConfigForm() override;

    // ---- navigation
    void Next();                    // "Далее ->"
    void Back();                    // "<- Назад"
    // Selects a tree entry as a click would: the leaving rules of the current entry may
    // refuse it. True when the entry changed.
    bool SelectEntry(QTreeWidgetItem* entry);
    QTreeWidgetItem* CurrentEntry() const { return Current; }
    static int StageOf(const QTreeWidgetItem* entry);
    static int StepOf(const QTreeWidgetItem* entry);
    // "Выход" and "Отчет".
    void ExitClicked();
    void ReportClicked();
    // Esc and the window's close button ask like "Выход".
    void reject() override;

    // The additional-parameter entry the results page opens.
    TAdditionalParameterEntry& ParameterEntry();
    void SetParameterEntry(TAdditionalParameterEntry* entry);
    const TResultTree& Results() const;
    // The wizard's rules over the process (what each page checks and proposes).
    TWizardRules& WizardRules() { return Rules; }
    QString StatusText() const;

    // Pages of the stack, in the order of the steps.
    enum TPage : int { ProcessPage = 0, ReferencePage, ChannelPage, PointPage, SwitcherPage, AdditionalPage, StatusPage, ResultPage };

    // ---- the frame's own widgets and its pages
    QTreeWidget* Steps() const { return StepTree; }
    QStackedWidget* PageStack() const { return Stack; }
    QPushButton* ExitButton() const { return Exit; }
    QPushButton* BackButton() const { return BackStep; }
    QPushButton* NextButton() const { return NextStep; }
    QPushButton* ReportButton() const { return Report; }
    TProcessParametersPage& ProcessParameters() const { return *ProcessParametersPage; }
    TReferencesPage& References() const { return *ReferencesPage; }
    TChannelsPage& Channels() const { return *ChannelsPage; }
    TPointsPage& Points() const { return *PointsPage; }
    TSwitcherPage& Switcher() const { return *SwitcherStepPage; }
    TAdditionalParametersPage& AdditionalParameters() const { return *AdditionalParametersPage; }
    TProcessStatusPage& ProcessStatus() const { return *ProcessStatusPage; }
    TResultsPage& ResultsPage() const { return *ResultsStepPage; }

private:
    void BuildWindow();
    void BuildStepTree();
    void Open();

    void TreeEntryChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    // The tree marks the entry whose page is shown.
    void ShowCurrentEntry();
    void UpdateNavigation();
    // The page an entry shows.
    TWizardPage& PageOf(const QTreeWidgetItem* entry) const;
    // Entering rules; true when the entry asks to go back one step (a results page whose
    // inputs were not given).
    bool EnterEntry(QTreeWidgetItem* entry);
    // Leaving rules (checks, taking over, rebuilding); false refuses the change.
    bool LeaveEntry(QTreeWidgetItem* entry);
    // A failed check: asks whether to correct it. Yes refuses the change with the status
    // text and the focus on the field; No lets the change go ahead without taking over
    // the rest of the page.
    bool MovesOnAfter(const TPageLeave& refusal);
    void SetStatus(const QString& text);

    // A record action stored a change: every page follows it.
    void ApplyChange(const TRecordChange& change);
    bool IsMultiFunction() const;
    bool IsArchiveProcess() const;
    bool IsCompleted() const;
    bool SaveProcess();
    void Finish(TConfigOutcome outcome);

    TCalibrator& Process;
    TDatabase& Database;
    TDiagnosticLog& Log;
    TChangeNotices Notices;     // what the record actions of this wizard and its directories stored
    TRecordActions Records{Database, &Notices};
    TWizardRules Rules;
    TProposal Proposal;                     // what the previous process suggests
    TWizardContext Context{Process, Database, Records, Notices, Rules, Proposal};

    QTreeWidget* StepTree = nullptr;
    QStackedWidget* Stack = nullptr;
    QPushButton* Exit = nullptr;
    QPushButton* BackStep = nullptr;
    QPushButton* NextStep = nullptr;
    QPushButton* Report = nullptr;
    QLabel* Status = nullptr;
    TProcessParametersPage* ProcessParametersPage = nullptr;
    TReferencesPage* ReferencesPage = nullptr;
    TChannelsPage* ChannelsPage = nullptr;
    TPointsPage* PointsPage = nullptr;
    TSwitcherPage* SwitcherStepPage = nullptr;
    TAdditionalParametersPage* AdditionalParametersPage = nullptr;
    TProcessStatusPage* ProcessStatusPage = nullptr;
    TResultsPage* ResultsStepPage = nullptr;
    QTreeWidgetItem* Current = nullptr;
    bool Suppressed = true;     // step handling off while the window is built or reverted
};

// What the main window's hook opens: the wizard on the process. True when the operator
// asked for the protocol.
bool RunConfigForm(TCalibrator& process, TDatabase& database, TDiagnosticLog& log, TWizardOpening opening, QWidget* parent);
