/*
 * Builds the main window. It owns the calibrator process and the result store for the whole run,
 * and keeps the template dialog's filter and start folder. Its only menu opens the about box. On
 * close it writes the diagnostic log before the window is allowed to close.
 */
#include "app/main_window.h"

#include "app/paths.h"
#include "link/communicator.h"
#include "link/diagnostic_log.h"
#include "model/messages.h"
#include "model/string_table.h"

#include <QCloseEvent>
#include <QMenuBar>

TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent)
    , Process(std::make_unique<TCalibrator>())
    , ResultStore(std::make_unique<TChannelDataStore>())
    , TemplateFilter(QtNameFilter(StringText(45)))
    , TemplateFolder(Paths::TemplateFolder())
{
    setWindowTitle(StringText(2000));
    CreateMenus();
    resize(900, 600);
}

TMainForm::~TMainForm() = default;

void TMainForm::CreateMenus()
{
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Помощь"));
    help->addAction(QStringLiteral("О программе"), this, &TMainForm::ShowAbout);
}

QString TMainForm::AboutText()
{
    return StringText(2000) + QStringLiteral("\n\nВерсия программы: ") + QStringLiteral(PELICOR_VERSION)
         + QStringLiteral("\nВерсия базы данных: 1.0");
}

void TMainForm::ShowAbout()
{
    Messages().Show(QStringLiteral("О программе"), AboutText(), TMessageIcon::Information, TMessageButtons::Ok);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // The window always closes; the log is written first, and only when the link has diagnostics
    // switched on.
    WriteDiagnosticLogAtClose(*Process, Paths::LogFilePath());
    event->accept();
}

QString QtNameFilter(const QString& barFilter)
{
    // For example, "Шаблоны|*.xml;*.txt" becomes "Шаблоны (*.xml *.txt)". A text without a bar is
    // returned unchanged.
    const qsizetype bar = barFilter.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return barFilter;
    const QString description = barFilter.left(bar);
    const QString pattern = barFilter.mid(bar + 1).replace(QLatin1Char(';'), QLatin1Char(' '));
    // When the description already ends in the converted pattern in brackets, it is returned alone
    // so the pattern is not shown twice.
    if (description.contains(QLatin1Char('(') + pattern + QLatin1Char(')')))
        return description;
    return description + QStringLiteral(" (") + pattern + QLatin1Char(')');
}

void WriteDiagnosticLogAtClose(const TCalibrator& process, const QString& path)
{
    // Nothing is written when the process has no link object.
    if (process.Link && process.Link->Diagnostics)
        DiagnosticLog::WriteTo(path);   // an unwritable file is not reported
}
