/*
 * Drives the device-archive window over the link, sending one command at a time. Show puts the
 * device into remote mode, Refresh lists every archive place, and Read fetches the chosen record's
 * header and points or a series' items. OnReply keeps only the reply to the awaited command in
 * Pending, and each Tick processes it. Each request fills a slot; after a failure, stray bytes or
 * a slow reply, the slots read since the last clean reply become suspect. Suspect slots are read
 * again until Settled, or the read is refused after kProofReadings. Results reach the window
 * through its fields, the Changed callback and Tell.
 */
#include "archive/archive_browser.h"

#include "archive/archive_conversion.h"
#include "archive/archive_import.h"
#include "link/communicator.h"
#include "link/diagnostic_log.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/device_profile.h"
#include "model/string_ids.h"
#include "model/string_table.h"

namespace {

constexpr int kCannotRead = 370;                // "Архив считать невозможно"
constexpr int kListNotLoaded = 1610;            // "Список архивов не загружен: нажмите «Обновить» ..."
constexpr int kNoRowChosen = 1611;              // "Запись не выбрана: ..."
constexpr int kEmptyPlace = 1612;               // "Это место архива пусто: ..."
constexpr int kRecordColumns = 490;             // 490..495
constexpr int kSeriesColumns = 500;             // 500..503
constexpr int kLogOpenOk = 1519;                // "Открытие коммуникатора. ОК"
constexpr int kLogOpenFailed = 1520;
constexpr int kLogGaveUp = 1522;                // "... Отсутствие ответа 7 раз"
// Fail compares the decremented retry budget with this value; at that count it sends REMOTE again
// instead of repeating the request.
constexpr int kReRemoteAtBudget = 2;            // after the fifth failure

const QString kRecordArchive = QStringLiteral("Архив поверок");
const QString kSeriesArchive = QStringLiteral("Архив серий");
const QString kRemoteFailed = QStringLiteral("Ошибка перевода прибора в удаленный режим\nПроверьте настройки порта");
const QString kWaiting = QStringLiteral("Ожидание ответа");
const QString kLinkError = QStringLiteral("Ошибка связи");
const QString kDone = QStringLiteral("Готово");
const QString kReading = QStringLiteral("Чтение архивных данных");
const QString kNotTransferred = QStringLiteral("Запись не перенесена");
const QString kChecking = QStringLiteral("Проверка прочитанного");
const QString kMissingPoints = QStringLiteral(
    "В записи %1 архива прибора (датчик %2) нет %3: прибор ответил EMPTY.\n"
    "Остальные точки будут пронумерованы подряд. Перенести запись без %4?");
const QString kPortLost = QStringLiteral("Прибор отключен от порта %1\nПодключите прибор и прочитайте архив снова");
const QString kListingChanged = QStringLiteral(
    "%1 архива прибора не совпадает со строкой списка.\nВ списке: %2.\nПрибор выдает: %3.\n"
    "Запись не перенесена: обновите список и прочитайте ее снова.");
const QString kUnproven = QStringLiteral(
    "%1 архива прибора: %2 — не удалось получить одно и то же значение два раза подряд при спокойной "
    "линии (попыток: %3). %4");
const QString kGaveUp = QStringLiteral("%1 архива прибора: %2 (%3)");
constexpr int kLogSuspect = 1532;       // "Повторное чтение для проверки: "
const QString kNoPointsRead = QStringLiteral(
    "В записи %1 архива прибора (датчик %2) прибор не выдал ни одной из %3 точек. Запись не перенесена.");

// For example, {3, 7} gives "3, 7".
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

// A thermometer is named with its standard, in the words of the process kinds
// ("ТС (ГОСТ 6651-94)", "ТС (ГОСТ 6651-2009)"): the list tells one from the other.
QString SignalText(uint8_t signal, uint8_t detail1)
{
    bool known = false;
    const uint8_t rtdType = ArchiveConversion::RtdTypeOf(detail1, &known);
    // Only a thermometer with a known type is named by its standard. Every other signal takes its
    // text from the string table at kArchiveSignalNames plus the signal code.
    if (signal == Codes::Sig1Rtd && known)
        return Codes::Text(Codes::ProcessKindBase, RtdStandardOf(rtdType));
    return StringText(StringId::kArchiveSignalNames + signal);
}

// A listed or read first frame as the operator compares it with the list.
QString FrameText(const TLinkReply& reply)
{
    // An empty place reads the same as in the list, so the operator can compare the two texts
    // directly.
    if (reply.Result == ParseEmpty)
        return TArchiveBrowser::EmptyPlaceText();
    if (reply.Request == TArchiveRequest::SeriesItem) {
        const TSeriesMeasItem& i = reply.SeriesItem;
        return QStringLiteral("датчик %1, %2, %3").arg(i.SensorNumber).arg(DateText(i.PackedDateTime), SignalText(i.Signal, i.Detail1));
    }
    const TArchiveHeader& h = reply.Header;
    return QStringLiteral("датчик %1, %2, %3/%4, точек: %5")
        .arg(h.SensorNumber)
        .arg(DateText(h.PackedDateTime), SignalText(h.OutputSignal, h.OutputDetail1), SignalText(h.InputSignal, h.InputDetail1))
        .arg(h.PointCount);
}

// Whether a first frame read is the one listed: what the list shows of it.
bool SameAsListed(const TLinkReply& read, const TLinkReply& listed)
{
    // EMPTY on one side only is a mismatch; EMPTY on both sides counts as the same frame.
    if ((read.Result == ParseEmpty) != (listed.Result == ParseEmpty))
        return false;
    if (read.Result == ParseEmpty)
        return true;
    if (read.Request == TArchiveRequest::SeriesItem) {
        const TSeriesMeasItem& a = read.SeriesItem;
        const TSeriesMeasItem& b = listed.SeriesItem;
        return a.SensorNumber == b.SensorNumber && a.PackedDateTime == b.PackedDateTime && a.Signal == b.Signal;
    }
    const TArchiveHeader& a = read.Header;
    const TArchiveHeader& b = listed.Header;
    return a.SensorNumber == b.SensorNumber && a.PackedDateTime == b.PackedDateTime && a.OutputSignal == b.OutputSignal
        && a.InputSignal == b.InputSignal && a.PointCount == b.PointCount;
}

// Why a reply failed, in the operator's words.
QString FailureText(const TLinkReply& reply)
{
    // A CRC error is reported first. Otherwise the way the reply ended decides, and a reply that
    // ended normally but still failed is either BUSY or of the wrong length.
    if (reply.Result == ParseCrcError)
        return QStringLiteral("ошибка контрольной суммы");
    switch (reply.End) {
    // No bytes at all means silence; some bytes that stopped short mean the reply was cut off.
    case TReplyEnd::NoData: return reply.Bytes.isEmpty() ? QStringLiteral("прибор не отвечает") : QStringLiteral("ответ оборван");
    case TReplyEnd::Overflow: return QStringLiteral("ответ без конца строки");
    case TReplyEnd::WrongFrame: return QStringLiteral("ответ не той длины");
    case TReplyEnd::Complete: break;
    }
    return reply.Bytes.startsWith("BUSY") ? QStringLiteral("прибор занят") : QStringLiteral("ответ не той длины");
}

} // namespace

TArchiveBrowser::TArchiveBrowser(TCalibrator& process, TCalibratorLink& link, TDiagnosticLog& log)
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
    // The device type's profile decides this. Without a link, Show and Refresh only update the
    // window, and Read shows only its own notices.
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
    // Series use the four captions from 500; verification records use the six from 490.
    const int first = archiveType == SeriesArchive ? kSeriesColumns : kRecordColumns;
    const int count = archiveType == SeriesArchive ? 4 : 6;
    QStringList captions;
    for (int i = 0; i < count; ++i)
        captions << StringText(first + i);
    return captions;
}

int TArchiveBrowser::ColumnWidth(const QString& caption)
{
    // For example, a 10-character caption gives 2*10+50 = 70.
    return 2 * int(caption.size()) + 50;
}

void TArchiveBrowser::Notify()
{
    if (Changed)
        Changed();
}

void TArchiveBrowser::Show()
{
    // Each Show starts on the verification archive, whatever type was chosen before.
    ArchiveType = VerificationArchive;
    if (!HasLink()) {
        Notify();
        return;
    }
    TCalibratorLink& link = Link;
    if (!link.Open()) {
        // The reason stays in the window under its disabled controls.
        ControlsEnabled = false;
        // Newlines become spaces so the reason fits the one-line label. The message box keeps the
        // original text.
        Label = QString(link.LastOpenErrorText).replace(QLatin1Char('\n'), QLatin1Char(' '));
        Notify();
        // A port that is not configured is only information; any other open failure is an error
        // and is flagged as a port failure.
        if (link.LastOpenError == TPortOpenError::NotConfigured)
            Say(TMessageIcon::Information, link.LastOpenErrorText);
        else
            Say(TMessageIcon::Error, link.LastOpenErrorText, true);
        return;
    }
    // The handler is installed before REMOTE is sent, so its reply is not missed.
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
    // If REMOTE could not be sent, no reply will come, so the controls are re-enabled here;
    // otherwise Tick re-enables them when the reply arrives.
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
    // The rows belong to the previous type's columns, so they are cleared.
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
    TCalibratorLink& link = Link;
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
    // Listing state is reset: no pending reply, empty list, full retry budget and no REMOTE
    // outstanding.
    Pending.reset();
    TimerActive = true;
    Rows.clear();
    Listed.clear();
    Position = 0;
    PointCounter = 0;
    RetryBudget = kRetryBudget;
    ReRemote = false;
    Process.General.ArchiveKind = ArchiveType == SeriesArchive ? 1 : 0;
    Phase = ArchiveType == SeriesArchive ? ListingSeries : ListingRecords;
    Begin();
    // Only place 0 is requested here; Advance asks for each next place as replies are accepted.
    RequestSlot(0);
    ControlsEnabled = false;
    Progress = 0;
    Notify();
}

void TArchiveBrowser::Begin()
{
    Slots.clear();
    Unanchored.clear();
    // The first reply of a pass counts as clean unless it carries its own anomaly.
    PreviousClean = true;
    Retrying = false;
    End = TReadEnd::None;
    EndText.clear();
}

void TArchiveBrowser::Read(int selectedRow)
{
    // Nothing was wrong with the link: the operator is told what to do instead.
    if (Rows.empty()) {
        Say(TMessageIcon::Information, StringText(kListNotLoaded));
        return;
    }
    if (selectedRow < 0 || selectedRow >= int(Rows.size())) {
        Say(TMessageIcon::Information, StringText(kNoRowChosen));
        return;
    }
    // An empty place is recognised by its second cell, which AddRow fills with EmptyPlaceText.
    if (Rows[size_t(selectedRow)].value(1) == EmptyPlaceText()) {
        Say(TMessageIcon::Information, StringText(kEmptyPlace));
        return;
    }
    if (HasLink()) {
        Chosen = selectedRow;
        PointCounter = 0;
        RetryBudget = kRetryBudget;
        ReRemote = false;
        Phase = ReadingChosen;
        Pending.reset();
        // The previous read's result is discarded, so a declined or refused read leaves nothing
        // half-filled.
        ReadValue = TArchiveRead();
        ReadValue.Place = Chosen;
        ReadValue.Series = ArchiveType == SeriesArchive;
        Process.General.ArchiveKind = ArchiveType == SeriesArchive ? 1 : 0;
        Begin();
        RequestSlot(0);
        TimerActive = true;
    }
    ControlsEnabled = false;
    Notify();
}

void TArchiveBrowser::Send(TRequest request, int number, int item)
{
    // The request is remembered so SendAgain can repeat it after a failure or a REMOTE.
    LastRequest = request;
    LastNumber = number;
    LastItem = item;
    TCalibratorLink& link = Link;
    switch (request) {
    case TRequest::Header:
        // For example, the header of place 3 awaits "ARCHR 3 I", and its first point awaits "ARCHR
        // 3 P 0".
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

void TArchiveBrowser::RequestSlot(int slot)
{
    AwaitedSlot = slot;
    PointCounter = slot;
    // A series is being handled when listing series, or when reading a chosen place of the series
    // archive.
    const bool series = Phase == ListingSeries || (Phase == ReadingChosen && ArchiveType == SeriesArchive);
    if (Phase != ReadingChosen) {
        Position = slot;
        Send(series ? TRequest::SeriesItem : TRequest::Header, slot, 0);
    } else if (series) {
        Send(TRequest::SeriesItem, Chosen, slot);
    } else if (slot == 0) {
        Send(TRequest::Header, Chosen, 0);
    } else {
        // Slot 0 of a record is its header, so slot k is point k-1. For example, slot 5 of place 2
        // sends "ARCHR 2 P 4".
        Send(TRequest::Point, Chosen, slot - 1);
    }
}

void TArchiveBrowser::OnReply(const TLinkReply& reply)
{
    // Only the outcome of the command awaited counts; the link sends one at a time, so
    // anything else is left over from before and is not taken for it.
    if (reply.Command != Awaited || Pending)
        return;
    // Later replies are ignored until Tick has taken this one, so a duplicate cannot overwrite it.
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
    // The first row is offered for selection when there are rows, otherwise none.
    RowToSelect = Rows.empty() ? -1 : 0;
}

void TArchiveBrowser::Tick()
{
    // Ticks that come with nothing pending, or after the link is gone, do nothing.
    if (!HasLink() || !Pending)
        return;
    TLinkReply reply = *Pending;
    Pending.reset();
    if (reply.CommandType == CommandRemote) {
        // A REMOTE reply either finishes Show's setup or, during a read, turns into a retry of the
        // interrupted request.
        if (ReRemote) {
            // The reply to the "REMOTE" of a read counts as one more failure of the
            // interrupted request, which the next tick takes up.
            ReRemote = false;
            TLinkReply failed;
            failed.Result = ParseTransferError;
            // The made-up failure passes through Fail on the next tick, spending budget and
            // resending the last request.
            Pending = failed;
        } else {
            TimerActive = false;
            ControlsEnabled = true;
            Connected = reply.Connected;
        }
        Notify();
        return;
    }
    // A lost line ends the read at once, whatever retry budget is left.
    if (reply.LineGone) {
        const QString port = Link.PortName.isEmpty() ? Link.OpenPath() : Link.PortName;
        Log.Append(kPortLost.arg(port).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        Refuse(kLinkError, kPortLost.arg(port), TReadEnd::PortLost);
        return;
    }
    const bool failed = reply.Result == ParseTransferError || reply.Result == ParseCrcError;
    // Bytes that came after the previous reply and before this request: that reply may have
    // been another request's, and its own may be what was thrown away.
    if (!reply.BytesBefore && PreviousClean)
        Unanchored.clear();
    // Whatever is on the line now followed this reply without being asked for.
    if (!failed && Link.BytesWaiting())
        reply.BytesAfter = true;
    // Retrying makes the first good reply after a failure anomalous too, since it may belong to
    // the failed request.
    const bool anomaly = failed || reply.BytesBefore || reply.BytesAfter || reply.Slow || Retrying;
    if (anomaly)
        Taint();
    // The next reply's anchoring depends on whether this one was clean.
    PreviousClean = !anomaly;
    if (failed) {
        Retrying = true;
        Fail(reply);
    } else {
        Retrying = false;
        Accept(reply);
    }
    Notify();
}

void TArchiveBrowser::Taint()
{
    // Every slot read since the last clean reply loses its streak. A slot that becomes suspect
    // here starts counting readings from zero.
    for (const int slot : Unanchored) {
        TSlot& s = Slots[size_t(slot)];
        s.Streak = 0;
        if (!s.Suspect) {
            s.Suspect = true;
            s.Readings = 0;
        }
    }
}

void TArchiveBrowser::Fail(const TLinkReply& reply)
{
    TCalibratorLink& link = Link;
    if (RetryBudget > 0) {
        --RetryBudget;
        // Progress shows the number of retries used so far.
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
    // The budget is refilled so the next operation starts with a full budget.
    RetryBudget = kRetryBudget;
    Progress = 0;
    Label = kLinkError;
    if (Phase != ReadingChosen && link.Diagnostics)
        Log.Append(StringText(kLogGaveUp));
    End = TReadEnd::LinkFailed;
    // For example, a silent device while listing place 4 gives "Список архива прибора: место 4
    // (прибор не отвечает)".
    EndText = kGaveUp.arg(PlaceText(-1), PlaceText(AwaitedSlot), FailureText(reply));
    Log.Append(EndText);
    EndRead();
    // The timer stops before the message box runs its own event loop.
    Notify();
    Say(TMessageIcon::Error, StringText(kCannotRead));
}

QString TArchiveBrowser::PlaceText(int slot) const
{
    // slot -1: the listing, record or series as a whole.
    if (Phase != ReadingChosen)
        return slot < 0 ? QStringLiteral("Список") : QStringLiteral("место %1").arg(slot + 1);
    // For example, when reading record 3 (Chosen 2), slot -1 is "Запись 3", slot 0 "заголовок" and
    // slot 3 "точка 3".
    const QString place = QString::number(Chosen + 1);
    if (ArchiveType == SeriesArchive)
        return slot < 0 ? QStringLiteral("Серия %1").arg(place) : QStringLiteral("элемент %1").arg(slot + 1);
    if (slot < 0)
        return QStringLiteral("Запись %1").arg(place);
    return slot == 0 ? QStringLiteral("заголовок") : QStringLiteral("точка %1").arg(slot);
}

void TArchiveBrowser::AddRow(int place, const TLinkReply& reply)
{
    QStringList cells{QString::number(place + 1)};
    const int columns = int(Columns(ArchiveType).size());
    if (reply.Result == ParseEmpty) {
        cells << EmptyPlaceText();
        // Empty places are padded to the full column count, so every row has the same number of
        // cells.
        while (cells.size() < columns)
            cells << QString();
    } else if (Phase == ListingSeries) {
        const TSeriesMeasItem& item = reply.SeriesItem;
        cells << QString::number(item.SensorNumber) << DateText(item.PackedDateTime) << SignalText(item.Signal, item.Detail1);
    } else {
        const TArchiveHeader& h = reply.Header;
        cells << QString::number(h.SensorNumber) << DateText(h.PackedDateTime) << SignalText(h.OutputSignal, h.OutputDetail1)
              << SignalText(h.InputSignal, h.InputDetail1) << QString::number(h.PointCount);
    }
    Rows.push_back(cells);
}

void TArchiveBrowser::RebuildRows()
{
    Rows.clear();
    // Called after each accepted listing reply, so the window shows the list as it grows.
    for (size_t place = 0; place < Slots.size(); ++place)
        AddRow(int(place), Slots[place].Reply);
}

void TArchiveBrowser::Refuse(const QString& label, const QString& text, TReadEnd end)
{
    Label = label;
    // Refusing also clears the progress and the point counter, and hands control back to the
    // operator.
    Progress = 0;
    PointCounter = 0;
    End = end;
    EndText = text;
    EndRead();
    Notify();
    Say(TMessageIcon::Error, text);
}

void TArchiveBrowser::Accept(const TLinkReply& reply)
{
    RetryBudget = kRetryBudget;
    const int slot = AwaitedSlot;
    // Slots are requested in order, so a new slot is only ever the next one.
    if (slot == int(Slots.size()))
        Slots.emplace_back();
    TSlot& s = Slots[size_t(slot)];
    const bool clean = PreviousClean;
    const bool same = s.Streak > 0 && s.Reply.Bytes == reply.Bytes;
    // A clean reply that repeats the slot's bytes extends the streak, a different clean reply
    // restarts it at 1, and an unclean reply resets it to 0. For example, A then A on a quiet line
    // gives streak 2.
    s.Streak = clean ? (same ? s.Streak + 1 : 1) : 0;
    s.Reply = reply;
    if (s.Suspect)
        ++s.Readings;
    // A slot first read on a dirty line becomes suspect with this reading counted as the first.
    if (!clean && !s.Suspect) {
        s.Suspect = true;
        s.Readings = 1;
    }
    // The slot stays unanchored until a clean reply follows; an anomaly before then taints it.
    Unanchored.push_back(slot);
    if (Phase != ReadingChosen)
        RebuildRows();
    Advance();
}

int TArchiveBrowser::WantedSlots() const
{
    // A listing always covers kPlaces places, empty ones included.
    if (Phase != ReadingChosen)
        return kPlaces;
    if (ArchiveType == SeriesArchive) {
        // Items up to the first "EMPTY", which ends the series.
        for (size_t k = 0; k < Slots.size(); ++k)
            if (Slots[k].Reply.Result == ParseEmpty)
                return int(k) + 1;
        return int(Slots.size()) + 1;
    }
    // Until a header has been accepted, only the header slot is wanted.
    if (Slots.empty() || Slots[0].Reply.Result != ParseAccepted)
        return 1;
    // For example, a header announcing 5 points wants 6 slots.
    return 1 + Slots[0].Reply.Header.PointCount;
}

bool TArchiveBrowser::DiffersFromListing() const
{
    // Nothing is compared while listing, or when the chosen place is outside the stored listing.
    return Phase == ReadingChosen && !Slots.empty() && Chosen < int(Listed.size())
        && !SameAsListed(Slots[0].Reply, Listed[size_t(Chosen)]);
}

void TArchiveBrowser::Advance()
{
    if (DiffersFromListing()) {
        // The record's first frame is not the one listed: asked again until it is, or until
        // the same other frame has come twice in a row on a quiet line.
        TSlot& first = Slots[0];
        if (!first.Suspect) {
            first.Suspect = true;
            first.Readings = 1;
        }
        // The first frame is reported as changed only when the other frame has settled or the
        // proof readings are used up; until then it is read again.
        if (first.Settled() || first.Readings >= kProofReadings) {
            const QString text = kListingChanged.arg(PlaceText(-1), FrameText(Listed[size_t(Chosen)]), FrameText(first.Reply));
            Log.Append(text);
            Refuse(kNotTransferred, text, TReadEnd::ListingChanged);
            return;
        }
        Label = kChecking;
        RequestSlot(0);
        return;
    }
    const int wanted = WantedSlots();
    // Missing slots are filled in order before any suspect slot is checked again.
    if (int(Slots.size()) < wanted) {
        const int next = int(Slots.size());
        if (Phase != ReadingChosen) {
            Label = kReading;
            // For example, the 50th place gives 50*28/100 = 14.
            Progress = next * 28 / 100;
        }
        RequestSlot(next);
        return;
    }
    // Only the first unsettled slot is handled per step: it is either refused after kProofReadings
    // or read again.
    for (int k = 0; k < wanted; ++k) {
        const TSlot& s = Slots[size_t(k)];
        if (s.Settled())
            continue;
        if (s.Readings >= kProofReadings) {
            const QString text = kUnproven.arg(PlaceText(-1), PlaceText(k)).arg(s.Readings).arg(
                Phase == ReadingChosen ? kNotTransferred + QLatin1Char('.') : QString());
            Log.Append(text);
            Refuse(kLinkError, text, TReadEnd::Unproven);
            return;
        }
        Label = kChecking;
        Log.Append(StringText(kLogSuspect) + PlaceText(-1) + QStringLiteral(", ") + PlaceText(k));
        RequestSlot(k);
        return;
    }
    // Slots read beyond the wanted count are dropped before the result is used.
    Slots.resize(size_t(wanted));
    if (Phase != ReadingChosen)
        FinishListing();
    else
        Finish();
}

void TArchiveBrowser::FinishListing()
{
    RebuildRows();
    Listed.clear();
    // The settled first frames are kept so a later Read can check that its place still holds the
    // listed record.
    for (const TSlot& s : Slots)
        Listed.push_back(s.Reply);
    Position = 0;
    PointCounter = 0;
    Progress = kRetryBudget;
    Label = kDone;
    End = TReadEnd::Done;
    EndRead();
}

void TArchiveBrowser::Finish()
{
    PointCounter = 0;
    Progress = kRetryBudget;
    Label = kDone;
    EndRead();
    Notify();
    if (ReadValue.Series) {
        // The last slot is the EMPTY that ended the series, so it is left out of the items.
        for (size_t k = 0; k + 1 < Slots.size(); ++k)
            ReadValue.Items.push_back(Slots[k].Reply.SeriesItem);
    } else {
        const TArchiveHeader& header = Slots[0].Reply.Header;
        ReadValue.Header = header;
        for (size_t k = 1; k < Slots.size(); ++k) {
            if (Slots[k].Reply.Result == ParseEmpty)
                ReadValue.MissingPoints.push_back(int(k));
            else
                ReadValue.Points.push_back(Slots[k].Reply.Point);
        }
        const QString place = QString::number(ReadValue.Place + 1);
        const QString sensor = QString::number(header.SensorNumber);
        // This check comes after the loop, so the points are already collected but are discarded
        // along with the read.
        if (Slots[0].Reply.Result != ParseAccepted) {
            // The record listed a moment ago is gone: its points cannot be told apart from
            // another record's, so nothing is converted.
            Refuse(kLinkError, StringText(kCannotRead), TReadEnd::ListingChanged);
            return;
        }
        const size_t announced = header.PointCount;
        // A record that announces points but yields none is refused; a record that announces zero
        // points is accepted.
        if (announced > 0 && ReadValue.Points.empty()) {
            Refuse(kNotTransferred, kNoPointsRead.arg(place, sensor).arg(announced), TReadEnd::NoPoints);
            return;
        }
        if (!ReadValue.MissingPoints.empty()) {
            const bool one = ReadValue.MissingPoints.size() == 1;
            const QString points = (one ? QStringLiteral("точки ") : QStringLiteral("точек ")) + PointList(ReadValue.MissingPoints);
            const QString text = kMissingPoints.arg(place, sensor, points, one ? QStringLiteral("неё") : QStringLiteral("них"));
            Log.Append(text);
            // Without a TakeIncomplete handler, or when it returns false, the read ends as
            // declined and nothing is converted.
            if (!TakeIncomplete || !TakeIncomplete(text)) {
                Label = kNotTransferred;
                Progress = 0;
                End = TReadEnd::Declined;
                EndText = text;
                Notify();
                return;
            }
        }
    }
    // Each conversion warning is both logged and shown; the read still counts as done.
    const QStringList warnings = ArchiveConversion::FromRead(Process, ReadValue);
    for (const QString& warning : warnings) {
        Log.Append(warning);
        Say(TMessageIcon::Warning, warning);
    }
    End = TReadEnd::Done;
    Accepted = true;
}

void TArchiveBrowser::Close()
{
    TimerActive = false;
    if (!HasLink())
        return;
    // The link stops reporting to the browser and is restarted. A reply that arrived but was not
    // processed is dropped.
    Link.ClearConnectionEvent();
    Link.Restart();
    Pending.reset();
}

void TArchiveBrowser::Say(TMessageIcon icon, const QString& text, bool portFailed)
{
    // Without a Tell handler, notices are dropped silently.
    if (Tell)
        Tell(TNotice{icon, text, portFailed});
}
