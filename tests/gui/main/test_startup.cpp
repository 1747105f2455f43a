// The first show of the main window: settings, device type, database and list, port,
// search lists; and the menu commands for the database file, the port and the manual.
#include "db/directory_store.h"
#include "db/process_store.h"
#include "gui/main/begin_form.h"
#include "gui/main/database_dialog.h"
#include "gui/main/instrument_types_dialog.h"
#include "gui/main/main_window.h"
#include "gui/main/port_dialog.h"
#include "gui/main/process_list_window.h"
#include "gui/main/search_panel.h"
#include "gui/main/workflow_hooks.h"
#include "gui/widgets/paths.h"
#include "gui/widgets/record_grid.h"
#include "gui/wizard/directory_forms.h"
#include "link/communicator.h"
#include "model/codes.h"
#include "model/string_ids.h"
#include "model/string_table.h"
#include "support/gui_env.h"
#include "support/pdf_text.h"
#include "support/scripted_messages.h"
#include "support/test_database.h"
#include "support/test_pty.h"
#include "support/wait.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDateTimeEdit>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <memory>
#include <vector>
#include <QMenuBar>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QtTest/QTest>


namespace {

// Message texts are compared whole, so any change to their wording in the program breaks these
// tests. kNoDbPath is expected when no database path is stored at all, and kBadDbPath when a
// stored path fails to open.
const QString kNoDbPath = QStringLiteral("База не найдена\nЗадайте путь\nи перезапустите программу");
const QString kBadDbPath = QStringLiteral("База не найдена\nПроверьте путь\nи перезапустите программу");
const QString kNoPort = QStringLiteral("Не задан порт прибора\nЗадайте порт в настройках");
// The three leading spaces match the database status panel's own prefix. The process-list buttons
// repeat this text as their tooltip without those spaces, so the checks compare them against the
// trimmed form.
const QString kNoDatabasePanel = QStringLiteral("   Файл БД не найден — чтение архива, процессы и отчеты недоступны. "
                                                "Выберите или создайте базу: Меню → База данных");

// Hooks that answer the file choices and record what the desktop was asked to open.
class TRecordingHooks : public TWorkflowHooks
{
public:
    // ChooseFile ignores the kind of choice, the captions and the parent, and returns whatever the
    // test last put in Chosen. A test therefore sets Chosen just before it calls a dialog's browse
    // or create command.
    QString ChooseFile(TFileChoice, const QString&, const QString&, QWidget*) override { return Chosen; }
    // No viewer is launched. The path is appended to Opened and success is reported, so a test can
    // tell whether a document was found by whether Opened is empty.
    bool OpenDocument(const QString& path) override
    {
        Opened << path;
        return true;
    }
    QString Chosen;
    QStringList Opened;
};

// Stores a process of the device type and gives its identifier.
int StoreProcess(TDatabase& database, int deviceType)
{
    // Only the device type and today's day count are set before the insert. The id returned is the
    // PartyId that the store's insert leaves in the process, and a failed insert is recorded as a
    // test failure.
    TCalibrator process;
    process.DeviceType = uint8_t(deviceType);
    process.PartyDateTime = NowDayCount();
    EXPECT_TRUE(TProcessStore(database).InsertPartyWithSettings(process));
    return process.PartyId;
}

} // namespace

// With no settings stored, the startup asks for a device type through the begin form, then reports
// both the missing database and the missing port.
TEST(Startup, NothingConfiguredAsksForTheDeviceAndReportsDatabaseAndPort)
{
    TIsolatedUser user;
    TScriptedMessages messages;
    TMainForm form;
    // WhenModal arranges for this handler to run once a TBeginForm is shown modally. It clicks the
    // button whose id is the device code and accepts, standing in for the operator's first choice.
    WhenModal<TBeginForm>([](TBeginForm* choice) {
        choice->DeviceChoice()->button(Codes::DeviceFerida)->click();
        choice->accept();
    });
    // FormShow runs the startup checks before it returns, so every message below is already
    // logged.
    form.FormShow();

    // The order is fixed: the database is reported first, then the port. Both messages are
    // informational and carry the program's caption.
    EXPECT_EQ(messages.Texts(), QStringList({kNoDbPath, kNoPort}));
    for (const auto& shown : messages.Log) {
        EXPECT_EQ(shown.Caption, QStringLiteral("ПО Ферида-Ранта/Сельва-7"));
        EXPECT_EQ(shown.Icon, TMessageIcon::Information);
    }
    // The button that was clicked gives device type 1. The type is also stored as the default
    // device, so the next start can take it without asking.
    EXPECT_EQ(form.Calibrator().DeviceType, 1);
    EXPECT_EQ(user.Stored(SettingNames::DefaultDevice).toInt(), 1);
    EXPECT_EQ(form.StatusText(DatabasePanel), kNoDatabasePanel);
    EXPECT_EQ(form.StatusText(PortPanel), QStringLiteral(" Порт не выбран"));
    // Without a database what needs one is disabled, its hint saying why.
    EXPECT_FALSE(form.ProcessList().ReadArchiveButton()->isEnabled());
    EXPECT_FALSE(form.ProcessList().ContinueButton()->isEnabled());
    EXPECT_FALSE(form.ProcessList().DeleteButton()->isEnabled());
    EXPECT_FALSE(form.ProcessList().ChartButton()->isEnabled());
    EXPECT_EQ(form.ProcessList().ReadArchiveButton()->toolTip(), kNoDatabasePanel.trimmed());
    EXPECT_EQ(form.ProcessList().ChartButton()->toolTip(), kNoDatabasePanel.trimmed());
    // Actions are looked up by their visible text, ampersand included. The database command stays
    // enabled because it is the operator's way to set a database.
    EXPECT_FALSE(form.Action(QStringLiteral("&Архив..."))->isEnabled());
    EXPECT_FALSE(form.Action(QStringLiteral("&Выбрать шаблон"))->isEnabled());
    EXPECT_TRUE(form.Action(QStringLiteral("&База данных"))->isEnabled());
    EXPECT_EQ(form.StatusText(DevicePanel), QStringLiteral(" Ферида-Ранта/Сельва-7"));

    // Both date edits start at today. The type box has four entries and the kind box six, and each
    // starts on its first entry.
    TSearchPanel* search = form.ProcessList().Search();
    EXPECT_EQ(search->BeginEdit()->date(), QDate::currentDate());
    EXPECT_EQ(search->EndEdit()->date(), QDate::currentDate());
    ASSERT_EQ(search->TypeBox()->count(), 4);
    EXPECT_EQ(search->TypeBox()->itemText(0), QStringLiteral("Любой"));
    EXPECT_EQ(search->TypeBox()->itemText(3), QStringLiteral("Мультиметр"));
    ASSERT_EQ(search->KindBox()->count(), 6);
    EXPECT_EQ(search->KindBox()->itemText(5), QStringLiteral("Многофункциональный прибор"));
    EXPECT_EQ(search->TypeBox()->currentIndex(), 0);
    EXPECT_EQ(search->KindBox()->currentIndex(), 0);
}

// A stored device type, a database that opens and a port that exists together mean that no
// question and no message appears at startup.
TEST(Startup, StoredDeviceThreeDatabaseAndPresentPortNeedNoQuestion)
{
    TIsolatedUser user;
    // TTestPty creates a pseudo-terminal whose Name the program can find as a port.
    TTestPty pty;
    TTestDatabase seeding;
    const QString path = seeding.Path();
    // Two processes of type 3 and one of type 1 are stored. Only type 3 is listed, so there are
    // two rows, and the current one is the newer of those even though the type 1 process was
    // stored later.
    StoreProcess(seeding.Db(), 3);
    const int newestOfThree = StoreProcess(seeding.Db(), 3);
    StoreProcess(seeding.Db(), 1);   // newer, but of another device type
    user.Store(SettingNames::DefaultDevice, 3);
    user.Store(SettingNames::DBPath, path);
    user.Store(SettingNames::DefaultDevicePort, pty.Name);

    TScriptedMessages messages;
    TMainForm form;
    TDatabase& database = form.Session().Database;
    // The startup runs from the show event, and the port panel is filled only later. WaitUntil
    // therefore polls the panel text until it names the pty or the limit of 10000 runs out.
    form.show();   // the checks run once the window is shown
    EXPECT_TRUE(WaitUntil([&] { return form.StatusText(PortPanel) == QStringLiteral(" ") + pty.Name; }, 10000))
        << form.StatusText(PortPanel).toStdString();
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(form.Calibrator().DeviceType, 3);
    EXPECT_EQ(form.StatusText(DevicePanel), QStringLiteral(" Торнек"));
    // The panel shows the path behind the same three spaces as the missing-database text.
    EXPECT_EQ(form.StatusText(DatabasePanel), QStringLiteral("   ") + path);
    EXPECT_EQ(form.ProcessList().PartyList().RowCount(), 2);
    EXPECT_EQ(form.ProcessList().CurrentPartyId(), newestOfThree);
}

// The stored path names a file that does not exist. The startup reports it and leaves the database
// panel in its no-database state.
TEST(Startup, DatabaseThatCannotBeOpenedIsReported)
{
    TIsolatedUser user;
    user.Store(SettingNames::DefaultDevice, 1);
    user.Store(SettingNames::DBPath, user.Folder.File(QStringLiteral("missing.fdb")));
    TScriptedMessages messages;
    TMainForm form;
    form.FormShow();
    ASSERT_FALSE(messages.Texts().isEmpty());
    // The reason from the failed open is appended to the general text after a blank line, followed
    // by the path itself.
    EXPECT_EQ(messages.Texts().first(), kBadDbPath + QStringLiteral("\n\nФайл не найден: ")
                                            + user.Folder.File(QStringLiteral("missing.fdb")));
    EXPECT_EQ(form.StatusText(DatabasePanel), kNoDatabasePanel);
    // Opening the database must not create a file at the stored path.
    EXPECT_FALSE(QFile::exists(user.Folder.File(QStringLiteral("missing.fdb"))));   // never created here
}

// The stored port does not exist, so the startup names it in a message and opens the port dialog.
// Whatever the dialog accepts replaces the stored port.
TEST(Startup, AbsentPortOpensThePortDialogAndItsChoiceIsStored)
{
    TIsolatedUser user;
    TTestPty pty;
    user.Store(SettingNames::DefaultDevice, 1);
    // No device with this name is created by the test, so the port check fails and the message
    // quotes this name.
    user.Store(SettingNames::DefaultDevicePort, QStringLiteral("ttyUSB97"));
    // A baud rate is stored beforehand so the test can show that it survives the dialog unchanged.
    user.Store(SettingNames::DefaultDeviceBaudRate, 9);
    TScriptedMessages messages;
    TMainForm form;
    const QString name = pty.Name;
    // The handler picks the pty's entry by its text in the port list and turns diagnostics on
    // before accepting.
    WhenModal<TPortParamDialogForm>([name](TPortParamDialogForm* dialog) {
        dialog->PortBox()->setCurrentIndex(dialog->PortBox()->findText(name));
        dialog->DiagnosticsBox()->setChecked(true);
        dialog->accept();
    });
    form.FormShow();
    // The message names the port that is missing.
    EXPECT_EQ(messages.Texts(), QStringList({kNoDbPath, QStringLiteral("Порт прибора ttyUSB97 не найден\nПроверьте, "
                                                                       "подключён ли прибор, или выберите другой порт в настройках")}));
    // After the accept, the panel and the settings both hold the pty. Parity and stop bit are
    // stored as 0.
    EXPECT_EQ(form.StatusText(PortPanel), QStringLiteral(" ") + pty.Name);
    EXPECT_EQ(user.Stored(SettingNames::DefaultDevicePort).toString(), pty.Name);
    EXPECT_EQ(user.Stored(SettingNames::DefaultDeviceBaudRate).toInt(), 9);
    EXPECT_EQ(user.Stored(SettingNames::DefaultDeviceParity).toInt(), 0);
    EXPECT_EQ(user.Stored(SettingNames::DefaultDeviceStopBit).toInt(), 0);
    // The one diagnostics box switches on both Diagnostics and Verbose on the link.
    EXPECT_TRUE(form.Session().Link.Diagnostics);
    EXPECT_TRUE(form.Session().Link.Verbose);
}

// A calibrator plugged in after the start: once the archive has been browsed, the port
// panel no longer says the port is missing.
TEST(Startup, PortPluggedInLaterIsShownAfterTheArchiveIsBrowsed)
{
    // A pty is opened and closed in an inner scope only to learn a name that is free now and
    // likely to be handed out again.
    QString name;
    {
        TTestPty gone;
        name = gone.Name;
    }
    ASSERT_FALSE(name.isEmpty());
    TIsolatedUser user;
    TTestDatabase db;
    user.Store(SettingNames::DefaultDevice, 1);
    user.Store(SettingNames::DBPath, db.Path());
    user.Store(SettingNames::DefaultDevicePort, name);
    TScriptedMessages messages;
    // BrowseArchive returns false at once, so the archive command does nothing of its own beyond
    // what the form does around it.
    struct TArchiveHooks : TWorkflowHooks {
        bool BrowseArchive(TCalibrator&, TCalibratorLink&, TDiagnosticLog&, QWidget*) override { return false; }
    } hooks;
    TMainForm form(&hooks);
    // The port dialog is rejected, so the missing port stays stored and the panel marks it as not
    // found.
    WhenModal<TPortParamDialogForm>([](TPortParamDialogForm* dialog) { dialog->reject(); });
    form.FormShow();
    // Another program running at the same time may have been given the freed number.
    if (form.StatusText(PortPanel) != QStringLiteral(" ") + name + QStringLiteral(" (не найден)"))
        GTEST_SKIP() << name.toStdString() << " was taken by another program";

    // The system gives the freed number to the next pseudo-terminal: the port is back.
    std::vector<std::unique_ptr<TTestPty>> plugged;
    // Ptys are opened until one gets the freed name, at most 16 of them. The vector keeps all of
    // them open so that their names stay taken.
    while (plugged.size() < 16 && (plugged.empty() || plugged.back()->Name != name))
        plugged.push_back(std::make_unique<TTestPty>());
    if (plugged.back()->Name != name)
        GTEST_SKIP() << "the system did not reuse " << name.toStdString();
    // The archive command makes the form look for the port again, so the panel drops the not-found
    // mark.
    form.Action(QStringLiteral("&Архив..."))->trigger();
    EXPECT_EQ(form.StatusText(PortPanel), QStringLiteral(" ") + name);
}

// Checks the top-level menus in order, the toolbar commands with their tooltips, and the presence
// of the other commands.
TEST(MainMenu, CommandsCaptionsAndHints)
{
    TIsolatedUser user;
    TMainForm form;
    QStringList menus;
    for (QAction* menu : form.menuBar()->actions())
        menus << menu->text();
    EXPECT_EQ(menus, QStringList({"&Меню", "&Отчет", "&Справочники", "По&рты", "С&правка"}));
    // Each of these commands needs this exact tooltip and must also sit on the toolbar.
    struct Hint {
        const char* action;
        const char* hint;
    } hints[] = {
        {"&Сменить прибор", "Сменить текущий прибор"},
        {"&Архив...", "Работа с архивом"},
        {"&Порт измерителя", "Настройки порта"},
        {"&Выбрать шаблон", "Выбрать шаблон отчета"},
    };
    for (const Hint& h : hints) {
        QAction* action = form.Action(QString::fromUtf8(h.action));
        ASSERT_NE(action, nullptr) << h.action;
        EXPECT_EQ(action->toolTip(), QString::fromUtf8(h.hint));
        EXPECT_TRUE(form.ToolBar()->actions().contains(action)) << h.action;
    }
    // These commands only have to exist; they are not looked for on the toolbar.
    for (const char* name : {"&База данных", "Выход", "&Изменить шаблон", "С&оздать шаблон", "&О программе", "&Типы СИ..."})
        EXPECT_NE(form.Action(QString::fromUtf8(name)), nullptr) << name;
    // The help command is bound to F1.
    EXPECT_EQ(form.Action(QStringLiteral("Справка"))->shortcut(), QKeySequence(Qt::Key_F1));
}

// "Справочники" opens every directory with no process open: the reference instruments, the
// generation channels and units of the device type shown, the operators and "Типы СИ". A
// directory kept per device type needs one chosen.
TEST(MainMenu, DirectoriesOpenWithoutAProcess)
{
    // A fresh database is stored along with device type 1, and no port.
    TIsolatedUser user;
    TTestDatabase db;
    user.Store(SettingNames::DefaultDevice, 1);
    user.Store(SettingNames::DBPath, db.Path());
    TScriptedMessages messages;
    TRecordingHooks hooks;
    TMainForm form(&hooks);
    form.FormShow();
    ASSERT_TRUE(form.Session().Database.IsConnected());
    // The test relies on no process being open after startup, so PartyId is 0.
    ASSERT_EQ(form.Calibrator().PartyId, 0);
    // The port message from the startup is dropped, so that later only messages caused by the
    // directories are seen.
    messages.Clear();   // no port chosen
    TCalibrator unit;
    unit.DeviceType = 1;
    // One unit of device type 1 is inserted, so the units directory shows one row. The other
    // directories are empty in a fresh database.
    ASSERT_TRUE(TDirectoryStore(form.Session().Database).InsertDevice(unit, {QStringLiteral("1041"), QStringLiteral("лаборатория"), {}, {}}));

    // The directories submenu is found by the text of its top-level menu action.
    QMenu* directories = nullptr;
    for (QAction* menu : form.menuBar()->actions()) {
        if (menu->text() == QStringLiteral("&Справочники"))
            directories = menu->menu();
    }
    ASSERT_NE(directories, nullptr);
    struct TCase {
        const char* Action;
        QString Title;      // of the directory it opens; empty: "Типы СИ"
        int Rows;
    };
    const TCase cases[] = {
        {"&Эталонные термометры (ЭТС)...", QStringLiteral("Эталонные термометры (ЭТС)"), 0},
        {"Эталонные термо&пары (ЭТП)...", QStringLiteral("Эталонные термопары (ЭТП)"), 0},
        {"&Каналы генерации...", QStringLiteral("Каналы генерации — ") + Codes::DeviceLabel(1), 0},
        {"П&оверители...", QStringLiteral("Список поверителей"), 0},
        {"П&риборы...", QStringLiteral("Список приборов"), 1},
        {"&Типы СИ...", QString(), 0},
    };
    // For each case a modal handler is set before the action is triggered. SCOPED_TRACE tags any
    // failure with the action text.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Action);
        QAction* action = form.Action(QString::fromUtf8(c.Action));
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(directories->actions().contains(action));
        EXPECT_TRUE(action->isEnabled());
        bool opened = false;
        // An empty Title selects the instrument-types dialog, which is a different class from the
        // directory forms.
        if (c.Title.isEmpty()) {
            WhenModal<TInstrumentTypesDialog>([&](TInstrumentTypesDialog* dialog) {
                opened = true;
                dialog->reject();
            });
        } else {
            // The handler checks the title and the grid's row count, then closes the form by
            // clicking its exit button, as an operator would.
            WhenModal<TDirectoryForm>([&](TDirectoryForm* directory) {
                opened = true;
                EXPECT_EQ(directory->windowTitle(), c.Title);
                EXPECT_EQ(directory->Grid()->model()->rowCount(), c.Rows);
                QTest::mouseClick(directory->ExitButton(), Qt::LeftButton);
            });
        }
        action->trigger();
        // opened stays false if the trigger did not show the expected dialog.
        EXPECT_TRUE(opened);
    }
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(QLatin1Char('|')).toStdString();

    // With no device type the generation channels and the units are not opened, and the
    // operator is told why.
    form.Calibrator().DeviceType = 0;
    // Messages are cleared on each pass, so each action must log exactly the no-device message and
    // nothing else.
    for (const char* name : {"&Каналы генерации...", "П&риборы..."}) {
        messages.Clear();
        form.Action(QString::fromUtf8(name))->trigger();
        EXPECT_EQ(messages.Texts(), QStringList{StringText(StringId::kMsgNoDeviceForDirectory)}) << name;
    }
}

// Choosing a database file stores its path. While a connection is open, the operator is only told
// to restart.
TEST(MainMenu, DatabaseFileIsStoredAndAnOpenConnectionAsksForARestart)
{
    TIsolatedUser user;
    TTestDatabase firstDatabase, secondDatabase;
    const QString first = firstDatabase.Path();
    const QString second = secondDatabase.Path();
    user.Store(SettingNames::DefaultDevice, 1);
    user.Store(SettingNames::DBPath, first);
    TScriptedMessages messages;
    TRecordingHooks hooks;
    TMainForm form(&hooks);
    TDatabase& database = form.Session().Database;
    form.FormShow();
    ASSERT_TRUE(database.IsConnected());
    messages.Clear();

    // A rejected dialog leaves the stored path as it was.
    WhenModal<TDatabaseDialog>([](TDatabaseDialog* dialog) { dialog->reject(); });   // cancelled: nothing changes
    form.ChooseDatabase();
    EXPECT_EQ(user.Stored(SettingNames::DBPath).toString(), first);

    // The dialog opens on the stored path. BrowseForFile takes hooks.Chosen and checks it, and a
    // usable database leaves the problem label hidden.
    WhenModal<TDatabaseDialog>([&](TDatabaseDialog* dialog) {
        EXPECT_EQ(dialog->PathEdit()->text(), first);
        hooks.Chosen = second;
        dialog->BrowseForFile();
        EXPECT_TRUE(dialog->ProblemLabel()->isHidden());
        dialog->accept();
    });
    form.ChooseDatabase();
    EXPECT_EQ(user.Stored(SettingNames::DBPath).toString(), second);
    // Because a database was already open, the new path is stored, a restart is asked for, and the
    // connection keeps the first file.
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("Перезапустите программу")});
    EXPECT_EQ(database.DatabaseName(), first);   // the open database stays until the restart
}

// Checks the reasons DatabaseProblem gives for different paths, then covers creating a new
// database when none is open.
TEST(MainMenu, DatabaseChoiceIsCheckedAndANewOneIsOpenedAtOnce)
{
    TIsolatedUser user;
    user.Store(SettingNames::DefaultDevice, 1);
    TTestDatabase good;
    // The file has a PDF header repeated 200 times. It is not empty, but it is not a database
    // either.
    QFile pdf(user.Folder.File(QStringLiteral("протокол.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.write(QByteArray("%PDF-1.4\n").repeated(200));
    pdf.close();
    struct Case {
        const char* what;
        QString path;
        QString problem;   // the start of what the operator is told; empty: taken
    } cases[] = {
        {"missing file", user.Folder.File(QStringLiteral("нет.fdb")), QStringLiteral("Файл БД не найден")},
        {"a PDF", pdf.fileName(), QStringLiteral("Файл %1 не является базой данных").arg(pdf.fileName())},
        {"a folder", user.Folder.Path(), QStringLiteral("Это папка")},
        {"nothing", QString(), QStringLiteral("База данных не задана")},
        {"a database of the program", good.Path(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // DatabaseProblem gives empty text for a usable path and otherwise a message whose start
        // is checked. The second check makes sure that an expected empty problem really is empty.
        EXPECT_TRUE(DatabaseProblem(c.path, TDatabaseLogin{}).startsWith(c.problem) || c.problem.isEmpty());
        EXPECT_EQ(DatabaseProblem(c.path, TDatabaseLogin{}).isEmpty(), c.problem.isEmpty());
    }

    TScriptedMessages messages;
    TRecordingHooks hooks;
    TMainForm form(&hooks);
    TDatabase& database = form.Session().Database;
    form.FormShow();
    // No database path is stored, so the startup connects nothing.
    ASSERT_FALSE(database.IsConnected());
    messages.Clear();
    const QString created = user.Folder.File(QStringLiteral("новая"));
    WhenModal<TDatabaseDialog>([&](TDatabaseDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("База данных"));
        // A file that is not a database is named at once and not taken.
        hooks.Chosen = pdf.fileName();
        dialog->BrowseForFile();
        EXPECT_FALSE(dialog->ProblemLabel()->isHidden());
        EXPECT_TRUE(dialog->ProblemLabel()->text().contains(QStringLiteral("не является базой данных")))
            << dialog->ProblemLabel()->text().toStdString();
        dialog->accept();
        EXPECT_TRUE(dialog->isVisible());
        // An existing file is never overwritten by "Создать новую...".
        hooks.Chosen = good.Path();
        // CreateDatabase refuses a path that already exists and reports it, leaving the existing
        // database untouched.
        dialog->CreateDatabase();
        EXPECT_TRUE(dialog->ProblemLabel()->text().startsWith(QStringLiteral("Файл уже существует")));
        // A new database gets the suffix and the program's tables.
        hooks.Chosen = created;
        // A path without a suffix gets ".fdb" appended, and the resulting path is put into the
        // edit.
        dialog->CreateDatabase();
        EXPECT_TRUE(dialog->ProblemLabel()->isHidden());
        EXPECT_EQ(dialog->PathEdit()->text(), created + QStringLiteral(".fdb"));
        dialog->accept();
    });
    // With no connection open, the chosen file is used at once: no message, the stored path is the
    // new file, and the disabled commands come back with their usual tooltip.
    form.ChooseDatabase();
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(user.Stored(SettingNames::DBPath).toString(), created + QStringLiteral(".fdb"));
    // No database was open: the new one is used at once, and what needs it comes back.
    EXPECT_TRUE(database.IsConnected());
    EXPECT_EQ(form.StatusText(DatabasePanel), QStringLiteral("   ") + created + QStringLiteral(".fdb"));
    EXPECT_TRUE(form.ProcessList().ReadArchiveButton()->isEnabled());
    EXPECT_EQ(form.ProcessList().ReadArchiveButton()->toolTip(), QStringLiteral("Работа с архивом прибора"));
    EXPECT_TRUE(form.Action(QStringLiteral("&Архив..."))->isEnabled());
}

// The outcome depends on whether a manual file is present where the program looks for it, so both
// outcomes are accepted.
TEST(MainMenu, MissingManualNamesWhereItIsExpected)
{
    TIsolatedUser user;
    TScriptedMessages messages;
    TRecordingHooks hooks;
    TMainForm form(&hooks);
    form.OpenManual();
    // If nothing was opened, exactly one message names the manual's file name and a Help folder.
    // Otherwise the path handed to the viewer must exist and no message appears.
    if (hooks.Opened.isEmpty()) {
        ASSERT_EQ(messages.Log.size(), 1u);
        EXPECT_TRUE(messages.Log[0].Text.contains(QStringLiteral("Ранта_Сельва-7 Руководство.pdf")));
        EXPECT_TRUE(messages.Log[0].Text.contains(QStringLiteral("/Help/")));
    } else {
        EXPECT_TRUE(messages.Log.empty());   // a manual is shipped: it is handed to the viewer
        EXPECT_TRUE(QFile::exists(hooks.Opened.first()));
    }
}

// The manual built with the program is read as text. The test checks its page count and section
// titles, and the order in which F1 looks for manual files.
TEST(MainMenu, TheProgramsOwnManualIsBuiltInRussianAndFoundByF1)
{
    // Rendered from docs/manual/ at build time: every part the operator looks for is there.
    QString error;
    // PELICOR_MANUAL_PDF holds the path of the built manual. PdfToText fills error when it gives
    // empty text.
    const QString text = PdfToText(QStringLiteral(PELICOR_MANUAL_PDF), &error);
    ASSERT_FALSE(text.isEmpty()) << error.toStdString();
    // The manual must have more than three pages.
    EXPECT_GT(PdfPageCount(text), 3);
    for (const char* section : {"Руководство оператора", "Первый сеанс", "Мастер настройки", "Заключения и неопределенность",
                                "Шаблоны протоколов", "имитатор", "На нескольких рабочих местах", "Неисправности порта"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(section))) << section;
    // F1 looks for it under the name it is built with, after the separately delivered manual.
    const QStringList candidates = Paths::ManualCandidates();
    ASSERT_EQ(candidates.size(), 3);
    EXPECT_TRUE(candidates[0].endsWith(QStringLiteral("/Help/Ранта_Сельва-7 Руководство.pdf")));
    for (const QString& own : candidates.mid(1))
        EXPECT_EQ(QFileInfo(own).fileName(), QFileInfo(QStringLiteral(PELICOR_MANUAL_PDF)).fileName());
}

// Windows that open and close while the wizard hides the main window must not end the event loop.
TEST(MainWindow, WindowsClosingUnderTheOpenWizardDoNotEndTheProgram)
{
    TIsolatedUser user;
    TScriptedMessages messages;
    TMainForm form;
    form.show();
    QApplication& app = TestApp();
    // The exit code 7 shows that the loop ended through the test's own exit call, not through any
    // other quit.
    constexpr int kStillRunning = 7;
    // The scenario is queued to run inside app.exec, so the application's quit-on-last-window
    // logic is active while windows close.
    QTimer::singleShot(0, &form, [&] {
        // The wizard hides the main window; a message box without an owner comes and goes.
        Q_EMIT form.ProcessList().WizardStarting();
        QDialog wizard(&form);
        wizard.show();
        QWidget box;
        box.show();
        box.close();
        QCoreApplication::processEvents();
        wizard.close();
        // WizardFinished must show the main window again. The setting checked after the loop shows
        // that quitOnLastWindowClosed is left switched on afterwards.
        Q_EMIT form.ProcessList().WizardFinished();
        QTimer::singleShot(0, &app, [] { QCoreApplication::exit(kStillRunning); });
    });
    EXPECT_EQ(app.exec(), kStillRunning);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
}
