#pragma once
// The calibrator simulator: the far end of a pseudo-terminal that answers "REMOTE",
// "ARCHR" and "SERIESR" from an archive description, optionally with faults and at the
// pace of a real line. Used by the pelicor-calsim tool, the tests and the benchmarks.

#include "link/archive_frames.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// The calibrator's two archives; a place that is not listed answers "EMPTY".
struct TSimArchive {
    struct TRecord {
        TArchiveHeader Header;          // PointCount as the calibrator reports it
        TCheckItemDataVector Points;
    };
    std::map<int, TRecord> Records;                 // verification archive by place
    std::map<int, TSeriesMeasItemVector> Series;    // series archive by place

    // Reads the JSON description (see tools/calsim/demo-archive.json).
    static bool FromJson(const QByteArray& json, TSimArchive& archive, QString& error);
};

enum class TSimFault {
    Silence,        // no reply at all
    Busy,           // "BUSY" CR LF instead of the reply
    BadCrc,         // the frame's check sum is wrong
    NoLineEnd,      // the reply without its CR LF
    LineEndInData,  // a frame whose data begin with CR LF (check sum correct)
    Overflow,       // 120 bytes without a line end
    Split,          // the reply in three writes, 30 ms apart
    Hangup,         // the line goes dead (cable pulled) instead of the reply
    Delay,          // the reply comes only after the rule's delay (a stalled calibrator)
    Twice,          // the reply is sent twice, back to back
    HeaderForPoint, // a point request is answered with its record's header
    Empty,          // "EMPTY" instead of the reply (a point missing in the middle of a record)
    TwiceLater,     // the reply, and the same again GapMs later
    Stall,          // the reply only after StallMs; the next request of the same line after RepeatMs
    ForeignPoint,   // a valid point frame nobody asked for, LateMs after the reply
    OtherHeader,    // a header request answered with the header of place OtherPlace
};

// Which requests a fault hits: a range of request numbers (1-based, every request line
// counts) or every request whose line equals a given command.
struct TSimFaultRule {
    TSimFault Fault = TSimFault::Silence;
    int First = 1;
    int Last = INT_MAX;
    QByteArray Command;                 // non-empty: match this line instead of the numbers
    int DelayMs = 2500;                 // Delay: how long the reply waits
    int GapMs = 300;                    // TwiceLater: from the reply to its copy
    int StallMs = 2500;                 // Stall: how long the reply waits
    int RepeatMs = 1000;                // Stall: how long the repeat of the request waits
    int LateMs = 250;                   // ForeignPoint: from the reply to the stray frame
    int OtherPlace = 0;                 // OtherHeader: whose header is sent

    bool Matches(int requestNumber, const QByteArray& line) const;
    // "bad-crc", "busy", ... with a selector "" (every request), "K", "K-M", "K-" or a
    // command line such as "ARCHR 0 P 1".
    static bool Parse(const QString& name, const QString& selector, TSimFaultRule& rule, QString& error);
    static QStringList Names();
};

class TCalibratorSimulator
{
public:
    explicit TCalibratorSimulator(TSimArchive archive = {});
    ~TCalibratorSimulator();
    TCalibratorSimulator(const TCalibratorSimulator&) = delete;
    TCalibratorSimulator& operator=(const TCalibratorSimulator&) = delete;

    // Pace replies as on a line of this many bits per second (0: as fast as the
    // pseudo-terminal goes), with `bitsPerByte` bits per character (start, 8 data, parity,
    // stop); before Start, or for the requests that come after the call.
    void SetBitRate(int bitsPerSecond, int bitsPerByte = 10);
    // The calibrator's archive changes (a record deleted on the device, say).
    void ReplaceArchive(const TSimArchive& archive);
    void AddFault(const TSimFaultRule& rule);
    void ClearFaults();

    // Opens the pseudo-terminal and starts answering. False with a reason on failure.
    bool Start(QString& error);
    // The device path the program opens (the pseudo-terminal's far end).
    QString DevicePath() const { return SlavePath; }
    // The port name as the program lists it, for example pts/3.
    QString PortName() const;
    // Stops answering and closes the pseudo-terminal.
    void Stop();
    // Pulls the cable: the line goes dead at once for whoever has it open.
    void Unplug();
    bool Unplugged() const { return Dead; }

    // The request lines received so far, without their line ends.
    QList<QByteArray> Requests() const;
    int RequestCount() const;
    void ClearRequests();
    // Waits until at least `count` requests arrived; false when `timeoutMs` passed first.
    bool WaitForRequests(int count, int timeoutMs) const;

    // The reply to a request line before faults are applied (empty for no reply).
    TByteVector ReplyTo(const QByteArray& line) const;

private:
    using Clock = std::chrono::steady_clock;
    // A reply waiting for its moment; replies go out one after the other, never mixed.
    struct TOutput {
        Clock::time_point Due;
        TByteVector Bytes;
        bool Split = false;
    };

    void Run();
    void Answer(const QByteArray& line);
    void Schedule(Clock::time_point due, const TByteVector& bytes, bool split = false);
    void Send(const TByteVector& bytes, bool split);
    std::chrono::nanoseconds WireTime(size_t bytes) const;

    TSimArchive Archive;
    std::vector<TSimFaultRule> Faults;
    std::atomic<int> BitsPerSecond{0};
    std::atomic<int> BitsPerByte{10};
    int MasterFd = -1;
    int SlaveFd = -1;                   // kept open, so the line stays up between program opens
    int WakeFd = -1;
    QString SlavePath;
    std::atomic<bool> Stopping{false};
    std::atomic<bool> Dead{false};
    std::thread Thread;
    mutable std::mutex Lock;
    mutable std::condition_variable RequestArrived;
    QList<QByteArray> Received;
    int RequestNumber = 0;
    std::vector<TOutput> Outputs;               // answering thread only, by due time
    std::map<QByteArray, int> RepeatDelayMs;    // a stalled request's repeat, by its line
};
