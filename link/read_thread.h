#pragma once
// The receive worker of the calibrator link. Armed with a command, it first reads off what
// is still on the line (a late reply to an earlier command) and, after a reply that went
// wrong, waits until the line has been quiet for a while; then it writes the command, reads
// the one reply of the shape the command expects, hands it to the link's thread and waits
// there until the reply handler has run. A stop request ends every wait at once, including
// a hand-over not yet served, so Close never deadlocks against a pending delivery.

#include "link/byte_line.h"
#include "link/frame_codec.h"
#include "link/link_reply.h"

#include <QByteArray>
#include <condition_variable>
#include <mutex>
#include <thread>

class QObject;
class TDiagnosticLog;

// What the worker needs of the link it serves. The link outlives every worker it starts.
struct TReadThreadLink {
    TByteLine* const& Line;                 // the line the link has open (none: nothing is sent)
    QObject* MainThreadTarget;              // a hand-over is served on this object's thread
    std::function<void()> ServeDelivery;    // the link's own: serves whatever its worker has pending
    // The link's reply handler, on the main thread.
    std::function<void(const TLinkReply&, const QByteArray&, TReplyEnd)> HandleReply;
    const TFrameCodec& Codec;               // the family's frames: how long a reply is
};

class TRDLComPortReadThread
{
public:
    // Starts running, unarmed; `log` receives the lines of replies that went wrong.
    TRDLComPortReadThread(TReadThreadLink link, TDiagnosticLog& log);
    // Stops and waits for the end.
    ~TRDLComPortReadThread();

    // Sends `line` for `request` and reads its reply.
    void Arm(const TLinkReply& request, const QByteArray& line);
    void Stop();
    bool DeliveryWaiting();
    // Serves a pending hand-over, on the link's thread.
    void ServeDelivery();

    // The connection event of "REMOTE" replies; set by Remote, used by the reply handler.
    TConnectionEvent ConnectionEvent;

    // Read limits of one reply.
    static constexpr int kByteTimeoutMs = 600;      // 100 ms per byte plus 500 ms
    static constexpr int kEmptyReadLimit = 3;
    static constexpr int kReplyByteLimit = 100;
    static constexpr int kIdlePollMs = 100;
    // After a reply that went wrong the line must have been quiet this long before the next
    // command goes out: as long as the read waits for one byte. Bytes that keep coming
    // delay the command no longer than the drain limit.
    static constexpr int kQuietGuardMs = kByteTimeoutMs;
    static constexpr int kDrainLimitMs = 5000;
    // Commands sent behind the guard after a reply went wrong: the retry, and the command
    // after it, since the retried command may be answered twice.
    static constexpr int kGuardedSends = 2;
    // After a whole reply the line is watched this long before the reply is handed over:
    // a prompt calibrator's reply that a stray frame pushed aside arrives within it. Well
    // inside the browser's tick, so a clean line loses no time.
    static constexpr int kSettleMs = 20;

private:
    void Run();
    // Reads off what is on the line before a command; false when stopping. `discarded`
    // tells whether anything was there.
    bool Drain(const QString& command, bool& discarded);
    // Reads the reply of `request`, noting in it a slow reply or a line gone.
    TReplyEnd ReceiveReply(TLinkReply& request, QByteArray& buffer, bool& stopped);
    // Hands the reply over and waits; false when a stop request came first.
    bool Deliver(const TLinkReply& request, const QByteArray& bytes, TReplyEnd end);

    TReadThreadLink Link;
    TDiagnosticLog& Diagnostic;
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Armed = false;
    TLinkReply ArmedRequest;
    QByteArray ArmedLine;
    bool StopRequested = false;
    bool DeliveryPending = false;
    bool DeliveryDone = false;
    TLinkReply DeliveredRequest;
    QByteArray DeliveredBytes;
    TReplyEnd DeliveredEnd = TReplyEnd::NoData;
    int GuardedSends = 0;               // worker only
    int WakeFd = -1;                    // an eventfd that interrupts a waiting read
    std::thread Thread;
};
