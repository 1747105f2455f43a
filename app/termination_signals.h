#pragma once
// SIGTERM (log-out, system shutdown, `kill`) and SIGINT (Ctrl+C in the terminal that started
// the program) end the program the way closing its windows does: open dialogs close, the
// diagnostic log is written and the database is closed in order.
//
// Installed before the database is first opened: the embedded database engine then hands
// these signals on to the program instead of cutting its own connections and leaving the
// program running without its data.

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
