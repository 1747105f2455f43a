// Program entry and main-window lifetime.
#include "db/database.h"
#include "gui/main/application.h"
#include "gui/main/main_window.h"
#include "gui/main/qt_messages.h"
#include "gui/main/single_instance.h"
#include "link/communicator.h"
#include "link/diagnostic_log.h"
#include "support/gui_env.h"
#include "support/scripted_messages.h"

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <csignal>
#include <thread>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

// One application object for the whole binary, on the offscreen platform.
TPelicorApplication& App()
{
    static int argc = 1;
    static char name[] = "test_gui_main";
    static char* argv[] = {name, nullptr};
    // One application object is created on the heap and never deleted. Its static arguments
    // outlive it, as QApplication requires.
    static TPelicorApplication* app = new TPelicorApplication(argc, argv);
    return *app;
}

QString ReadFile(const QString& path)
{
    QFile f(path);
    // A missing file yields a marker text instead of an empty string, so a failed comparison shows
    // why.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

} // namespace

TEST(SingleInstance, SecondGuardIsRefusedUntilTheFirstEnds)
{
    QTemporaryDir runtime;
    // The runtime folder is changed before any guard is built, and it points to a new temporary
    // folder on every run.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    const QString name = QStringLiteral("Calibrator_mutex_test");
    {
        // The first guard is released when this block ends, so the third guard below can acquire
        // the name.
        TSingleInstanceGuard first(name);
        ASSERT_TRUE(first.Acquire());
        TSingleInstanceGuard second(name);
        EXPECT_FALSE(second.Acquire());
        EXPECT_FALSE(second.IsHeld());
    }
    TSingleInstanceGuard third(name);
    EXPECT_TRUE(third.Acquire());
}

TEST(Entry, SecondInstanceShowsTheMessageAndNoWindow)
{
    App();
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    // A guard under the program's own name is held before RunProgram, so RunProgram finds the
    // program already running. It returns 0 after one information message and creates no window.
    TSingleInstanceGuard running(QStringLiteral("Calibrator_mutex"));
    ASSERT_TRUE(running.Acquire());

    TScriptedMessages messages;
    EXPECT_EQ(RunProgram(App(), &messages), 0);
    ASSERT_EQ(messages.Log.size(), 1u);
    EXPECT_EQ(messages.Log[0].Caption, QStringLiteral("ПО Ферида-Ранта/Сельва-7"));
    EXPECT_EQ(messages.Log[0].Text, QStringLiteral("Приложение уже запущено!"));
    EXPECT_EQ(messages.Log[0].Icon, TMessageIcon::Information);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

TEST(MainWindow, CaptionOwnershipAndTemplateDialog)
{
    App();
    TIsolatedUser user;
    user.Store(SettingNames::DefaultDevice, 1);
    TScriptedMessages messages;   // no database and no port are configured
    TMainForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("ПО Ферида-Ранта/Сельва-7"));
    EXPECT_EQ(form.Filter().Order, 1);
    EXPECT_EQ(form.Filter().PartyNumber, 0);
    EXPECT_EQ(form.Filter().ByDate, 0);
    EXPECT_EQ(form.Calibrator().CommonEtalon, 2);
    EXPECT_EQ(form.TemplateNameFilter(), QStringLiteral("Файл шаблона (*.fr3)"));
    // Either folder name is accepted, through the common suffix "emplate".
    EXPECT_TRUE(form.TemplateStartFolder().endsWith(QStringLiteral("emplate")) ||
                form.TemplateStartFolder().endsWith(QStringLiteral("templates")));
    form.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    // close() returns true only when the window accepted the close.
    EXPECT_TRUE(form.close());
}

TEST(MainWindow, AboutNamesProgramAndDatabaseVersions)
{
    // AboutText is static, so no window is built.
    const QString text = TMainForm::AboutText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("ПО Ферида-Ранта/Сельва-7")));
    EXPECT_TRUE(text.contains(QStringLiteral(PELICOR_VERSION)));
    EXPECT_TRUE(text.contains(QStringLiteral("Версия базы данных: 1.0")));
}

TEST(MainWindow, LogIsRewrittenAtCloseOnlyWithDiagnosticsOn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Log.txt"));
    App();
    TSession session;

    session.Log.Append(QStringLiteral("первая"));
    WriteDiagnosticLogAtClose(session, path);
    EXPECT_FALSE(QFile::exists(path));   // switch off: nothing written

    // Switching on the link's diagnostics is what makes WriteDiagnosticLogAtClose write the file.
    session.Link.Diagnostics = true;
    WriteDiagnosticLogAtClose(session, path);
    EXPECT_EQ(ReadFile(path), QStringLiteral("первая\n"));

    session.Log.Clear();
    session.Log.Append(QStringLiteral("вторая"));
    session.Log.Append(QStringLiteral("третья"));
    WriteDiagnosticLogAtClose(session, path);
    EXPECT_EQ(ReadFile(path), QStringLiteral("вторая\nтретья\n"));   // rewritten, not appended

    // An unwritable place is ignored.
    WriteDiagnosticLogAtClose(session, dir.filePath(QStringLiteral("missing/folder/Log.txt")));
}

TEST(MainWindow, ExceptionFromAnEventHandlerIsShownAndTheLoopGoesOn)
{
    App();
    TScriptedMessages messages;
    struct Thrower : QObject {
        bool event(QEvent* e) override
        {
            // The exception is thrown only for the user event posted below; every other event goes
            // to QObject.
            if (e->type() == QEvent::User)
                throw std::runtime_error("сбой обработчика");
            return QObject::event(e);
        }
    } thrower;
    // The event is queued and delivered by processEvents. The check below shows that the exception
    // reached the application object, was shown as one error message, and that processEvents
    // returned normally.
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    ASSERT_EQ(messages.Log.size(), 1u);
    EXPECT_EQ(messages.Log[0].Text, QStringLiteral("сбой обработчика"));
    EXPECT_EQ(messages.Log[0].Icon, TMessageIcon::Error);
}

TEST(DiagnosticLogTest, AppendsFromManyThreadsKeepEveryLine)
{
    TDiagnosticLog log;
    std::vector<std::thread> threads;
    // Four threads each append 500 lines at once, so a count of 2000 shows that no append was
    // lost.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &log] {
            for (int i = 0; i < 500; ++i)
                log.Append(QStringLiteral("%1-%2").arg(t).arg(i));
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(log.Count(), 2000);
}

TEST(Entry, StandardButtonsSpeakRussian)
{
    App();
    // The translation is loaded before the box sets its standard buttons, so the button texts come
    // out in Russian.
    ASSERT_TRUE(LoadRussianTranslation(App()));
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Да"));
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Нет"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Отмена"));

    // The file dialog's own texts too.
    QFileDialog files;
    // Native dialogs are switched off so that the widget-based dialog, with its fileNameLabel
    // child, is the one inspected.
    files.setOption(QFileDialog::DontUseNativeDialog);
    const auto* nameLabel = files.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    ASSERT_NE(nameLabel, nullptr);
    EXPECT_TRUE(nameLabel->text().remove(QLatin1Char('&')).startsWith(QStringLiteral("Имя файла"))) << nameLabel->text().toStdString();
}

TEST(Entry, AQuestionThatCannotBeUndoneDefaultsToNo)
{
    App();
    TQtMessages messages;
    // Enter, pressed out of habit, must not delete anything.
    WhenModal<QMessageBox>([](QMessageBox* box) {
        // The default button must be "Нет", so Return answers No.
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Удаление..."));
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(messages.Show(QStringLiteral("Удаление..."), QStringLiteral("Подтвердите удаление"), TMessageIcon::Question,
                            TMessageButtons::YesNoDefaultNo),
              TMessageAnswer::No);
    // In a box with only Yes and No, Escape also gives No.
    WhenModal<QMessageBox>([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_EQ(messages.Show(QStringLiteral("Удаление..."), QStringLiteral("Подтвердите удаление"), TMessageIcon::Question,
                            TMessageButtons::YesNoDefaultNo),
              TMessageAnswer::No);

    // Completing with channels that have no verdict: Enter answers "Нет", Escape "Отмена".
    const QString complete = QStringLiteral("Завершить процесс с каналами без заключения?");
    WhenModal<QMessageBox>([](QMessageBox* box) {
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
        EXPECT_NE(box->button(QMessageBox::Cancel), nullptr);
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(messages.Show(ApplicationTitle(), complete, TMessageIcon::Question, TMessageButtons::YesNoCancelDefaultNo),
              TMessageAnswer::No);
    // When the box has Cancel, Escape gives Cancel instead of No.
    WhenModal<QMessageBox>([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_EQ(messages.Show(ApplicationTitle(), complete, TMessageIcon::Question, TMessageButtons::YesNoCancelDefaultNo),
              TMessageAnswer::Cancel);
}

// The program as an operator's session runs it, on its own database, ended by the signal
// of a log-out or shutdown (SIGTERM) or by Ctrl+C in its terminal (SIGINT) while it shows
// a message box. It must close as if its windows were closed, not keep running.
TEST(Entry, TerminationSignalsEndTheProgramAfterTheDatabaseIsOpen)
{
    // Each signal runs the same scenario in its own fresh home folder and database.
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        TTestFolder home;
        const QString config = home.File(QStringLiteral("config"));
        // The settings file is placed where XDG_CONFIG_HOME, set to this config folder below,
        // leads the program to look.
        QSettings settings(config + QStringLiteral("/Pelicor/Settings.conf"), QSettings::IniFormat);
        const QString databasePath = home.File(QStringLiteral("pelicor.fdb"));
        QString error;
        ASSERT_TRUE(CreateDatabaseFile(databasePath, QString(), &error)) << error.toStdString();
        settings.setValue(SettingNames::DBPath, databasePath);
        settings.setValue(SettingNames::DefaultDevice, 1);   // no port: the program says so in a box
        settings.sync();

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // All per-user folders and the Firebird lock folder are pointed into the temporary home.
        // The started program then reads only the settings written above and cannot meet another
        // instance.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.File(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.Path());
        environment.insert(QStringLiteral("FIREBIRD_LOCK"), home.File(QStringLiteral("lock")));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(PELICOR_PATH), {});
        ASSERT_TRUE(program.waitForStarted(10000));

        // The embedded engine is loaded once the program has opened its database.
        const QString maps = QStringLiteral("/proc/%1/maps").arg(program.processId());
        bool engineLoaded = false;
        // The program's memory map is polled every 20 ms for up to 30 s. Polling stops early if
        // the process ends; waitForFinished serves as the 20 ms pause while it runs.
        for (int waited = 0; waited < 30000 && !engineLoaded && program.state() == QProcess::Running; waited += 20) {
            engineLoaded = ReadFile(maps).contains(QStringLiteral("libEngine"));
            if (!engineLoaded)
                program.waitForFinished(20);
        }
        ASSERT_TRUE(engineLoaded) << program.readAllStandardError().toStdString();

        ::kill(pid_t(program.processId()), signal);
        const bool ended = program.waitForFinished(15000);
        // A program that ignored the signal is killed, so no process outlives the test; the
        // failure is still reported through ended.
        if (!ended) {
            program.kill();
            program.waitForFinished(5000);
        }
        EXPECT_TRUE(ended);
        // A process ended by the signal itself would report a crash exit, so both the exit status
        // and exit code 0 are checked.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    }
}
