#pragma once
// SIGTERM (log-out, system shutdown, `kill`) and SIGINT (Ctrl+C in the terminal that started
// the program) end the program the way closing its windows does: open dialogs close, the
// diagnostic log is written and the database is closed in order.
//
// Installed before the database is first opened. The embedded database engine keeps its own
// handlers for these signals: it calls ours as well, and it is told to refuse the stop it
// would otherwise make on its own (which crashed a program caught attaching, and left one
// running without its data).

#include <QObject>

#include <csignal>

class QSocketNotifier;

class TTerminationSignals : public QObject
{
public:
    explicit TTerminationSignals(QObject* parent = nullptr);
    ~TTerminationSignals() override;

    TTerminationSignals(const TTerminationSignals&) = delete;
    TTerminationSignals& operator=(const TTerminationSignals&) = delete;

private:
    void Received();

    QSocketNotifier* Notifier = nullptr;
    struct sigaction PreviousTerm {};
    struct sigaction PreviousInt {};
};
