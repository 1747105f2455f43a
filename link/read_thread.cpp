#include "link/read_thread.h"

#include "link/diagnostic_log.h"
#include "link/frame_codec.h"
#include "model/string_table.h"

#include <QMetaObject>
#include <QObject>
#include <chrono>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {
constexpr int kLogNoData = 1500;        // "Ответ не принят. Нет данных в приемном буфере. "
constexpr int kLogOverflow = 1501;      // "Ответ не принят. Приемный буфер переполнен. "
constexpr int kLogWrongFrame = 1530;    // "Ответ не принят. Кадр ответа не той длины. "
constexpr int kLogLateBytes = 1531;     // "Отброшены байты, ... Перед командой "
// Write timeouts: 50 ms per byte plus 50 ms.
constexpr int kWriteMsPerByte = 50;
constexpr int kWriteMsExtra = 50;

using Clock = std::chrono::steady_clock;

bool EndsInLineEnd(const QByteArray& bytes)
{
    const qsizetype n = bytes.size();
    return n >= 2 && bytes[n - 2] == '\r' && bytes[n - 1] == '\n';
}
} // namespace

TRDLComPortReadThread::TRDLComPortReadThread(TReadThreadLink link, TDiagnosticLog& log)
    : Link(std::move(link))
    , Diagnostic(log)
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

void TRDLComPortReadThread::Arm(const TLinkReply& request, const QByteArray& line)
{
    std::lock_guard lock(Mutex);
    ArmedRequest = request;
    ArmedLine = line;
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
        TLinkReply request;
        QByteArray line;
        {
            // Idle: the 100 ms poll, cut short when a command arms the worker.
            std::unique_lock lock(Mutex);
            Changed.wait_for(lock, std::chrono::milliseconds(kIdlePollMs), [this] { return Armed || StopRequested; });
            if (StopRequested)
                return;
            if (!Armed)
                continue;
            // Disarmed as the command goes out, so that a command sent from the reply
            // handler arms the worker for its own reply.
            Armed = false;
            request = ArmedRequest;
            line = ArmedLine;
        }
        if (!Link.Line || !Drain(request.Command, request.BytesBefore))
            return;
        Link.Line->Write(line.constData(), size_t(line.size()), kWriteMsPerByte * int(line.size()) + kWriteMsExtra);
        QByteArray reply;
        bool stopped = false;
        const TReplyEnd end = ReceiveReply(request, reply, stopped);
        if (stopped)
            return;
        if (end == TReplyEnd::Complete && request.CommandType != CommandRemote)
            request.BytesAfter = Link.Line->BytesArrive(kSettleMs);
        if (!Deliver(request, reply, end))
            return;
        // The line is not to be trusted until it has been quiet: the reply may still be on
        // its way, or the rest of a frame longer than the one expected.
        if (end != TReplyEnd::Complete)
            GuardedSends = kGuardedSends;
        // Logged with the command that went unanswered, not the one the handler sent next.
        switch (end) {
        case TReplyEnd::NoData: Diagnostic.Append(StringText(kLogNoData) + request.Command); break;
        case TReplyEnd::Overflow: Diagnostic.Append(StringText(kLogOverflow) + request.Command); break;
        case TReplyEnd::WrongFrame: Diagnostic.Append(StringText(kLogWrongFrame) + request.Command); break;
        case TReplyEnd::Complete: break;
        }
    }
}

bool TRDLComPortReadThread::Drain(const QString& command, bool& discarded)
{
    // Whatever waits now came after the last reply ended; after a reply that went wrong the
    // command also waits until nothing more comes for the guard time.
    int quietMs = 0;
    if (GuardedSends > 0) {
        --GuardedSends;
        quietMs = kQuietGuardMs;
    }
    QByteArray late;
    const Clock::time_point limit = Clock::now() + std::chrono::milliseconds(kDrainLimitMs);
    for (;;) {
        uint8_t byte = 0;
        const TByteLine::TReadStatus status = Link.Line->ReadByte(byte, quietMs, WakeFd);
        if (status == TByteLine::TReadStatus::Woken)
            return false;
        if (status == TByteLine::TReadStatus::Nothing || status == TByteLine::TReadStatus::Gone)
            break;      // quiet for the guard time, or the line is gone
        late.append(char(byte));
        // Stray bytes: more of them may follow, and the next command is not safe either.
        quietMs = kQuietGuardMs;
        GuardedSends = std::max(GuardedSends, 1);
        if (Clock::now() >= limit)
            break;
    }
    discarded = !late.isEmpty();
    if (discarded)
        Diagnostic.Append(StringText(kLogLateBytes) + command + QStringLiteral(": %1 байт: ").arg(late.size())
                              + QString::fromLatin1(late.toHex(' ')));
    return true;
}

TReplyEnd TRDLComPortReadThread::ReceiveReply(TLinkReply& request, QByteArray& buffer, bool& stopped)
{
    // "REMOTE" is answered by a text line; an archive command by a frame of a known length,
    // whose data may hold CR LF, or by a text reply such as "EMPTY".
    const TFrameCodec& codec = Link.Codec;
    const size_t frameBytes = request.CommandType == CommandRemote ? 0 : codec.FrameBytesOf(request.Request);
    int emptyReads = 0;
    for (;;) {
        uint8_t byte = 0;
        switch (Link.Line->ReadByte(byte, kByteTimeoutMs, WakeFd)) {
        case TByteLine::TReadStatus::Byte:
            buffer.append(char(byte));
            break;
        case TByteLine::TReadStatus::Nothing:
            // Empty reads count over the whole reply, not only in a row.
            request.Slow = true;
            if (++emptyReads >= kEmptyReadLimit)
                return TReplyEnd::NoData;
            break;
        case TByteLine::TReadStatus::Gone:
            request.LineGone = true;
            return TReplyEnd::NoData;
        case TByteLine::TReadStatus::Woken:
            stopped = true;
            return TReplyEnd::NoData;
        }
        const size_t n = size_t(buffer.size());
        const bool lineEnd = EndsInLineEnd(buffer);
        if (frameBytes == 0) {
            if (lineEnd)
                return TReplyEnd::Complete;
        } else {
            if (lineEnd && codec.IsTextReply(reinterpret_cast<const uint8_t*>(buffer.constData()), n))
                return TReplyEnd::Complete;
            if (n == frameBytes)
                return lineEnd ? TReplyEnd::Complete : TReplyEnd::WrongFrame;
        }
        if (n >= size_t(kReplyByteLimit))
            return TReplyEnd::Overflow;
    }
}

bool TRDLComPortReadThread::Deliver(const TLinkReply& request, const QByteArray& bytes, TReplyEnd end)
{
    std::unique_lock lock(Mutex);
    if (StopRequested)
        return false;
    DeliveredRequest = request;
    DeliveredBytes = bytes;
    DeliveredEnd = end;
    DeliveryPending = true;
    DeliveryDone = false;
    // The call goes through the link, which outlives any worker: a call that arrives
    // after this worker was replaced serves whatever the current one has pending.
    QMetaObject::invokeMethod(Link.MainThreadTarget, Link.ServeDelivery, Qt::QueuedConnection);
    Changed.wait(lock, [this] { return DeliveryDone || StopRequested; });
    return !StopRequested;
}

void TRDLComPortReadThread::ServeDelivery()
{
    TLinkReply request;
    QByteArray bytes;
    TReplyEnd end;
    {
        std::lock_guard lock(Mutex);
        if (!DeliveryPending)
            return;             // withdrawn by a stop request
        DeliveryPending = false;
        request = DeliveredRequest;
        bytes = DeliveredBytes;
        end = DeliveredEnd;
    }
    Link.HandleReply(request, bytes, end);
    std::lock_guard lock(Mutex);
    DeliveryDone = true;
    Changed.notify_all();
}
