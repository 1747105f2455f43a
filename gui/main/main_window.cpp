#include "gui/main/main_window.h"

#include "gui/widgets/elided_label.h"

#include "db/database.h"
#include "gui/main/begin_form.h"
#include "gui/main/database_dialog.h"
#include "gui/main/instrument_types_dialog.h"
#include "gui/main/laboratory_dialog.h"
#include "gui/main/port_dialog.h"
#include "gui/main/process_list_window.h"
#include "gui/main/search_panel.h"
#include "gui/main/serial_ports.h"
#include "gui/main/settings.h"
#include "gui/main/workflow_hooks.h"
#include "gui/widgets/name_filter.h"
#include "gui/widgets/paths.h"
#include "gui/wizard/directory_forms.h"
#include "link/communicator.h"
#include "link/diagnostic_log.h"
#include "model/codes.h"
#include "model/device_profile.h"
#include "model/messages.h"
#include "model/settings_file.h"
#include "model/string_ids.h"
#include "model/string_table.h"
#include "process/process_actions.h"
#include "process/store_log.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

namespace {
const QString kNoDatabase = QStringLiteral("Файл БД не найден");
// Said beside it for as long as the program runs without a database.
const QString kNoDatabaseReason =
    QStringLiteral(" — чтение архива, процессы и отчеты недоступны. Выберите или создайте базу: Меню → База данных");
const QString kNoPort = QStringLiteral("Порт не выбран");
const QString kPortAbsent = QStringLiteral(" (не найден)");
constexpr std::array<int, 3> kPanelWidths = {500, 100, 50};
} // namespace

TMainForm::TMainForm(TWorkflowHooks* hooks, QWidget* parent)
    : QMainWindow(parent)
    , Database(RunSession.Database)
    , Hooks(hooks ? *hooks : DefaultWorkflowHooks())
    , Process(std::make_unique<TCalibrator>())
    , ResultStore(std::make_unique<TChannelDataStore>())
    , TemplateFilter(QtNameFilter(StringText(StringId::kTemplateFileFilter)))
    , TemplateFolder(Paths::TemplateFolder())
{
    setWindowTitle(StringText(StringId::kApplicationTitle));
    ListWindow = new TProcessListWindow(*Process, *ResultStore, RunSession, PartyFilter, Hooks, this);
    setCentralWidget(ListWindow);
    // The setup wizard and the protocol preview after it belong to the hidden main window.
    // Hidden, it no longer keeps the program alive: the first message box that closes
    // would count as the last window and end the program under the open wizard. The
    // program ends with the main window only.
    connect(ListWindow, &TProcessListWindow::WizardStarting, this, [this] {
        QGuiApplication::setQuitOnLastWindowClosed(false);
        hide();
    });
    connect(ListWindow, &TProcessListWindow::ArchiveBrowsed, this, &TMainForm::ShowPortState);
    connect(ListWindow, &TProcessListWindow::WizardFinished, this, [this] {
        show();
        QGuiApplication::setQuitOnLastWindowClosed(true);
    });

    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("MainStatusBar"));
    bar->setSizeGripEnabled(false);
    for (size_t i = 0; i < StatusPanels.size(); ++i) {
        StatusPanels[i] = new TElidedLabel(bar);
        // Designed widths where the window has the room; on a narrow screen the texts are
        // shortened in the middle, the whole text in the tooltip.
        StatusPanels[i]->SetPreferredWidth(kPanelWidths[i]);
        if (i != DatabasePanel)
            StatusPanels[i]->KeepWhole();   // only the database path gives way
        StatusPanels[i]->setFrameShape(QFrame::StyledPanel);
        bar->addWidget(StatusPanels[i], i + 1 == StatusPanels.size() ? 1 : 0);
    }
    CreateActions();
    resize(1100, 640);
}

TMainForm::~TMainForm()
{
    // The process list works on the session, the process and the results: it goes before
    // them, not with the window's other children after the members are gone.
    delete ListWindow;
}

QAction* TMainForm::Action(const QString& text) const
{
    for (QAction* action : findChildren<QAction*>()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

void TMainForm::CreateActions()
{
    const auto make = [this](const QString& text, const QString& hint, auto slot) {
        auto* action = new QAction(text, this);
        action->setToolTip(hint.isEmpty() ? QString(text).remove(QLatin1Char('&')) : hint);
        action->setStatusTip(hint);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    TProcessListWindow* list = ListWindow;
    QAction* changeDevice = make(QStringLiteral("&Сменить прибор"), QStringLiteral("Сменить текущий прибор"),
                                 &TMainForm::ChangeDevice);
    QAction* archive = make(QStringLiteral("&Архив..."), QStringLiteral("Работа с архивом"),
                            [list] { list->ImportArchive(); });
    QAction* database = make(QStringLiteral("&База данных"), QString(), &TMainForm::ChooseDatabase);
    QAction* laboratory = make(QStringLiteral("&Лаборатория..."), QStringLiteral("Реквизиты лаборатории в протоколах"),
                               [this] { EditLaboratoryIdentity(this); });
    QAction* instrumentTypes = make(StringText(StringId::kLabelInstrumentTypesAction), QString(), [this] {
        TInstrumentTypesDialog dialog(RunSession.Database, this);
        dialog.exec();
    });
    // The directories, whatever process is open, with none too: each works on a process of
    // its own that knows only the device type the window shows.
    const auto directory = [this](TDirectorySpec (*spec)(TDatabase&, const TCalibrator&, TChangeNotices*), bool perDevice) {
        return [this, spec, perDevice] { OpenDirectory(spec, perDevice); };
    };
    QAction* thermometers = make(StringText(StringId::kLabelThermometersAction), QString(),
                                 directory(&ThermometerDirectory, false));
    QAction* thermocouples = make(StringText(StringId::kLabelThermocouplesAction), QString(),
                                  directory(&ThermocoupleDirectory, false));
    QAction* genChannels = make(StringText(StringId::kLabelGenChannelsAction), QString(), directory(&GenChannelDirectory, true));
    QAction* managers = make(StringText(StringId::kLabelManagersAction), QString(),
                             [this] { OpenManagerDirectory(RunSession.Database, this); });
    QAction* devices = make(StringText(StringId::kLabelDevicesAction), QString(), directory(&DeviceDirectory, true));
    QAction* exit = make(QStringLiteral("Выход"), QString(), &QWidget::close);
    QAction* chooseTemplate = make(QStringLiteral("&Выбрать шаблон"), QStringLiteral("Выбрать шаблон отчета"),
                                   [list] { list->PreviewSelected(); });
    QAction* changeTemplate = make(QStringLiteral("&Изменить шаблон"), QString(), [list] { list->DesignSelected(); });
    QAction* createTemplate = make(QStringLiteral("С&оздать шаблон"), QString(), [list] { list->DesignNew(); });
    QAction* port = make(QStringLiteral("&Порт измерителя"), QStringLiteral("Настройки порта"), &TMainForm::PortSettings);
    QAction* manual = make(QStringLiteral("Справка"), QString(), &TMainForm::OpenManual);
    manual->setShortcut(QKeySequence(Qt::Key_F1));
    QAction* about = make(QStringLiteral("&О программе"), QString(), &TMainForm::ShowAbout);

    // These need the database; without one they are disabled (see ShowDatabaseState).
    DatabaseActions = {archive,         chooseTemplate, changeTemplate, createTemplate, instrumentTypes,
                       thermometers, thermocouples,  genChannels,    managers,       devices};

    QMenu* menu = menuBar()->addMenu(QStringLiteral("&Меню"));
    menu->addActions({changeDevice, archive, database, laboratory});
    menu->addSeparator();
    menu->addAction(exit);
    menuBar()->addMenu(QStringLiteral("&Отчет"))->addActions({chooseTemplate, changeTemplate, createTemplate});
    QMenu* directories = menuBar()->addMenu(StringText(StringId::kLabelDirectoriesMenu));
    directories->addActions({thermometers, thermocouples, genChannels, managers, devices});
    directories->addSeparator();
    directories->addAction(instrumentTypes);
    menuBar()->addMenu(QStringLiteral("По&рты"))->addAction(port);
    menuBar()->addMenu(QStringLiteral("С&правка"))->addActions({manual, about});

    Tools = addToolBar(QString());
    Tools->setMovable(false);
    changeDevice->setIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
    archive->setIcon(style()->standardIcon(QStyle::SP_DriveHDIcon));
    port->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    chooseTemplate->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    Tools->addActions({changeDevice, archive, port, chooseTemplate});
}

void TMainForm::SetStatusText(const QString& text, int panel, bool repaint)
{
    if (panel == DatabasePanel)
        StatusPanels[DatabasePanel]->SetFullText(QStringLiteral("   ") + text);
    else if (panel == PortPanel)
        StatusPanels[PortPanel]->SetFullText(QStringLiteral(" ") + text);
    StatusPanels[DevicePanel]->SetFullText(QStringLiteral(" ") + Codes::DeviceLabel(Process->DeviceType));
    if (repaint)
        statusBar()->repaint();
}

QString TMainForm::StatusText(int panel) const
{
    return StatusPanels[size_t(panel)]->FullText();
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The checks may open dialogs: they run once the window is on the screen.
    if (!StartupRan) {
        StartupRan = true;
        QTimer::singleShot(0, this, &TMainForm::FormShow);
    }
}

void TMainForm::FormShow()
{
    StartupRan = true;
    ReadSettings(RunSession.Settings, RunSession.Link);

    if (RunSession.Settings.DefaultDevice != 0) {
        Process->DeviceType = RunSession.Settings.DefaultDevice;
    } else {
        TBeginForm choice(*Process, RunSession.Settings, this);
        choice.exec();
    }
    SetStatusText(QString(), DevicePanel);

    CheckDatabase();
    CheckPort();

    ListWindow->Search()->Reset(QDateTime::currentDateTime());
    if (Database.IsConnected())
        ListWindow->ShowListedDateRange();
}

void TMainForm::CheckDatabase()
{
    const QString& path = RunSession.Settings.DBPath;
    if (path.isEmpty()) {
        ShowInformation(QStringLiteral("База не найдена\nЗадайте путь\nи перезапустите программу"));
        ShowDatabaseState();
        return;
    }
    SetStatusText(path, DatabasePanel);
    if (!Database.OpenDatabase(path)) {
        // A missing file keeps its old words; every other reason says what it is and, for
        // tables of an older version, the command that upgrades them.
        const TDatabaseOpenResult& result = Database.LastOpenResult();
        // The operator reads what the reason means; the engine's own words go to the log.
        if (!result.EngineReason.isEmpty()) {
            TStoreOutcome failed;
            failed.What = QStringLiteral("База данных %1 не открыта").arg(path);
            failed.EngineReason = result.EngineReason;
            LogStoreFailure(RunSession.Log, Paths::LogFilePath(), failed);
        }
        const bool missing = result.Kind == TDatabaseOpenKind::FileMissing;
        ShowInformation(missing ? QStringLiteral("База не найдена\nПроверьте путь\nи перезапустите программу\n\nФайл не найден: ")
                                      + path
                                : DatabaseOpenText(result, path));
        ShowDatabaseState();
        return;
    }
    ShowDatabaseState();
    ListWindow->Refresh(ListWindow->StartPartyId());
}

void TMainForm::ShowDatabaseState()
{
    const bool connected = Database.IsConnected();
    for (QAction* action : DatabaseActions)
        action->setEnabled(connected);
    ListWindow->SetDatabaseAvailable(connected, kNoDatabase + kNoDatabaseReason);
    if (connected)
        SetStatusText(Database.DatabaseName(), DatabasePanel);
    else
        SetStatusText(kNoDatabase + kNoDatabaseReason, DatabasePanel);
}

void TMainForm::CheckPort()
{
    const TCalibratorLink& link = RunSession.Link;
    TComPortsInfo ports;
    const bool listed = !link.PortName.isEmpty() && ListPorts(ports);
    if (listed && ConfiguredPortIndex(link, ports.Names) >= 0) {
        SetStatusText(link.PortName, PortPanel);
        return;
    }
    if (link.PortName.isEmpty()) {
        ShowInformation(TCalibratorLink::NoPortText());
        SetStatusText(kNoPort, PortPanel);
        return;
    }
    // The configured port stays the one in use: the calibrator may be plugged in later.
    ShowInformation(TCalibratorLink::AbsentPortText(link.PortName));
    SetStatusText(link.PortName + kPortAbsent, PortPanel);
    if (listed)
        ShowPortDialog();
}

void TMainForm::ShowPortState()
{
    const TCalibratorLink& link = RunSession.Link;
    if (link.PortName.isEmpty()) {
        SetStatusText(kNoPort, PortPanel);
        return;
    }
    TComPortsInfo ports;
    // A port the link has open is there, whether or not the system lists it by that name.
    const bool present = link.IsOpen() || (ListPorts(ports) && ConfiguredPortIndex(link, ports.Names) >= 0);
    SetStatusText(present ? link.PortName : link.PortName + kPortAbsent, PortPanel);
}

void TMainForm::ChangeDevice()
{
    TBeginForm choice(*Process, RunSession.Settings, this);
    choice.exec();   // a cancelled choice leaves no device type
    SetStatusText(QString(), DevicePanel);
    ListWindow->Refresh(ListWindow->StartPartyId());
    ListWindow->ShowListedDateRange();
}

void TMainForm::OpenDirectory(TDirectorySpec (*spec)(TDatabase&, const TCalibrator&, TChangeNotices*), bool perDevice)
{
    // Not the working process: a directory edited here changes no process's copy.
    TCalibrator process;
    process.DeviceType = Process->DeviceType;
    if (perDevice && !IsKnownDevice(process.DeviceType)) {
        ShowInformation(StringText(StringId::kMsgNoDeviceForDirectory));
        return;
    }
    TDirectoryForm form(spec(Database, process, nullptr), this);
    form.exec();
}

void TMainForm::ChooseDatabase()
{
    TDatabaseDialog dialog(RunSession.Settings.DBPath, Hooks, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    TProgramSettings& settings = RunSession.Settings;
    settings.DBPath = dialog.ChosenPath();
    WriteSetting(SettingNames::DBPath, settings.DBPath);
    // An open connection keeps its database until the next start. Without one, the
    // checked database is opened now: there is nothing to restart for.
    if (!Database.SetDatabaseName(settings.DBPath)) {
        ShowInformation(QStringLiteral("Перезапустите программу"));
        return;
    }
    if (Database.OpenDatabase(settings.DBPath)) {
        ListWindow->Refresh(ListWindow->StartPartyId());
        ListWindow->ShowListedDateRange();
    }
    ShowDatabaseState();
}

void TMainForm::PortSettings()
{
    ShowPortDialog();
}

void TMainForm::ShowPortDialog()
{
    TPortParamDialogForm dialog(RunSession.Link, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    TCalibratorLink& link = RunSession.Link;
    WritePortSettings(link);
    SetStatusText(link.PortName.isEmpty() ? kNoPort : link.PortName, PortPanel);
    link.Verbose = link.Diagnostics;
}

void TMainForm::OpenManual()
{
    const QString path = Paths::ManualPath();
    if (!QFileInfo::exists(path)) {
        ShowInformation(QStringLiteral("Руководство оператора не найдено.\nОжидаемые пути:\n")
                        + Paths::ManualCandidates().join(QLatin1Char('\n')));
        return;
    }
    if (!Hooks.OpenDocument(path))
        ShowInformation(QStringLiteral("Не удалось открыть руководство оператора:\n") + path);
}

QString TMainForm::AboutText()
{
    return StringText(StringId::kApplicationTitle) + QStringLiteral("\n\nВерсия программы: ") + QStringLiteral(PELICOR_VERSION)
         + QStringLiteral("\nВерсия базы данных: 1.0");
}

void TMainForm::ShowAbout()
{
    Messages().Show(QStringLiteral("О программе"), AboutText(), TMessageIcon::Information, TMessageButtons::Ok);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    WriteDiagnosticLogAtClose(RunSession, Paths::LogFilePath());
    event->accept();
}

void WriteDiagnosticLogAtClose(const TSession& session, const QString& path)
{
    if (session.Link.Diagnostics)
        session.Log.WriteTo(path);   // an unwritable file is not reported
}
