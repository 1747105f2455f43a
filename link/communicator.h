#pragma once
// The serial link to a calibrator of device type 1. The process object owns one for
// the whole run; the port itself is opened only while the archive browser is shown.
//
// Commands are written by the main thread; the receive worker collects each reply byte by
// byte and hands it to the main thread, where the reply handler judges it and sets the
// answered flag that the archive browser polls. One command is outstanding at a time.

#include "link/archive_frames.h"
#include "link/serial_port.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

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

// Called with "Связь с прибором установлена" or "Ошибка связи с прибором" after "REMOTE".
using TConnectionEvent = std::function<void(const QString&)>;

class TRDLCommunicator : public TRSCommunicator
{
public:
    TRDLCommunicator();
    ~TRDLCommunicator() override;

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
    // logged, shown with the caption "Error" and returns false.
    bool Open(const QString& devicePath, uint8_t baudIndex, uint8_t parityIndex, uint8_t stopBitsIndex);
    // Opens the configured port choice.
    bool Open() { return Open(DevicePath, BaudIndex, ParityIndex, StopBitsIndex); }
    bool IsOpen() const { return Port.IsOpen(); }
    // Writes the text and CR LF and arms the receive worker.
    void SendCommand(const QString& text);
    // Stops the receive worker (a reply not yet handed over is dropped) and closes the port.
    void Close();
    // When the port is open: Close, then a fresh, unarmed receive worker. Otherwise nothing.
    void Restart();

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

    // Whether a received reply waits for the main thread to run its handler.
    bool ReplyWaiting() const;

    // Forgets the connection event (its target is going away).
    void ClearConnectionEvent();

    // "Не задан порт прибора\nЗадайте порт в настройках": no usable port is set.
    static QString NoPortText();

    // --- what the reply handler leaves (main thread only) ---------------------------------
    uint8_t CommandType = CommandNone;      // 8, 11 or 12: the command awaiting its reply
    bool Answered = false;                  // set by the handler, cleared by its reader
    uint8_t ParseResult = ParseAccepted;    // of the last archive reply
    TArchiveDecodeState Archive;            // current header, accepted points, current series item
    int SelectedRecord = 0;                 // the record whose points are being read
    TSeriesMeasItemVector SeriesItems;      // filled by the archive browser

    // The bytes of the reply being or last received (read them only in the reply handler
    // or when no command is outstanding), and the last command line as written.
    const QByteArray& ReceiveBuffer() const { return Received; }
    const QByteArray& SendBuffer() const { return Sent; }

    // The text of the command most recently sent, without its line end (program-wide).
    static QString LastCommandText();

private:
    friend class TRDLComPortReadThread;

    void StartWorker();
    void ServeDelivery();           // a pending hand-over of the worker, on the main thread
    void HandleReply();             // the reply handler, on the main thread
    void Log(int stringId, const QString& tail = QString()) const;

    TSerialPort Port;
    TLineSettings Settings;
    QByteArray Received;
    QByteArray Sent;
    std::unique_ptr<QObject> MainThreadTarget;  // runs deliveries in the link's own thread
    std::unique_ptr<TRDLComPortReadThread> Worker;
};
