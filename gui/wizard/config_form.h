#pragma once
// "Конфигурация", the setup wizard: the operator walks a stored process through its steps
// (process parameters, reference instruments, channels, points, channel switcher,
// additional parameters, process status, results), each checked when it is left, and
// ends by saving the whole process, discarding a new one, or saving and asking for the
// protocol. The wizard holds no data of its own: every value lives in the process object
// or in the stores.

#include "db/browse_query.h"
#include "evaluation/result_tree.h"
#include "gui/wizard/parameter_entry_form.h"
#include "process/record_actions.h"
#include "process/wizard_rules.h"

#include <QDialog>
#include <array>

class QCheckBox;
class TDiagnosticLog;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QTreeWidget;
class TDeviationPanel;
class QTreeWidgetItem;
class TCalibrator;
class TDatabase;
class TNumericEdit;
class TRecordGrid;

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

    // ---- record buttons
    void AddEtr();
    void EditEtr();
    void DeleteEtr();
    void AddEtc();
    void EditEtc();
    void DeleteEtc();
    void AddChannel();
    void CopyChannel();
    void EditChannel();
    void DeleteChannel();
    void AddGenChannel();
    void EditGenChannel();
    void DeleteGenChannel();
    void AddPoint();
    void EditPoint();
    void DeletePoint();
    void EditManagers();
    void EditDevices();

    // The reference choice of the points page changed.
    void ReferenceChosen();
    // The additional-parameter entry the results page opens.
    TAdditionalParameterEntry& ParameterEntry() { return *Entry; }
    void SetParameterEntry(TAdditionalParameterEntry* entry) { Entry = entry ? entry : &OwnEntry; }
    const TResultTree& Results() const { return Tree; }
    // The wizard's rules over the process (what each page checks and proposes).
    TWizardRules& WizardRules() { return Rules; }
    QString StatusText() const;

    struct TFields {
        QTreeWidget* Steps;
        QStackedWidget* Pages;
        QPushButton* ExitButton;
        QPushButton* BackButton;
        QPushButton* NextButton;
        QPushButton* ReportButton;
        QLabel* Status;
        // process parameters
        QComboBox* Manager;
        QPushButton* ManagerEdit;
        QComboBox* Device;
        QPushButton* DeviceEdit;
        TNumericEdit* AirTemperature;
        TNumericEdit* Humidity;
        TNumericEdit* Pressure;
        QLabel* ConditionsProposed;     // the conditions shown are the previous process's
        QDateEdit* Date;
        QGroupBox* SampleGroup;
        QLineEdit* SampleCount;
        QLabel* ProtocolNumber;
        QLineEdit* Owner;
        QLineEdit* Procedure;
        // reference instruments
        TRecordGrid* Etrs;
        QPushButton* EtrAdd;
        QPushButton* EtrEdit;
        QPushButton* EtrDelete;
        TRecordGrid* Etcs;
        QPushButton* EtcAdd;
        QPushButton* EtcEdit;
        QPushButton* EtcDelete;
        // channels
        TRecordGrid* Channels;
        QTableWidget* Parameters;
        QPushButton* ChannelAdd;
        QPushButton* ChannelCopy;
        QPushButton* ChannelEdit;
        QPushButton* ChannelDelete;
        TRecordGrid* GenChannels;
        QComboBox* GenChannelChoice;
        QPushButton* GenAdd;
        QPushButton* GenEdit;
        QPushButton* GenDelete;
        // points
        QComboBox* Reference;
        QComboBox* Units;
        TRecordGrid* Points;
        QPushButton* PointAdd;
        QPushButton* PointEdit;
        QPushButton* PointDelete;
        // channel switcher
        QComboBox* Switcher;
        // additional parameters
        QCheckBox* ChangeAdditional;
        QGroupBox* UncertaintyGroup;
        QLabel* NothingToEnter;   // says why the step is empty when the budget does not apply
        std::array<TNumericEdit*, 5> Uncertainty;
        QLabel* UncertaintyProposed;    // the inputs shown are the previous process's
        // process status
        QPushButton* Work;
        // results
        QTreeWidget* ResultView;
        TDeviationPanel* Deviation;     // charts and characteristics beside the tree
        QPushButton* MonteCarlo;        // "Проверка методом Монте-Карло"
    } Ui;

    // Pages of the stack.
    enum TPage : int { ProcessPage = 0, ReferencePage, ChannelPage, PointPage, SwitcherPage, AdditionalPage, StatusPage, ResultPage };

private:
    void BuildWindow();
    QWidget* BuildProcessPage();
    QWidget* BuildReferencePage();
    QWidget* BuildChannelPage();
    QWidget* BuildPointPage();
    QWidget* BuildSwitcherPage();
    QWidget* BuildAdditionalPage();
    QWidget* BuildStatusPage();
    QWidget* BuildResultPage();
    void BuildStepTree();
    void Open();

    void TreeEntryChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    // The tree marks the entry whose page is shown.
    void ShowCurrentEntry();
    void UpdateNavigation();
    // Entering rules; true when the entry asks to go back one step (a results page whose
    // inputs were not given).
    bool EnterEntry(QTreeWidgetItem* entry);
    void EnterRoot();
    void EnterChannels(int stage);
    void EnterPoints();
    void EnterAdditional();
    bool EnterResults();
    void BuildResults();
    void MonteCarloClicked();
    void ShowResultTree();

    // Leaving rules (checks, taking over, rebuilding); false refuses the change.
    bool LeaveEntry(QTreeWidgetItem* entry);
    bool LeaveRoot();
    bool LeaveChannels();
    bool LeavePoints();
    bool LeaveAdditional();
    enum class TCheck { Passed, Refused, Skipped };
    // A failed check: asks whether to correct it. Yes refuses the change with the status
    // text and the focus on the field; No lets the change go ahead without taking over
    // the rest of the page.
    TCheck FailedCheck(int questionId, int statusId, QWidget* field);
    TCheck FailedCheck(const QString& question, const QString& status, QWidget* field);
    TCheck FailedCheck(const TLeaveCheck& check);
    QWidget* FieldWidget(TWizardField field) const;
    void SetStatus(const QString& text);

    // The wizard's choice lists filled as on opening.
    void FillChoiceLists();
    void FillManagers();
    void FillDevices();
    void FillGenChannelChoice();
    void FillReferenceChoice();
    void FillUnits();
    void ApplyReferenceChoice();
    void ShowChannelParameters();
    // The reference thermometers, thermocouples and generation channels read afresh.
    void RefreshReferenceLists();
    // A record action stored a change: the list it shows is read afresh with the changed
    // row selected, and the choice lists that name such records follow.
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
    // The lists the pages show, with their cursors; the stores read them.
    TBrowseQuery EtrList, EtcList, ChannelList, ChannelParamList, GenChannelList, PointList;
    TWizardRules Rules;
    TProposal Proposal;                     // what the previous process suggests
    TWizardField PendingFocus = TWizardField::None;
    TParameterEntryDialogs OwnEntry;
    TAdditionalParameterEntry* Entry;
    TResultTree Tree;
    QTreeWidgetItem* Current = nullptr;
    bool Suppressed = true;     // step handling off while the window is built or reverted
};

// What the main window's hook opens: the wizard on the process. True when the operator
// asked for the protocol.
bool RunConfigForm(TCalibrator& process, TDatabase& database, TDiagnosticLog& log, TWizardOpening opening, QWidget* parent);
