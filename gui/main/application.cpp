/*
 * Wraps QApplication so that an exception escaping any event handler is shown to the operator and
 * the event loop keeps running. RunProgram installs the message facade before anything can report
 * an error, then names the application and takes the single-instance guard. Only after that does
 * it load the Russian Qt translation, set up window fitting and termination-signal handling, and
 * build the main window. If the main window cannot be created, the error is shown and the exit
 * code is 1; otherwise the code is whatever the event loop returns.
 */
#include "gui/main/application.h"

#include "gui/main/main_window.h"
#include "gui/main/qt_messages.h"
#include "gui/main/single_instance.h"
#include "gui/main/termination_signals.h"
#include "gui/widgets/paths.h"
#include "gui/widgets/window_fit.h"
#include "model/messages.h"
#include "model/string_ids.h"
#include "model/string_table.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <exception>

TPelicorApplication::TPelicorApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool TPelicorApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(&error);
    } catch (...) {
        ShowException(nullptr);
    }
    // After a caught exception the event counts as not handled, and the loop goes on with the next
    // event.
    return false;
}

void ShowException(const std::exception* error)
{
    const QString text = error ? QString::fromLocal8Bit(error->what()) : QString();
    Messages().Show(ApplicationTitle(), text, TMessageIcon::Error, TMessageButtons::Ok);
}

bool LoadRussianTranslation(QApplication& app)
{
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        app.installTranslator(translator);
        return true;
    }
    delete translator;
    return false;
}

int RunProgram(TPelicorApplication& app, TMessageFacade* messages)
{
    // Static, so the installed facade pointer stays valid for the rest of the program, past this
    // function's return.
    static TQtMessages qtMessages;
    InstallMessageFacade(messages ? messages : &qtMessages);

    app.setApplicationDisplayName(QString());
    app.setApplicationVersion(QStringLiteral(PELICOR_VERSION));
    Paths::SetApplicationNames();
    const QString title = StringText(StringId::kApplicationTitle);

    TSingleInstanceGuard guard(QStringLiteral("Calibrator_mutex"));
    // A second instance stops here, before the translation is loaded or any window is created.
    if (!guard.Acquire()) {
        Messages().Show(title, QStringLiteral("Приложение уже запущено!"), TMessageIcon::Information,
                        TMessageButtons::Ok);
        return 0;
    }

    LoadRussianTranslation(app);
    InstallWindowFitting(app);
    TTerminationSignals terminationSignals;

    // The main window's session holds the database (connected at the first show), the link,
    // the settings and the diagnostic log, which starts empty: it holds this run only.
    std::unique_ptr<TMainForm> mainForm;
    try {
        mainForm = std::make_unique<TMainForm>();
        mainForm->show();
    } catch (const std::exception& error) {
        ShowException(&error);
    } catch (...) {
        ShowException(nullptr);
    }
    // Construction or show threw, and ShowException has already reported it, so the program exits
    // with 1 without entering the loop.
    if (!mainForm)
        return 1;
    const int code = app.exec();
    // The window is destroyed here, while the guard and termination handlers declared above it
    // still exist.
    mainForm.reset();
    return code;
}
