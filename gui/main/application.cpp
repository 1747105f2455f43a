#include "gui/main/application.h"

#include "db/database.h"
#include "gui/main/main_window.h"
#include "gui/main/qt_messages.h"
#include "gui/main/single_instance.h"
#include "gui/main/termination_signals.h"
#include "gui/widgets/paths.h"
#include "gui/widgets/window_fit.h"
#include "link/diagnostic_log.h"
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
    static TQtMessages qtMessages;
    InstallMessageFacade(messages ? messages : &qtMessages);

    app.setApplicationDisplayName(QString());
    app.setApplicationVersion(QStringLiteral(PELICOR_VERSION));
    Paths::SetApplicationNames();
    const QString title = StringText(StringId::kApplicationTitle);

    TSingleInstanceGuard guard(QStringLiteral("Calibrator_mutex"));
    if (!guard.Acquire()) {
        Messages().Show(title, QStringLiteral("Приложение уже запущено!"), TMessageIcon::Information,
                        TMessageButtons::Ok);
        return 0;
    }

    // The diagnostic log holds this run of the program only.
    DiagnosticLog::Clear();
    LoadRussianTranslation(app);
    InstallWindowFitting(app);
    TTerminationSignals terminationSignals;

    // The database connection comes first and goes last; it connects at the first show.
    TDatabase database;
    std::unique_ptr<TMainForm> mainForm;
    try {
        mainForm = std::make_unique<TMainForm>(database);
        mainForm->show();
    } catch (const std::exception& error) {
        ShowException(&error);
    } catch (...) {
        ShowException(nullptr);
    }
    if (!mainForm)
        return 1;
    const int code = app.exec();
    mainForm.reset();
    return code;
}
