#pragma once
// The serial link to a calibrator: TCalibratorLink is what the program uses, TRDLCommunicator
// the serial-port link that speaks a family's frame codec (link/frame_codec.h). The
// session owns one for the whole run; the port itself is opened only while the archive
// browser is shown.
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
struct TFrameCodec;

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

// The link to a calibrator as the program uses it: the operator's port choice, the port
// and the family's commands; the reply handler receives every outcome.
class TCalibratorLink
{
public:
    TCalibratorLink() = default;
    virtual ~TCalibratorLink() = default;
    TCalibratorLink(const TCalibratorLink&) = delete;
    TCalibratorLink& operator=(const TCalibratorLink&) = delete;

    // The port dialog's switch "Запись диагностической информации"; off at every start.
    bool Diagnostics = false;
    // The second copy of the diagnostics switch that the transport reads: detailed log lines.
    bool Verbose = false;

    // The operator's port choice (settings and the port dialog).
    QString PortName;               // as listed, for example ttyUSB0; "" = none chosen
    QString DevicePath;             // what is opened: "/dev/" followed by the port name
    uint8_t BaudIndex = 3;          // 0..9, "9600"
    uint8_t ParityIndex = 0;        // 0..2, "Нет"
    uint8_t StopBitsIndex = 0;      // 0..1, "1"

    // Why the last Open failed, and the operator's text for it.
    TPortOpenError LastOpenError = TPortOpenError::None;
    QString LastOpenErrorText;

    // The device path of a port name.
    static QString DevicePathOf(const QString& portName);
    // Bits per second of a baud index; 0 for an index outside the table.
    static int BaudRateOf(int baudIndex);
    // The operator's text for a failed open of `devicePath` (the system's text for Other).
    static QString OpenErrorText(TPortOpenError error, const QString& devicePath, const QString& systemText = {});
    // "Не задан порт прибора\nЗадайте порт в настройках": no port is set.
    static QString NoPortText();
    // "Порт прибора ... не найден ...": the configured port is not on this computer.
    static QString AbsentPortText(const QString& portName);

    // Where this link writes its diagnostic lines.
    virtual TDiagnosticLog& Log() const = 0;
    // The commands and frames of the family this link talks to.
    virtual const TFrameCodec& Codec() const = 0;

    // --- transport -------------------------------------------------------------------
    // Opens and configures the port; true at once when it is open already. A failure is
    // logged and returns false with its kind in LastOpenError and the operator's text in
    // LastOpenErrorText; nothing is shown here.
    virtual bool Open(const QString& devicePath, uint8_t baudIndex, uint8_t parityIndex, uint8_t stopBitsIndex) = 0;
    // Opens the configured port choice; no device path is the error NotConfigured.
    virtual bool Open() = 0;
    // Takes `line` instead of a serial port (the tests' in-process line); the line settings
    // do not apply to it.
    virtual void OpenLine(std::unique_ptr<TByteLine> line) = 0;
    virtual bool IsOpen() const = 0;
    // The device path of the open serial port; "" when closed or on another line.
    virtual QString OpenPath() const = 0;
    // Hands the text and CR LF to the line once it is quiet.
    virtual void SendCommand(const QString& text) = 0;
    // Stops reading (a reply not yet handed over is dropped) and closes the port.
    virtual void Close() = 0;
    // When the port is open: Close, then ready to read again. Otherwise nothing.
    virtual void Restart() = 0;
    // The line settings the next Open applies, and those in force on the open port.
    virtual const TLineSettings& LineSettings() const = 0;
    virtual bool QueryPortSettings(TLineSettings& settings) const = 0;

    // --- commands ----------------------------------------------------------------------
    // Asks for remote control; the event (or none) receives the connection text when the
    // reply is judged.
    virtual bool Remote(TConnectionEvent event = {}) = 0;
    // A record's header (part 0) or its point `point` (part 1); another part sends nothing
    // and returns false.
    virtual bool ReadArchive(int record, int part, int point) = 0;
    // Item `item` of series `series`.
    virtual bool ReadSeries(int series, int item) = 0;

    // Receives the outcome of every command, on the main thread; {} for none.
    virtual void SetReplyHandler(TReplyHandler handler) = 0;
    // The outcome of the command last judged, and how many were judged since construction.
    virtual const TLinkReply& LastReply() const = 0;
    virtual int ReplyCount() const = 0;
    // Whether a received reply waits for the main thread to run its handler.
    virtual bool ReplyWaiting() const = 0;
    // Whether bytes wait on the line that no request asked for.
    virtual bool BytesWaiting() const = 0;
    // Forgets the connection event and the reply handler (their target is going away).
    virtual void ClearConnectionEvent() = 0;
    // The last command line as written, and its text without the line end.
    virtual const QByteArray& SendBuffer() const = 0;
    virtual QString LastCommandText() const = 0;
};

// The serial-port link: a receive worker reads the replies, the codec judges them.
class TRDLCommunicator : public TCalibratorLink
{
public:
    // `log` receives the link's diagnostic lines and outlives the link; `codec` is the
    // family's (by default that of the first family with a link).
    explicit TRDLCommunicator(TDiagnosticLog& log);
    TRDLCommunicator(TDiagnosticLog& log, const TFrameCodec& codec);
    ~TRDLCommunicator() override;

    TDiagnosticLog& Log() const override { return Diagnostic; }
    const TFrameCodec& Codec() const override { return FrameCodec; }

    bool Open(const QString& devicePath, uint8_t baudIndex, uint8_t parityIndex, uint8_t stopBitsIndex) override;
    bool Open() override;
    void OpenLine(std::unique_ptr<TByteLine> line) override;
    bool IsOpen() const override { return Line && Line->IsOpen(); }
    QString OpenPath() const override { return IsOpen() && Line == &Port ? OpenedPath : QString(); }
    void SendCommand(const QString& text) override;
    void Close() override;
    void Restart() override;
    const TLineSettings& LineSettings() const override { return Settings; }
    bool QueryPortSettings(TLineSettings& settings) const override { return Port.QueryLineSettings(settings); }

    bool Remote(TConnectionEvent event = {}) override;
    bool ReadArchive(int record, int part, int point) override;
    bool ReadSeries(int series, int item) override;

    void SetReplyHandler(TReplyHandler handler) override { Handler = std::move(handler); }
    const TLinkReply& LastReply() const override { return Last; }
    int ReplyCount() const override { return Replies; }
    bool ReplyWaiting() const override;
    // A reply handled already cannot be followed by more of it on a quiet line.
    bool BytesWaiting() const override { return Line && Line->BytesArrive(0); }
    void ClearConnectionEvent() override;
    const QByteArray& SendBuffer() const override { return Sent; }
    QString LastCommandText() const override;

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
    const TFrameCodec& FrameCodec;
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

// The link of the run: a serial-port link speaking `codec`.
std::unique_ptr<TCalibratorLink> MakeCalibratorLink(TDiagnosticLog& log, const TFrameCodec& codec);
