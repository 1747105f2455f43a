#include "link/read_thread.h"

#include "link/diagnostic_log.h"
#include "model/string_table.h"

#include <QMetaObject>
#include <QObject>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {
constexpr int kLogNoData = 1500;        // "Ответ не принят. Нет данных в приемном буфере. "
constexpr int kLogOverflow = 1501;      // "Ответ не принят. Приемный буфер переполнен. "
} // namespace

TRDLComPortReadThread::TRDLComPortReadThread(TRDLCommunicator& link)
    : Link(link)
    , WakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    Thread = std::thread([this] { Run(); });
}

TRDLComPortReadThread::~TRDLComPortReadThread()
{
    Stop();
    if (WakeFd >= 0)
        ::close(WakeFd);
}

void TRDLComPortReadThread::Arm()
{
    std::lock_guard lock(Mutex);
    Armed = true;
    Changed.notify_all();
}

void TRDLComPortReadThread::Stop()
{
    {
        std::lock_guard lock(Mutex);
        StopRequested = true;
        DeliveryPending = false;    // a hand-over not yet served is withdrawn
        Changed.notify_all();
    }
    if (WakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(WakeFd, &one, sizeof one);
    }
    if (Thread.joinable())
        Thread.join();
}

bool TRDLComPortReadThread::DeliveryWaiting()
{
    std::lock_guard lock(Mutex);
    return DeliveryPending;
}

void TRDLComPortReadThread::Run()
{
    for (;;) {
        {
            // Idle: the 100 ms poll, cut short when a command arms the worker.
            std::unique_lock lock(Mutex);
            Changed.wait_for(lock, std::chrono::milliseconds(kIdlePollMs), [this] { return Armed || StopRequested; });
            if (StopRequested)
                return;
            if (!Armed)
                continue;
            // Disarmed as the reply begins, so that a command sent from the reply handler
            // arms the worker for its own reply.
            Armed = false;
        }
        const TReplyState state = ReceiveReply();
        if (!Deliver())
            return;
        if (state == ReplyNoData)
            DiagnosticLog::Append(StringText(kLogNoData) + TRDLCommunicator::LastCommandText());
        else if (state == ReplyOverflow)
            DiagnosticLog::Append(StringText(kLogOverflow) + TRDLCommunicator::LastCommandText());
    }
}

TRDLComPortReadThread::TReplyState TRDLComPortReadThread::ReceiveReply()
{
    QByteArray& buffer = Link.Received;
    buffer.clear();
    int emptyReads = 0;
    for (;;) {
        uint8_t byte = 0;
        switch (Link.Port.ReadByte(byte, kByteTimeoutMs, WakeFd)) {
        case TSerialPort::TReadStatus::Byte:
            buffer.append(char(byte));
            break;
        case TSerialPort::TReadStatus::Nothing:
            // Empty reads count over the whole reply, not only in a row.
            if (++emptyReads >= kEmptyReadLimit)
                return ReplyNoData;
            break;
        case TSerialPort::TReadStatus::Woken:
            return ReplyNoData;     // stopping; the reply is dropped
        }
        const qsizetype n = buffer.size();
        if (n >= 2 && buffer[n - 2] == '\r' && buffer[n - 1] == '\n')
            return ReplyComplete;
        if (n >= kReplyByteLimit)
            return ReplyOverflow;
    }
}

bool TRDLComPortReadThread::Deliver()
{
    std::unique_lock lock(Mutex);
    if (StopRequested)
        return false;
    DeliveryPending = true;
    DeliveryDone = false;
    // The call goes through the link, which outlives any worker: a call that arrives
    // after this worker was replaced serves whatever the current one has pending.
    TRDLCommunicator* link = &Link;
    QMetaObject::invokeMethod(Link.MainThreadTarget.get(), [link] { link->ServeDelivery(); }, Qt::QueuedConnection);
    Changed.wait(lock, [this] { return DeliveryDone || StopRequested; });
    return !StopRequested;
}

void TRDLComPortReadThread::ServeDelivery()
{
    {
        std::lock_guard lock(Mutex);
        if (!DeliveryPending)
            return;             // withdrawn by a stop request
        DeliveryPending = false;
    }
    Link.HandleReply();
    std::lock_guard lock(Mutex);
    DeliveryDone = true;
    Changed.notify_all();
}
