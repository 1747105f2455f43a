#pragma once
// The serial link to a calibrator of device type 1. The session owns one for the whole
// run; the port itself is opened only while the archive browser is shown.
//
// A command is handed to the receive worker, which sends it once the line is quiet and
// reads the one reply of the shape the command expects; the reply is judged on the main
// thread and reported, with the request it answers and the decoded frame, to the reply
// handler. One command is outstanding at a time.

#include "link/byte_line.h"
#include "link/link_reply.h"
#include "link/serial_port.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class TDiagnosticLog;
class TRDLComPortReadThread;
class QObject;

class TRSCommunicator
{
public:
    TRSCommunicator() = default;
    virtual ~TRSCommunicator() = default;
    TRSCommunicator(const TRSCommunicator&) = delete;
    TRSCommunicator& operator=(const TRSCommunicator&) = delete;

    // The port dialog's switch "Запись диагностической информации"; off at every start.
    bool Diagnostics = false;
};

// Why the port could not be opened.
enum class TPortOpenError : uint8_t {
    None,
    NotConfigured,      // no port chosen
    Absent,             // no such device
    PermissionDenied,   // the user may not open the device
    InUse,              // another program holds it
    NotAPort,           // the path names something that is not a terminal
    Other,
};

class TRDLCommunicator : public TRSCommunicator
{
public:
    // `log` receives the link's diagnostic lines and outlives the link.
    explicit TRDLCommunicator(TDiagnosticLog& log);
    ~TRDLCommunicator() override;

    // Where this link and its receive worker write their diagnostic lines.
    TDiagnosticLog& Log() const { return Diagnostic; }

    // The operator's port choice (settings and the port dialog).
    QString PortName;               // as listed, for example ttyUSB0; "" = none chosen
    QString DevicePath;             // what is opened: "/dev/" followed by the port name
    uint8_t BaudIndex = 3;          // 0..9, "9600"
    uint8_t ParityIndex = 0;        // 0..2, "Нет"
    uint8_t StopBitsIndex = 0;      // 0..1, "1"

    // The second copy of the diagnostics switch that the transport reads: detailed log lines.
    bool Verbose = false;

    // The device path of a port name.
    static QString DevicePathOf(const QString& portName);
    // Bits per second of a baud index; 0 for an index outside the table.
    static int BaudRateOf(int baudIndex);

    // --- transport -------------------------------------------------------------------
    // Opens and configures the port; true at once when it is open already. A failure is
    // logged and returns false with its kind in LastOpenError and the operator's text in
    // LastOpenErrorText; nothing is shown here.
    bool Open(const QString& devicePath, uint8_t baudIndex, uint8_t parityIndex, uint8_t stopBitsIndex);
    // Opens the configured port choice; no device path is the error NotConfigured.
    bool Open();
    // Takes `line` instead of a serial port (the tests' in-process line); the line settings
    // do not apply to it.
    void OpenLine(std::unique_ptr<TByteLine> line);
    bool IsOpen() const { return Line && Line->IsOpen(); }
    // The device path of the open serial port; "" when closed or on another line.
    QString OpenPath() const { return IsOpen() && Line == &Port ? OpenedPath : QString(); }
    // Hands the text and CR LF to the receive worker, which sends it once the line is quiet.
    void SendCommand(const QString& text);
    // Stops the receive worker (a reply not yet handed over is dropped) and closes the port.
    void Close();
    // When the port is open: Close, then a fresh, unarmed receive worker. Otherwise nothing.
    void Restart();

    TPortOpenError LastOpenError = TPortOpenError::None;
    QString LastOpenErrorText;
    // The operator's text for a failed open of `devicePath` (the system's text for Other).
    static QString OpenErrorText(TPortOpenError error, const QString& devicePath, const QString& systemText = {});
    // "Не задан порт прибора\nЗадайте порт в настройках": no port is set.
    static QString NoPortText();
    // "Порт прибора ... не найден ...": the configured port is not on this computer.
    static QString AbsentPortText(const QString& portName);

    // The line settings the next Open applies (9600 bit/s, no parity, one stop bit at first).
    const TLineSettings& LineSettings() const { return Settings; }
    // The line settings in force on the open port, as the driver reports them.
    bool QueryPortSettings(TLineSettings& settings) const { return Port.QueryLineSettings(settings); }

    // --- commands ----------------------------------------------------------------------
    // "REMOTE"; the event (or none) receives the connection text when the reply is judged.
    bool Remote(TConnectionEvent event = {});
    // "ARCHR n I" (part 0, the header) or "ARCHR n P m" (part 1, point m); another part
    // writes nothing and returns false.
    bool ReadArchive(int record, int part, int point);
    // "SERIESR n m".
    bool ReadSeries(int series, int item);

    // Receives the outcome of every command, on the main thread; {} for none.
    void SetReplyHandler(TReplyHandler handler) { Handler = std::move(handler); }
    // The outcome of the command last judged, and how many were judged since construction.
    const TLinkReply& LastReply() const { return Last; }
    int ReplyCount() const { return Replies; }

    // Whether a received reply waits for the main thread to run its handler.
    bool ReplyWaiting() const;
    // Whether bytes wait on the line that no request asked for (a reply handled already
    // cannot be followed by more of it on a quiet line).
    bool BytesWaiting() const { return Line && Line->BytesArrive(0); }

    // Forgets the connection event and the reply handler (their target is going away).
    void ClearConnectionEvent();

    // The last command line as written.
    const QByteArray& SendBuffer() const { return Sent; }

    // The text of the command most recently sent on this link, without its line end.
    QString LastCommandText() const;

private:
    // Written by the thread that sends, read by any.
    mutable QMutex LastCommandLock;
    QString LastCommand;

    void StartWorker();
    void ServeDelivery();           // a pending hand-over of the worker, on the main thread
    // The reply handler, on the main thread: judges what the worker read for `request`.
    void HandleReply(const TLinkReply& request, const QByteArray& bytes, TReplyEnd end);
    void LogLine(int stringId, const QString& tail = QString()) const;
    bool SendRequest(TLinkReply request);

    TDiagnosticLog& Diagnostic;
    TSerialPort Port;
    std::unique_ptr<TByteLine> OwnLine;     // a line handed in by OpenLine
    TByteLine* Line = nullptr;              // the line in use: &Port or OwnLine
    QString OpenedPath;
    TLineSettings Settings;
    QByteArray Sent;
    TReplyHandler Handler;
    TLinkReply Last;
    int Replies = 0;
    std::unique_ptr<QObject> MainThreadTarget;  // runs deliveries in the link's own thread
    std::unique_ptr<TRDLComPortReadThread> Worker;
};
