#pragma once
// The receive worker of the calibrator link: when armed by a command it reads one reply
// byte by byte, hands it to the link's thread and waits there until the reply handler has
// run. A stop request ends every wait at once, including a hand-over not yet served, so
// Close never deadlocks against a pending delivery.

#include "link/communicator.h"

#include <condition_variable>
#include <mutex>
#include <thread>

class TRDLComPortReadThread
{
public:
    // How a reply ended.
    enum TReplyState : uint8_t {
        ReplyNoData,        // three empty reads
        ReplyComplete,      // ended by CR LF
        ReplyOverflow,      // 100 bytes without CR LF
    };

    // Starts running, unarmed.
    explicit TRDLComPortReadThread(TRDLCommunicator& link);
    // Stops and waits for the end.
    ~TRDLComPortReadThread();

    void Arm();
    void Stop();
    bool DeliveryWaiting();

    // The connection event of "REMOTE" replies; set by Remote, used by the reply handler.
    TConnectionEvent ConnectionEvent;

    // Read limits of one reply.
    static constexpr int kByteTimeoutMs = 600;      // 100 ms per byte plus 500 ms
    static constexpr int kEmptyReadLimit = 3;
    static constexpr int kReplyByteLimit = 100;
    static constexpr int kIdlePollMs = 100;

private:
    void Run();
    TReplyState ReceiveReply();
    // Hands the reply over and waits; false when a stop request came first.
    bool Deliver();
    friend class TRDLCommunicator;
    void ServeDelivery();               // on the link's thread

    TRDLCommunicator& Link;
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Armed = false;
    bool StopRequested = false;
    bool DeliveryPending = false;
    bool DeliveryDone = false;
    int WakeFd = -1;                    // an eventfd that interrupts a waiting read
    std::thread Thread;
};
