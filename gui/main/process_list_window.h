#pragma once
// The process list of the main window: the grid of the stored processes of the current
// device type, the actions on them and the collapsible search panel. Reading the
// calibrator's archive is the only way a new process enters the database.

#include "db/browse_query.h"
#include "model/channel.h"

#include <QDate>
#include <QStringList>
#include <QWidget>

enum class TWizardOpening;
class QGroupBox;
class QPushButton;
class TAnimateGroupBox;
class TCalibrator;
class TChangeNotices;
struct TRecordChange;
#include "evaluation/channel_data.h"
class TDatabase;
class TSession;
class TProcessGrid;
class TProcessListModel;
class TSearchPanel;
class TWorkflowHooks;
struct TStoreOutcome;
struct TPartyFilter;

class TProcessListWindow : public QWidget
{
    Q_OBJECT
public:
    // The list works on the session's database; the archive browser reads through its link,
    // and its diagnostic log receives the store failures.
    TProcessListWindow(TCalibrator& process, TChannelDataStore& results, TSession& session,
                       TPartyFilter& filter, TWorkflowHooks& hooks, QWidget* parent = nullptr);
    ~TProcessListWindow() override;

    // Re-reads the list with the filter and puts the cursor on `partyId`, or on the first
    // row when that process is not listed.
    void Refresh(TRowId partyId);
    // The process to show at start or after a device change: the one last opened, else the
    // newest of the device type.
    TRowId StartPartyId();

    // Without a database the actions on processes and the search are disabled, their hints
    // saying `reason`.
    void SetDatabaseAvailable(bool available, const QString& reason);
    // The actions on a chosen process are enabled only while one is chosen, their hints
    // saying why not otherwise.
    void UpdateActionStates();
    // The search dates start as the first and the last date of the listed processes (the
    // dates come from the calibrator, not from today); today when the list is empty.
    void ShowListedDateRange();
    // Widens the search dates, and an active date condition, to take in a process just stored.
    void KeepInSearchDates(const QDate& date);

    // The actions.
    void ImportArchive();       // "Читать архив"
    void NewProcess();          // "Новый процесс" (disabled: new processes come from the archive)
    // After a new process was stored or not: the list, the message, the wizard.
    void AfterNewProcessStored(const TStoreOutcome& stored);
    void ContinueProcess();     // "Продолжить процесс"
    void DeleteProcess();       // "Удалить процесс"
    void ShowDeviationChart();  // "График отклонений" of the chosen process
    void ShowHistory();         // "История изменений" of the chosen process
    void ShowIssuedProtocols(); // "Выданные протоколы" of the chosen process
    void ExportToRegistry();    // "Выгрузка во ФГИС «Аршин»…"
    void RunSearch();           // "Поиск"
    void TitleClicked(int section);
    void ToggleSearchGroup();

    // The report commands: a template for the process under the cursor, shown in the
    // preview or opened in the designer; a new template over the process last opened.
    void PreviewSelected();     // "&Выбрать шаблон"
    void DesignSelected();      // "&Изменить шаблон"
    void DesignNew();           // "С&оздать шаблон"

    // The stored processes the grid shows, with the cursor.
    TBrowseQuery& PartyList() { return Parties; }
    // Where the actions on whole processes announce what they stored; the list follows them.
    TChangeNotices& ProcessNotices() const { return *Notices; }
    // The process under the cursor; 0 when the list is empty.
    TRowId CurrentPartyId() const { return Parties.CurrentId(); }

    TProcessGrid* Grid() const { return GridView; }
    TProcessListModel* ListModel() const { return Model; }
    TSearchPanel* Search() const { return SearchFields; }
    QGroupBox* SearchGroup() const { return SearchBox; }
    TAnimateGroupBox* SearchAnimator() const { return Animator; }
    QPushButton* ReadArchiveButton() const { return ReadArchive; }
    QPushButton* NewProcessButton() const { return NewButton; }
    QPushButton* FromTemplateButton() const { return FromTemplate; }
    QPushButton* ContinueButton() const { return Continue; }
    QPushButton* DeleteButton() const { return Delete; }
    QPushButton* ChartButton() const { return Chart; }
    QPushButton* HistoryButton() const { return History; }
    QPushButton* IssuedButton() const { return Issued; }
    QPushButton* ArshinButton() const { return Arshin; }

Q_SIGNALS:
    // The main window is hidden while the setup wizard is open.
    void WizardStarting();
    void WizardFinished();
    // The archive dialog closed: the port may have been found since the program started.
    void ArchiveBrowsed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool RequireDevice();
    // "Процесс № 12 от 05.03.2026 (Поверка, ТС (ГОСТ 6651-2009))" for the row under the cursor.
    QString CurrentProcessName() const;
    // The setup wizard, then the report the operator asked for.
    void OpenSetupWizard(TWizardOpening opening);
    void SyncGridToCursor(int row);
    // A process the list's actions stored: a deleted one leaves the list without a new
    // reading; any other change is read afresh (the filter decides whether it stays listed).
    void ApplyChange(const TRecordChange& change);
    // Loads a process afresh for a report; tells the operator when that fails.
    bool LoadForReport(TRowId partyId);
    // The template dialog, opened on the shipped template made for the process (the
    // process in memory, or the one selected in the list); empty when cancelled.
    QString ChooseTemplate(const TCalibrator& process);
    QString ChooseTemplateForSelected();

    TCalibrator& Process;
    TChannelDataStore& Results;
    TSession& Session;
    TDatabase& Database;
    TPartyFilter& Filter;
    TWorkflowHooks& Hooks;
    TBrowseQuery Parties;
    TChangeNotices* Notices;
    TProcessListModel* Model;
    TProcessGrid* GridView;
    QGroupBox* ListBox;
    QGroupBox* ActionBox;
    QGroupBox* SearchBox;
    TSearchPanel* SearchFields;
    TAnimateGroupBox* Animator;
    QPushButton* ReadArchive;
    QPushButton* NewButton;
    QPushButton* FromTemplate;
    QPushButton* Continue;
    QPushButton* Delete;
    QStringList ActionHints;   // the hints of the buttons SetDatabaseAvailable disables
    QPushButton* Chart = nullptr;
    QPushButton* History = nullptr;
    QPushButton* Issued = nullptr;
    QPushButton* Arshin = nullptr;
    bool DatabaseAvailable = true;
    QString DatabaseReason;
};


// Texts the operator sees from more than one place.
namespace ShellTexts {
QString NoDeviceChosen();       // "Прибор не выбран!\nМеню->Сменить прибор"
QString NoProcessLoaded();      // the process cannot be loaded or none is chosen
QString NoProcessChosen();      // the hint of an action that needs a chosen process
} // namespace ShellTexts
