#pragma once
// The main window: owns the session of the run (database, link, program settings,
// diagnostic log), the working process, the result records and the process-list filter;
// carries the menu, the tool bar, the status bar and the process list; runs the start-up
// checks when it is first shown.

#include "db/party_filter.h"
#include "evaluation/channel_data.h"
#include "model/calibrator.h"
#include "session/session.h"

#include <QMainWindow>
#include <array>
#include <memory>
#include <vector>

class TElidedLabel;
class QAction;
class QLabel;
class QToolBar;
class TChangeNotices;
class TDatabase;
class TProcessListWindow;
struct TDirectorySpec;
class TWorkflowHooks;

// The status bar panels.
enum TStatusPanel : int { DatabasePanel = 0, PortPanel = 1, DevicePanel = 2 };

class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    // `hooks` replaces the windows opened from the list (nullptr: the program's own).
    explicit TMainForm(TWorkflowHooks* hooks = nullptr, QWidget* parent = nullptr);
    ~TMainForm() override;

    TSession& Session() { return RunSession; }
    TCalibrator& Calibrator() { return *Process; }
    TChannelDataStore& Results() { return *ResultStore; }
    TPartyFilter& Filter() { return PartyFilter; }
    TProcessListWindow& ProcessList() { return *ListWindow; }

    // The template dialog: its name filter (from string 45) and its start folder.
    QString TemplateNameFilter() const { return TemplateFilter; }
    QString TemplateStartFolder() const { return TemplateFolder; }

    // The start-up checks (`FormShow`): settings, device type, database and process list,
    // serial port, search lists. Runs once, when the window is first shown.
    void FormShow();
    bool StartupDone() const { return StartupRan; }

    // Panel 0 gets three blanks before the text, panel 1 one blank; every update rewrites
    // panel 2 from the device type.
    void SetStatusText(const QString& text, int panel, bool repaint = false);
    QString StatusText(int panel) const;

    // Menu commands.
    void ChangeDevice();        // "&Сменить прибор"
    void ChooseDatabase();      // "&База данных"
    void PortSettings();        // "&Порт измерителя"
    void OpenManual();          // "Справка"
    void ShowAbout();           // "&О программе"
    static QString AboutText();

    QAction* Action(const QString& text) const;
    QToolBar* ToolBar() const { return Tools; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateActions();
    void CheckDatabase();
    // Actions that need the database are enabled only with one; without it the status bar
    // says so and why.
    void ShowDatabaseState();
    void CheckPort();
    // The port panel as the port stands now: its name, "(не найден)" while the system does
    // not list it, or that none is chosen. Asks nothing.
    void ShowPortState();
    void ShowPortDialog();
    // Shows the directory `spec` makes; one kept per device type (`perDevice`) needs a
    // device type chosen.
    void OpenDirectory(TDirectorySpec (*spec)(TDatabase&, const TCalibrator&, TChangeNotices*), bool perDevice);

    // First made, last gone: everything below may use it until its own end.
    TSession RunSession;
    TDatabase& Database;
    TWorkflowHooks& Hooks;
    std::unique_ptr<TCalibrator> Process;
    std::unique_ptr<TChannelDataStore> ResultStore;
    TPartyFilter PartyFilter;
    QString TemplateFilter;
    QString TemplateFolder;
    TProcessListWindow* ListWindow = nullptr;
    QToolBar* Tools = nullptr;
    std::array<TElidedLabel*, 3> StatusPanels{};
    std::vector<QAction*> DatabaseActions;
    bool StartupRan = false;
};

// Writes the session's diagnostic log to Log.txt when the link's diagnostics switch is on.
void WriteDiagnosticLogAtClose(const TSession& session, const QString& path);
