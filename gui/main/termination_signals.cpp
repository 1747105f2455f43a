#include "gui/main/termination_signals.h"

#include "db/database_file.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The handler only writes into a pipe; the event loop reads it (nothing else is safe
// inside a signal handler).
int SignalPipe[2] = {-1, -1};

extern "C" void OnTerminationSignal(int number)
{
    const int savedErrno = errno;
    const char byte = char(number);
    [[maybe_unused]] const ssize_t written = ::write(SignalPipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

TTerminationSignals::TTerminationSignals(QObject* parent)
    : QObject(parent)
{
    if (SignalPipe[0] < 0 && ::pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    Notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, this);
    connect(Notifier, &QSocketNotifier::activated, this, &TTerminationSignals::Received);

    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &PreviousTerm);
    sigaction(SIGINT, &action, &PreviousInt);
    KeepEngineRunningOnTerminationSignals();
}

TTerminationSignals::~TTerminationSignals()
{
    if (!Notifier)
        return;
    sigaction(SIGTERM, &PreviousTerm, nullptr);
    sigaction(SIGINT, &PreviousInt, nullptr);
}

void TTerminationSignals::Received()
{
    char bytes[16];
    while (::read(SignalPipe[0], bytes, sizeof bytes) > 0) {
    }
    // Closes every window as the window system would (a modal dialog first), then ends the
    // event loop; a window that refuses to close keeps the program running.
    QCoreApplication::quit();
}
