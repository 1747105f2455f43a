/*
 * Runs the serial link to the calibrator. TRDLCommunicator opens a port, or takes a TByteLine, and
 * starts a receive worker on it. Each command becomes a TLinkReply request that the worker writes
 * and whose reply it reads. Replies come back through HandleReply, which judges "REMOTE" replies
 * or decodes archive frames with the frame codec, stores the reply in Last, counts it, and calls
 * the connection event and then the reply handler. Requests reach the line only after Open or
 * OpenLine has set Line and started the worker. Close stops the worker before it closes the line.
 * LastCommand is read and written under LastCommandLock.
 */
#include "link/communicator.h"

#include "link/diagnostic_log.h"
#include "link/frame_codec.h"
#include "link/read_thread.h"
#include "model/string_table.h"

#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QStringDecoder>
#include <QStringEncoder>
#include <array>
#include <cerrno>
#include <chrono>
#include <grp.h>
#include <sys/stat.h>
#include <thread>

namespace {

// The baud index maps to this table in order, so index 3 gives 9600; BaudRateOf returns 0 for an
// index outside it.
constexpr std::array<int, 10> kBaudRates = {2400, 4800, 7200, 9600, 14400, 19200, 28800, 38400, 57600, 115200};

// The lines settle after DTR and RTS are raised before the first command.
constexpr auto kSettleTime = std::chrono::milliseconds(150);

constexpr int kLogReplyStart = 1504;        // "Начало разбора ответа. "
constexpr int kLogCommandBuffered = 1505;   // "Команда записана в буфер. "
constexpr int kLogPurgeFailed = 1506;
constexpr int kLogPurgeOk = 1507;
constexpr int kLogOpenFailed = 1521;        // "IOCOM, ошибка создания handle, "

const QString kConnectionUp = QStringLiteral("Связь с прибором установлена");
const QString kConnectionDown = QStringLiteral("Ошибка связи с прибором");
const QString kNoPort = QStringLiteral("Не задан порт прибора\nЗадайте порт в настройках");
const QString kPortAbsent = QStringLiteral("Порт прибора %1 не найден\nПроверьте, подключён ли прибор, или выберите другой порт в настройках");
const QString kPortDenied = QStringLiteral(
    "Нет доступа к порту прибора %1\nПользователь должен входить в группу %2, которой принадлежит порт: "
    "администратор добавляет его в эту группу, после чего нужно выйти из системы и войти снова");
const QString kPortInUse = QStringLiteral("Порт прибора %1 занят другой программой\nЗакройте её и повторите");
const QString kNotAPort = QStringLiteral("%1 не является последовательным портом\nВыберите порт прибора в настройках");
const QString kPortOther = QStringLiteral("Порт прибора %1 открыть не удалось: %2");
const QString kOpenFailed = QStringLiteral("Ошибка инициализации порта. %s");

// Sorts the errno from opening the port into the categories that choose the operator's message;
// unlisted errors become Other, which quotes the system text.
TPortOpenError OpenErrorOf(int error)
{
    switch (error) {
    case ENOENT: case ENODEV: case ENXIO: return TPortOpenError::Absent;
    case EACCES: case EPERM: return TPortOpenError::PermissionDenied;
    case EBUSY: return TPortOpenError::InUse;
    case ENOTTY: case EISDIR: return TPortOpenError::NotAPort;
    default: return TPortOpenError::Other;
    }
}

// The group that owns the device, whose members may open it; "dialout" when unknown.
QString OwningGroup(const QString& devicePath)
{
    // A failed stat, an unknown group or group id 0 all fall back to "dialout".
    struct stat info {};
    if (::stat(devicePath.toLocal8Bit().constData(), &info) == 0)
        if (const group* g = ::getgrgid(info.st_gid); g && g->gr_name && g->gr_gid != 0)
            return QString::fromLocal8Bit(g->gr_name);
    return QStringLiteral("dialout");
}

// Command lines and reply texts travel in code page 1251.
QByteArray ToCodePage(const QString& text)
{
    QStringEncoder encoder("windows-1251");
    // Falls back to Latin-1 when no windows-1251 codec is available.
    return encoder.isValid() ? QByteArray(encoder.encode(text)) : text.toLatin1();
}
QString FromCodePage(const QByteArray& bytes)
{
    QStringDecoder decoder("windows-1251");
    return decoder.isValid() ? QString(decoder.decode(bytes)) : QString::fromLatin1(bytes);
}

} // namespace

TRDLCommunicator::TRDLCommunicator(TDiagnosticLog& log)
    : TRDLCommunicator(log, FirstLinkCodec())
{
}

TRDLCommunicator::TRDLCommunicator(TDiagnosticLog& log, const TFrameCodec& codec)
    : Diagnostic(log)
    , FrameCodec(codec)
    , MainThreadTarget(std::make_unique<QObject>())
{
    // The receive worker starts with the line: a link that is never opened costs no thread.
}

TRDLCommunicator::~TRDLCommunicator()
{
    // Close stops the worker before closing the line, so its callbacks into this object end first.
    Close();
}

QString TCalibratorLink::DevicePathOf(const QString& portName)
{
    // "ttyUSB0" becomes "/dev/ttyUSB0"; OpenErrorText strips the prefix again for its messages.
    return QStringLiteral("/dev/") + portName;
}

int TCalibratorLink::BaudRateOf(int baudIndex)
{
    return baudIndex >= 0 && baudIndex < int(kBaudRates.size()) ? kBaudRates[size_t(baudIndex)] : 0;
}

QString TRDLCommunicator::LastCommandText() const
{
    QMutexLocker locker(&LastCommandLock);
    return LastCommand;
}

void TRDLCommunicator::StartWorker()
{
    // The worker gets the line, the target object, the codec and two callbacks. Both callbacks
    // capture `this`, which is why Close stops the worker before the communicator goes away.
    Worker = std::make_unique<TRDLComPortReadThread>(
        TReadThreadLink{Line, MainThreadTarget.get(), [this] { ServeDelivery(); },
                        [this](const TLinkReply& request, const QByteArray& bytes, TReplyEnd end) {
                            HandleReply(request, bytes, end);
                        },
                        FrameCodec},
        Diagnostic);
}

void TRDLCommunicator::ServeDelivery()
{
    if (Worker)
        Worker->ServeDelivery();
}

void TRDLCommunicator::LogLine(int stringId, const QString& tail) const
{
    Diagnostic.Append(StringText(stringId) + tail);
}

bool TRDLCommunicator::Open()
{
    // An open link returns true without applying the stored settings again.
    if (IsOpen())
        return true;
    // An empty stored path gives NotConfigured without touching any port.
    if (DevicePath.isEmpty()) {
        LastOpenError = TPortOpenError::NotConfigured;
        LastOpenErrorText = NoPortText();
        LogLine(kLogOpenFailed, LastOpenErrorText);
        return false;
    }
    return Open(DevicePath, BaudIndex, ParityIndex, StopBitsIndex);
}

bool TRDLCommunicator::Open(const QString& devicePath, uint8_t baudIndex, uint8_t parityIndex, uint8_t stopBitsIndex)
{
    if (IsOpen())
        return true;
    // An index outside its table leaves that setting as it was.
    if (const int rate = BaudRateOf(baudIndex); rate != 0)
        Settings.BaudRate = rate;
    // Parity index 0 to 2 maps directly, and stop-bit index 0 or 1 gives 1 or 2 stop bits.
    if (parityIndex <= 2)
        Settings.Parity = TParity(parityIndex);
    if (stopBitsIndex <= 1)
        Settings.StopBits = stopBitsIndex + 1;

    int error = 0;
    QString systemText;
    // On failure, the error category and the operator text are kept for the caller, and the log
    // line carries the system text and the path.
    if (!Port.Open(devicePath, Settings, error, systemText)) {
        LastOpenError = OpenErrorOf(error);
        LastOpenErrorText = OpenErrorText(LastOpenError, devicePath, systemText);
        LogLine(kLogOpenFailed, FormatText(kOpenFailed, {systemText}) + QStringLiteral(" (") + devicePath + QLatin1Char(')'));
        return false;
    }
    LastOpenError = TPortOpenError::None;
    LastOpenErrorText.clear();
    // Purging after the settle wait drops whatever arrived on either queue while the lines
    // settled.
    std::this_thread::sleep_for(kSettleTime);
    Port.PurgeInput();
    Port.PurgeOutput();
    // Line points at the member Port here; OwnLine holds a line only after OpenLine.
    Line = &Port;
    OpenedPath = devicePath;
    // Clears the command bytes, so nothing from a previous session is left over.
    Sent.clear();
    // After an explicit Close no worker runs; an open port always has one.
    if (!Worker)
        StartWorker();
    return true;
}

void TRDLCommunicator::OpenLine(std::unique_ptr<TByteLine> line)
{
    // Close stops any worker and closes the port, so the given line replaces them; a worker is
    // started unconditionally.
    Close();
    OwnLine = std::move(line);
    Line = OwnLine.get();
    OpenedPath.clear();
    Sent.clear();
    StartWorker();
}

QString TCalibratorLink::OpenErrorText(TPortOpenError error, const QString& devicePath, const QString& systemText)
{
    // Messages name the port without "/dev/", except NotAPort, which shows the full path.
    const QString name = devicePath.startsWith(QStringLiteral("/dev/")) ? devicePath.mid(5) : devicePath;
    switch (error) {
    case TPortOpenError::None: return {};
    case TPortOpenError::NotConfigured: return NoPortText();
    case TPortOpenError::Absent: return AbsentPortText(name);
    case TPortOpenError::PermissionDenied: return kPortDenied.arg(name, OwningGroup(devicePath));
    case TPortOpenError::InUse: return kPortInUse.arg(name);
    case TPortOpenError::NotAPort: return kNotAPort.arg(devicePath);
    case TPortOpenError::Other: return kPortOther.arg(name, systemText);
    }
    return {};
}

QString TCalibratorLink::AbsentPortText(const QString& portName)
{
    return kPortAbsent.arg(portName);
}

void TRDLCommunicator::SendCommand(const QString& text)
{
    TLinkReply request;
    // A free-text command travels as a "REMOTE"-type request, so its reply is judged by
    // JudgeRemoteReply.
    request.CommandType = CommandRemote;
    request.Command = text;
    SendRequest(request);
}

bool TRDLCommunicator::SendRequest(TLinkReply request)
{
    const QString& text = request.Command;
    {
        QMutexLocker locker(&LastCommandLock);
        LastCommand = text;
    }
    // The command is sent in code page 1251 followed by CR LF; a 6-character ASCII command becomes
    // 8 bytes.
    Sent = ToCodePage(text) + QByteArrayLiteral("\r\n");
    if (Verbose)
        LogLine(kLogCommandBuffered, text);
    // A failed purge is only logged; the command is still handed to the worker.
    const bool purged = Line && Line->PurgeOutput();
    if (Verbose)
        LogLine(purged ? kLogPurgeOk : kLogPurgeFailed, text);
    // The worker reads off what is still on the line, writes the command and reads its reply.
    if (Worker && Line)
        Worker->Arm(request, Sent);
    return true;
}

void TRDLCommunicator::Close()
{
    // The worker is stopped first so that it no longer reads a line that is being closed.
    if (Worker) {
        Worker->Stop();
        Worker.reset();
    }
    // Both the port and any owned line are closed, whichever of them was in use.
    Port.Close();
    if (OwnLine)
        OwnLine->Close();
    OwnLine.reset();
    Line = nullptr;
    OpenedPath.clear();
}

void TRDLCommunicator::Restart()
{
    // Does nothing on a closed link.
    if (!IsOpen())
        return;
    Close();
    StartWorker();
}

bool TRDLCommunicator::Remote(TConnectionEvent event)
{
    // The event is kept in the worker; with no worker it is dropped.
    if (Worker)
        Worker->ConnectionEvent = std::move(event);
    TLinkReply request;
    request.CommandType = CommandRemote;
    request.Command = FrameCodec.RemoteCommand();
    return SendRequest(request);
}

bool TRDLCommunicator::ReadArchive(int record, int part, int point)
{
    TLinkReply request;
    request.CommandType = CommandArchive;
    request.Number = record;
    // Part 0 asks for the record header and part 1 for one point; any other part returns false
    // without sending.
    switch (part) {
    case 0:
        request.Request = TArchiveRequest::Header;
        request.Command = FrameCodec.RecordHeaderCommand(record);
        break;
    case 1:
        request.Request = TArchiveRequest::Point;
        request.Item = point;
        request.Command = FrameCodec.RecordPointCommand(record, point);
        break;
    default:
        return false;
    }
    return SendRequest(request);
}

bool TRDLCommunicator::ReadSeries(int series, int item)
{
    TLinkReply request;
    request.CommandType = CommandSeries;
    request.Request = TArchiveRequest::SeriesItem;
    request.Number = series;
    request.Item = item;
    // Number and Item travel with the request, so the reply tells which series item answered.
    request.Command = FrameCodec.SeriesItemCommand(series, item);
    return SendRequest(request);
}

bool TRDLCommunicator::ReplyWaiting() const
{
    return Worker && Worker->DeliveryWaiting();
}

void TRDLCommunicator::ClearConnectionEvent()
{
    // Clears the reply handler as well as the connection event.
    if (Worker)
        Worker->ConnectionEvent = nullptr;
    Handler = nullptr;
}

QString TCalibratorLink::NoPortText()
{
    return kNoPort;
}

void TRDLCommunicator::HandleReply(const TLinkReply& request, const QByteArray& received, TReplyEnd end)
{
    // The reply starts as a copy of the request, so handlers see the command type, number and item
    // next to the result.
    TLinkReply reply = request;
    reply.Bytes = received;
    reply.End = end;
    const QString type = QString::number(request.CommandType);
    if (Verbose)
        LogLine(kLogReplyStart, type);
    const auto* bytes = reinterpret_cast<const uint8_t*>(received.constData());
    const size_t size = size_t(received.size());
    TConnectionEvent event;
    if (request.CommandType == CommandRemote) {
        const TRemoteJudgement judgement = FrameCodec.JudgeRemoteReply(bytes, size);
        if (Verbose) {
            QString tail = type;
            // A negative judgement adds a comma, and a refusal then appends the reply text decoded
            // from code page 1251, giving for example "8,BUSY".
            if (!judgement.Positive)
                tail += QLatin1Char(',');
            if (judgement.QuoteReply)
                tail += FromCodePage(QByteArray(reinterpret_cast<const char*>(judgement.ReplyText.data()),
                                                qsizetype(judgement.ReplyText.size())));
            LogLine(judgement.LogId, tail);
        }
        reply.Connected = judgement.Positive;
        // A copy: the event may replace itself by sending "REMOTE" again.
        event = Worker ? Worker->ConnectionEvent : TConnectionEvent();
    } else {
        // A frame cut short or running on past its length is a failure whatever its bytes.
        const TDecodeOutcome outcome = FrameCodec.DecodeArchiveReply(request.Request, bytes, size);
        if (Verbose)
            for (const int id : outcome.LogIds)
                LogLine(id, type);
        // A frame that decoded well but ended as WrongFrame or Overflow still gives
        // ParseTransferError.
        reply.Result = end == TReplyEnd::WrongFrame || end == TReplyEnd::Overflow ? ParseTransferError : outcome.Result;
        // Decoded fields are copied only when the frame is accepted.
        if (reply.Result == ParseAccepted) {
            reply.Header = outcome.Header;
            reply.Point = outcome.Point;
            reply.SeriesItem = outcome.SeriesItem;
        }
    }
    // Last and Replies are updated before the callbacks, so a handler sees the new values.
    Last = reply;
    ++Replies;
    // An event is set only for "REMOTE" replies; it receives the up or down text.
    if (event)
        event(reply.Connected ? kConnectionUp : kConnectionDown);
    // A copy: the handler may replace itself.
    if (const TReplyHandler handler = Handler)
        handler(reply);
}

std::unique_ptr<TCalibratorLink> MakeCalibratorLink(TDiagnosticLog& log, const TFrameCodec& codec)
{
    // The link comes back unopened, using the given codec.
    return std::make_unique<TRDLCommunicator>(log, codec);
}
