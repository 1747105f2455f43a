#include "archive/archive_browser.h"

#include "archive/archive_conversion.h"
#include "link/communicator.h"
#include "link/diagnostic_log.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/device_profile.h"
#include "model/string_ids.h"
#include "model/string_table.h"

namespace {

constexpr int kCannotRead = 370;                // "Архив считать невозможно"
constexpr int kRecordColumns = 490;             // 490..495
constexpr int kSeriesColumns = 500;             // 500..503
constexpr int kLogOpenOk = 1519;                // "Открытие коммуникатора. ОК"
constexpr int kLogOpenFailed = 1520;
constexpr int kLogGaveUp = 1522;                // "... Отсутствие ответа 7 раз"
constexpr int kReRemoteAtBudget = 2;            // after the fifth failure

const QString kRecordArchive = QStringLiteral("Архив поверок");
const QString kSeriesArchive = QStringLiteral("Архив серий");
const QString kRemoteFailed = QStringLiteral("Ошибка перевода прибора в удаленный режим\nПроверьте настройки порта");
const QString kWaiting = QStringLiteral("Ожидание ответа");
const QString kLinkError = QStringLiteral("Ошибка связи");
const QString kDone = QStringLiteral("Готово");
const QString kReading = QStringLiteral("Чтение архивных данных");
const QString kNotTransferred = QStringLiteral("Запись не перенесена");
const QString kMissingPoints = QStringLiteral(
    "В записи %1 архива прибора (датчик %2) нет %3: прибор ответил EMPTY.\n"
    "Остальные точки сохранят свои номера. Перенести запись без %4?");
const QString kNoPointsRead = QStringLiteral(
    "В записи %1 архива прибора (датчик %2) прибор не выдал ни одной из %3 точек. Запись не перенесена.");

QString PointList(const std::vector<int>& numbers)
{
    QStringList texts;
    for (const int n : numbers)
        texts << QString::number(n);
    return texts.join(QStringLiteral(", "));
}

QString DateText(uint32_t packed)
{
    return QString::fromStdString(TPackedDateTime::Unpack(packed).DateText());
}

} // namespace

TArchiveBrowser::TArchiveBrowser(TCalibrator& process, TRDLCommunicator& link, TDiagnosticLog& log)
    : Process(process)
    , Link(link)
    , Log(log)
{
}

TArchiveBrowser::~TArchiveBrowser()
{
    // The link outlives the browser: it must not report to it any more.
    if (HasLink())
        Link.ClearConnectionEvent();
}

bool TArchiveBrowser::HasLink() const
{
    return DeviceProfileOf(Process.DeviceType).HasLink;
}

QStringList TArchiveBrowser::ArchiveTypes() const
{
    const TDeviceProfile& profile = DeviceProfileOf(Process.DeviceType);
    QStringList types;
    if (profile.HasRecordArchive)
        types << kRecordArchive;
    if (profile.HasSeriesArchive)
        types << kSeriesArchive;
    return types;
}

QString TArchiveBrowser::EmptyPlaceText()
{
    return QStringLiteral("Пусто");
}

QStringList TArchiveBrowser::Columns(int archiveType)
{
    const int first = archiveType == SeriesArchive ? kSeriesColumns : kRecordColumns;
    const int count = archiveType == SeriesArchive ? 4 : 6;
    QStringList captions;
    for (int i = 0; i < count; ++i)
        captions << StringText(first + i);
    return captions;
}

int TArchiveBrowser::ColumnWidth(const QString& caption)
{
    return 2 * int(caption.size()) + 50;
}

void TArchiveBrowser::Notify()
{
    if (Changed)
        Changed();
}

void TArchiveBrowser::Show()
{
    ArchiveType = VerificationArchive;
    if (!HasLink()) {
        Notify();
        return;
    }
    TRDLCommunicator& link = Link;
    if (!link.Open()) {
        // The reason stays in the window under its disabled controls.
        ControlsEnabled = false;
        Label = QString(link.LastOpenErrorText).replace(QLatin1Char('\n'), QLatin1Char(' '));
        Notify();
        if (link.LastOpenError == TPortOpenError::NotConfigured)
            Say(TMessageIcon::Information, link.LastOpenErrorText);
        else
            Say(TMessageIcon::Error, link.LastOpenErrorText, true);
        return;
    }
    link.SetReplyHandler([this](const TLinkReply& reply) { OnReply(reply); });
    // The controls wait for the reply to "REMOTE": one command at a time on the line.
    ControlsEnabled = false;
    TimerActive = true;
    Pending.reset();
    Awaited = QStringLiteral("REMOTE");
    const bool sent = link.Remote([this](const QString& text) {
        Label = text;
        Notify();
    });
    if (!sent) {
        TimerActive = false;
        ControlsEnabled = true;
        Say(TMessageIcon::Information, kRemoteFailed);
    }
    Notify();
}

void TArchiveBrowser::SetArchiveType(int archiveType)
{
    ArchiveType = archiveType;
    Rows.clear();
    Notify();
}

void TArchiveBrowser::Refresh()
{
    if (!HasLink()) {
        // Nothing can be listed without a link; the controls stay usable.
        Progress = 0;
        Notify();
        return;
    }
    TRDLCommunicator& link = Link;
    const bool opened = link.Open();
    if (link.Diagnostics)
        Log.Append(StringText(opened ? kLogOpenOk : kLogOpenFailed));
    if (!opened) {
        Label = QString(link.LastOpenErrorText).replace(QLatin1Char('\n'), QLatin1Char(' '));
        Progress = 0;
        Notify();
        Say(TMessageIcon::Error, link.LastOpenErrorText, link.LastOpenError != TPortOpenError::NotConfigured);
        return;
    }
    link.SetReplyHandler([this](const TLinkReply& reply) { OnReply(reply); });
    Pending.reset();
    TimerActive = true;
    Rows.clear();
    Position = 0;
    PointCounter = 0;
    RetryBudget = kRetryBudget;
    ReRemote = false;
    if (ArchiveType == SeriesArchive) {
        Process.General.ArchiveKind = 1;
        Phase = ListingSeries;
        Send(TRequest::SeriesItem, 0, 0);
    } else {
        Process.General.ArchiveKind = 0;
        Phase = ListingRecords;
        Send(TRequest::Header, 0, 0);
    }
    ControlsEnabled = false;
    Progress = 0;
    Notify();
}

void TArchiveBrowser::Read(int selectedRow)
{
    if (Rows.empty() || selectedRow < 0 || selectedRow >= int(Rows.size())
        || Rows[size_t(selectedRow)].value(1) == EmptyPlaceText()) {
        Say(TMessageIcon::Error, StringText(kCannotRead));
        return;
    }
    if (HasLink()) {
        Chosen = selectedRow;
        PointCounter = 0;
        RetryBudget = kRetryBudget;
        ReRemote = false;
        Phase = ReadingChosen;
        Pending.reset();
        ReadValue = TArchiveRead();
        ReadValue.Place = Chosen;
        ReadValue.Series = ArchiveType == SeriesArchive;
        if (ArchiveType == SeriesArchive) {
            Process.General.ArchiveKind = 1;
            Send(TRequest::SeriesItem, Chosen, 0);
        } else {
            Process.General.ArchiveKind = 0;
            Send(TRequest::Header, Chosen, 0);
        }
        TimerActive = true;
    }
    ControlsEnabled = false;
    Notify();
}

void TArchiveBrowser::Send(TRequest request, int number, int item)
{
    LastRequest = request;
    LastNumber = number;
    LastItem = item;
    TRDLCommunicator& link = Link;
    switch (request) {
    case TRequest::Header:
        Awaited = QStringLiteral("ARCHR %1 I").arg(number);
        link.ReadArchive(number, 0, 0);
        break;
    case TRequest::Point:
        Awaited = QStringLiteral("ARCHR %1 P %2").arg(number).arg(item);
        link.ReadArchive(number, 1, item);
        break;
    case TRequest::SeriesItem:
        Awaited = QStringLiteral("SERIESR %1 %2").arg(number).arg(item);
        link.ReadSeries(number, item);
        break;
    }
}

void TArchiveBrowser::OnReply(const TLinkReply& reply)
{
    // Only the outcome of the command awaited counts; the link sends one at a time, so
    // anything else is left over from before and is not taken for it.
    if (reply.Command != Awaited || Pending)
        return;
    Pending = reply;
}

void TArchiveBrowser::SendAgain()
{
    Send(LastRequest, LastNumber, LastItem);
}

void TArchiveBrowser::EndRead()
{
    TimerActive = false;
    ControlsEnabled = true;
    RowToSelect = Rows.empty() ? -1 : 0;
}

void TArchiveBrowser::Tick()
{
    if (!HasLink() || !Pending)
        return;
    const TLinkReply reply = *Pending;
    Pending.reset();
    if (reply.CommandType == CommandRemote) {
        if (ReRemote) {
            // The reply to the "REMOTE" of a read counts as one more failure of the
            // interrupted request, which the next tick takes up.
            ReRemote = false;
            TLinkReply failed;
            failed.Result = ParseTransferError;
            Pending = failed;
        } else {
            TimerActive = false;
            ControlsEnabled = true;
            Connected = reply.Connected;
        }
        Notify();
        return;
    }
    if (reply.Result == ParseTransferError || reply.Result == ParseCrcError)
        Fail();
    else
        Accept(reply);
    Notify();
}

void TArchiveBrowser::Fail()
{
    TRDLCommunicator& link = Link;
    if (RetryBudget > 0) {
        --RetryBudget;
        Progress = kRetryBudget - RetryBudget;
        Label = kWaiting;
        if (RetryBudget == kReRemoteAtBudget) {
            ReRemote = true;
            Awaited = QStringLiteral("REMOTE");
            link.Remote();
        } else {
            SendAgain();
        }
        return;
    }
    RetryBudget = kRetryBudget;
    Progress = 0;
    Label = kLinkError;
    if (Phase == ListingRecords && link.Diagnostics)
        Log.Append(StringText(kLogGaveUp));
    EndRead();
    // The timer stops before the message box runs its own event loop.
    Notify();
    Say(TMessageIcon::Error, StringText(kCannotRead));
}

void TArchiveBrowser::AddRow(int place, const TLinkReply& reply)
{
    QStringList cells{QString::number(place + 1)};
    const int columns = int(Columns(ArchiveType).size());
    if (reply.Result == ParseEmpty) {
        cells << EmptyPlaceText();
        while (cells.size() < columns)
            cells << QString();
    } else if (Phase == ListingSeries) {
        const TSeriesMeasItem& item = reply.SeriesItem;
        cells << QString::number(item.SensorNumber) << DateText(item.PackedDateTime)
              << StringText(StringId::kArchiveSignalNames + item.Signal);
    } else {
        const TArchiveHeader& h = reply.Header;
        cells << QString::number(h.SensorNumber) << DateText(h.PackedDateTime)
              << StringText(StringId::kArchiveSignalNames + h.OutputSignal) << StringText(StringId::kArchiveSignalNames + h.InputSignal)
              << QString::number(h.PointCount);
    }
    Rows.push_back(cells);
}

void TArchiveBrowser::Refuse(const QString& label, const QString& text)
{
    Label = label;
    Progress = 0;
    PointCounter = 0;
    EndRead();
    Notify();
    Say(TMessageIcon::Error, text);
}

void TArchiveBrowser::Accept(const TLinkReply& reply)
{
    RetryBudget = kRetryBudget;
    const bool empty = reply.Result == ParseEmpty;
    if (Phase == ListingRecords || Phase == ListingSeries) {
        AddRow(Position, reply);
        if (Position == kPlaces - 1) {
            Position = 0;
            PointCounter = 0;
            Progress = kRetryBudget;
            Label = kDone;
            EndRead();
            return;
        }
        ++Position;
        Label = kReading;
        Progress = Position * 28 / 100;
        Send(Phase == ListingSeries ? TRequest::SeriesItem : TRequest::Header, Position, 0);
        return;
    }
    if (ArchiveType != SeriesArchive) {
        AcceptRecordReply(reply);
        return;
    }
    if (empty) {
        Finish();       // no more items
        return;
    }
    ReadValue.Items.push_back(reply.SeriesItem);
    ++PointCounter;
    Send(TRequest::SeriesItem, Chosen, PointCounter);
}

void TArchiveBrowser::AcceptRecordReply(const TLinkReply& reply)
{
    const bool empty = reply.Result == ParseEmpty;
    if (PointCounter == 0) {
        if (empty) {
            // The record listed a moment ago is gone: its points cannot be told apart
            // from another record's, so nothing is converted.
            Refuse(kLinkError, StringText(kCannotRead));
            return;
        }
        // The header of the read; no later frame replaces it.
        ReadValue.Header = reply.Header;
    } else if (empty) {
        // The place stays empty; the points after it keep their numbers.
        ReadValue.MissingPoints.push_back(PointCounter);
    } else {
        ReadValue.Points.push_back(reply.Point);
        ReadValue.PointNumbers.push_back(PointCounter);
    }
    if (PointCounter < int(ReadValue.Header.PointCount)) {
        Send(TRequest::Point, Chosen, PointCounter);
        ++PointCounter;
        return;
    }
    Finish();
}

void TArchiveBrowser::Finish()
{
    PointCounter = 0;
    Progress = kRetryBudget;
    Label = kDone;
    EndRead();
    Notify();
    if (!ReadValue.Series) {
        const TArchiveHeader& header = ReadValue.Header;
        const QString place = QString::number(ReadValue.Place + 1);
        const QString sensor = QString::number(header.SensorNumber);
        // Every point the header announces was asked for once; the count must add up.
        const size_t announced = header.PointCount;
        if (ReadValue.Points.size() + ReadValue.MissingPoints.size() != announced || (announced > 0 && ReadValue.Points.empty())) {
            Refuse(kNotTransferred, kNoPointsRead.arg(place, sensor).arg(announced));
            return;
        }
        if (!ReadValue.MissingPoints.empty()) {
            const bool one = ReadValue.MissingPoints.size() == 1;
            const QString points = (one ? QStringLiteral("точки ") : QStringLiteral("точек ")) + PointList(ReadValue.MissingPoints);
            const QString text = kMissingPoints.arg(place, sensor, points, one ? QStringLiteral("неё") : QStringLiteral("них"));
            Log.Append(text);
            if (!TakeIncomplete || !TakeIncomplete(text)) {
                Label = kNotTransferred;
                Progress = 0;
                Notify();
                return;
            }
        }
    }
    const QStringList warnings = ArchiveConversion::FromRead(Process, ReadValue);
    for (const QString& warning : warnings) {
        Log.Append(warning);
        Say(TMessageIcon::Warning, warning);
    }
    Accepted = true;
}

void TArchiveBrowser::Close()
{
    TimerActive = false;
    if (!HasLink())
        return;
    Link.ClearConnectionEvent();
    Link.Restart();
    Pending.reset();
}

void TArchiveBrowser::Say(TMessageIcon icon, const QString& text, bool portFailed)
{
    if (Tell)
        Tell(TNotice{icon, text, portFailed});
}
