#include "link/communicator.h"

#include "link/diagnostic_log.h"
#include "link/read_thread.h"
#include "model/messages.h"
#include "model/string_table.h"

#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QStringDecoder>
#include <QStringEncoder>
#include <array>
#include <chrono>
#include <thread>

namespace {

constexpr std::array<int, 10> kBaudRates = {2400, 4800, 7200, 9600, 14400, 19200, 28800, 38400, 57600, 115200};

// The lines settle after DTR and RTS are raised before the first command.
constexpr auto kSettleTime = std::chrono::milliseconds(150);
// Write timeouts: 50 ms per byte plus 50 ms.
constexpr int kWriteMsPerByte = 50;
constexpr int kWriteMsExtra = 50;

constexpr int kLogReplyStart = 1504;        // "Начало разбора ответа. "
constexpr int kLogCommandBuffered = 1505;   // "Команда записана в буфер. "
constexpr int kLogPurgeFailed = 1506;
constexpr int kLogPurgeOk = 1507;
constexpr int kLogOpenFailed = 1521;        // "IOCOM, ошибка создания handle, "

const QString kConnectionUp = QStringLiteral("Связь с прибором установлена");
const QString kConnectionDown = QStringLiteral("Ошибка связи с прибором");
const QString kOpenFailed = QStringLiteral("Ошибка инициализации порта. %s");

// The last command text is program-wide: written by the main thread, quoted by the worker.
QMutex gLastCommandLock;
QString gLastCommand;

// Command lines and reply texts travel in code page 1251.
QByteArray ToCodePage(const QString& text)
{
    QStringEncoder encoder("windows-1251");
    return encoder.isValid() ? QByteArray(encoder.encode(text)) : text.toLatin1();
}
QString FromCodePage(const QByteArray& bytes)
{
    QStringDecoder decoder("windows-1251");
    return decoder.isValid() ? QString(decoder.decode(bytes)) : QString::fromLatin1(bytes);
}

} // namespace

TRDLCommunicator::TRDLCommunicator()
    : MainThreadTarget(std::make_unique<QObject>())
{
    StartWorker();
}

TRDLCommunicator::~TRDLCommunicator()
{
    Close();
}

QString TRDLCommunicator::DevicePathOf(const QString& portName)
{
    return QStringLiteral("/dev/") + portName;
}

int TRDLCommunicator::BaudRateOf(int baudIndex)
{
    return baudIndex >= 0 && baudIndex < int(kBaudRates.size()) ? kBaudRates[size_t(baudIndex)] : 0;
}

QString TRDLCommunicator::LastCommandText()
{
    QMutexLocker locker(&gLastCommandLock);
    return gLastCommand;
}

void TRDLCommunicator::StartWorker()
{
    Worker = std::make_unique<TRDLComPortReadThread>(*this);
}

void TRDLCommunicator::ServeDelivery()
{
    if (Worker)
        Worker->ServeDelivery();
}

void TRDLCommunicator::Log(int stringId, const QString& tail) const
{
    DiagnosticLog::Append(StringText(stringId) + tail);
}

bool TRDLCommunicator::Open(const QString& devicePath, uint8_t baudIndex, uint8_t parityIndex, uint8_t stopBitsIndex)
{
    if (Port.IsOpen())
        return true;
    // An index outside its table leaves that setting as it was.
    if (const int rate = BaudRateOf(baudIndex); rate != 0)
        Settings.BaudRate = rate;
    if (parityIndex <= 2)
        Settings.Parity = TParity(parityIndex);
    if (stopBitsIndex <= 1)
        Settings.StopBits = stopBitsIndex + 1;

    QString systemText;
    if (!Port.Open(devicePath, Settings, systemText)) {
        const QString text = FormatText(kOpenFailed, {systemText});
        Log(kLogOpenFailed, text);
        Messages().Beep();
        Messages().Show(QStringLiteral("Error"), text, TMessageIcon::Error, TMessageButtons::Ok);
        return false;
    }
    std::this_thread::sleep_for(kSettleTime);
    Port.PurgeInput();
    Port.PurgeOutput();
    Received.clear();
    Sent.clear();
    // After an explicit Close no worker runs; an open port always has one.
    if (!Worker)
        StartWorker();
    return true;
}

void TRDLCommunicator::SendCommand(const QString& text)
{
    {
        QMutexLocker locker(&gLastCommandLock);
        gLastCommand = text;
    }
    Sent = ToCodePage(text) + QByteArrayLiteral("\r\n");
    if (Verbose)
        Log(kLogCommandBuffered, text);
    const bool purged = Port.PurgeOutput();
    if (Verbose)
        Log(purged ? kLogPurgeOk : kLogPurgeFailed, text);
    Port.PurgeInput();      // what came after the last reply is not part of the next one
    // A new command is outstanding until its reply has been handled: an answer to an
    // earlier command that nobody took must not pass for this one's.
    Answered = false;
    Port.Write(Sent.constData(), size_t(Sent.size()), kWriteMsPerByte * int(Sent.size()) + kWriteMsExtra);
    if (Worker)
        Worker->Arm();
}

void TRDLCommunicator::Close()
{
    if (Worker) {
        Worker->Stop();
        Worker.reset();
    }
    Port.Close();
}

void TRDLCommunicator::Restart()
{
    if (!Port.IsOpen())
        return;
    Close();
    StartWorker();
}

bool TRDLCommunicator::Remote(TConnectionEvent event)
{
    CommandType = CommandRemote;
    if (Worker)
        Worker->ConnectionEvent = std::move(event);
    SendCommand(QStringLiteral("REMOTE"));
    return true;
}

bool TRDLCommunicator::ReadArchive(int record, int part, int point)
{
    CommandType = CommandArchive;
    switch (part) {
    case 0: SendCommand(QStringLiteral("ARCHR %1 I").arg(record)); return true;
    case 1: SendCommand(QStringLiteral("ARCHR %1 P %2").arg(record).arg(point)); return true;
    default: return false;
    }
}

bool TRDLCommunicator::ReadSeries(int series, int item)
{
    CommandType = CommandSeries;
    SendCommand(QStringLiteral("SERIESR %1 %2").arg(series).arg(item));
    return true;
}

bool TRDLCommunicator::ReplyWaiting() const
{
    return Worker && Worker->DeliveryWaiting();
}

void TRDLCommunicator::ClearConnectionEvent()
{
    if (Worker)
        Worker->ConnectionEvent = nullptr;
}

QString TRDLCommunicator::NoPortText()
{
    return QStringLiteral("Не задан порт прибора\nЗадайте порт в настройках");
}

void TRDLCommunicator::HandleReply()
{
    const QString type = QString::number(CommandType);
    if (Verbose)
        Log(kLogReplyStart, type);
    const auto* bytes = reinterpret_cast<const uint8_t*>(Received.constData());
    const size_t size = size_t(Received.size());
    switch (CommandType) {
    case CommandRemote: {
        const TRemoteJudgement judgement = JudgeRemoteReply(bytes, size);
        if (Verbose) {
            QString tail = type;
            if (!judgement.Positive)
                tail += QLatin1Char(',');
            if (judgement.QuoteReply)
                tail += FromCodePage(QByteArray(reinterpret_cast<const char*>(judgement.ReplyText.data()),
                                                qsizetype(judgement.ReplyText.size())));
            Log(judgement.LogId, tail);
        }
        Answered = true;
        // A copy: the event may replace itself by sending "REMOTE" again.
        const TConnectionEvent event = Worker ? Worker->ConnectionEvent : TConnectionEvent();
        if (event)
            event(judgement.Positive ? kConnectionUp : kConnectionDown);
        break;
    }
    case CommandArchive:
    case CommandSeries: {
        const TDecodeOutcome outcome = DecodeArchiveReply(CommandType, bytes, size, Archive);
        if (Verbose)
            for (const int id : outcome.LogIds)
                Log(id, type);
        ParseResult = outcome.Result;
        Answered = true;
        break;
    }
    default:
        break;
    }
}
