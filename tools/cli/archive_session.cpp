/*
 * Drives the archive browser without its dialog. Each public call starts one browser action, then
 * runs a local event loop whose timer calls Browser.Tick until the browser's TimerActive drops,
 * and finally reads the browser's outcome fields (Connected, Rows, Accepted). Connect has to come
 * first because it is the call that shows the browser, and the destructor closes the browser only
 * when it was shown.
 */
#include "tools/cli/archive_session.h"

#include "link/communicator.h"
#include "model/calibrator.h"

#include <QEventLoop>
#include <QTimer>

TArchiveSession::TArchiveSession(TCalibrator& process, TCalibratorLink& link, TDiagnosticLog& log)
    : Process(process)
    , Link(link)
    , Browser(process, link, log)
{
    // Notices go on to Tell as plain text, and only when a receiver is set.
    Browser.Tell = [this](const TArchiveBrowser::TNotice& notice) {
        if (Tell)
            Tell(notice.Text);
    };
    // When no TakeIncomplete is set, the incomplete record is not taken.
    Browser.TakeIncomplete = [this](const QString& question) { return TakeIncomplete && TakeIncomplete(question); };
}

TArchiveSession::~TArchiveSession()
{
    if (Shown)
        Browser.Close();
}

void TArchiveSession::RunUntilIdle()
{
    // Every request of the browser ends (answered, or given up after its retries), so the
    // loop ends too.
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(TArchiveBrowser::kTickMs);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        Browser.Tick();
        if (!Browser.TimerActive)
            loop.quit();
    });
    // If the action started no timer, this returns at once rather than running a loop that no tick
    // would ever quit.
    if (!Browser.TimerActive)
        return;
    tick.start();
    loop.exec();
}

bool TArchiveSession::Connect()
{
    Shown = true;
    Browser.Show();
    if (!Link.IsOpen() || !Browser.TimerActive)
        return false;
    RunUntilIdle();
    return Browser.Connected;
}

bool TArchiveSession::List(int archiveType, std::vector<QStringList>& rows)
{
    Browser.SetArchiveType(archiveType);
    Browser.Refresh();
    RunUntilIdle();
    rows = Browser.Rows;
    // Success means exactly one row per place, so a listing cut short returns false, while rows
    // still gets what was listed.
    return int(rows.size()) == TArchiveBrowser::kPlaces;
}

bool TArchiveSession::Read(int row)
{
    Browser.Read(row);
    RunUntilIdle();
    return Browser.Accepted;
}
