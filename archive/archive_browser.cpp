#include "archive/archive_browser.h"

#include "archive/archive_conversion.h"
#include "link/communicator.h"
#include "link/diagnostic_log.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/messages.h"
#include "model/string_table.h"

namespace {

constexpr int kCannotRead = 370;                // "Архив считать невозможно"
constexpr int kRecordColumns = 490;             // 490..495
constexpr int kSeriesColumns = 500;             // 500..503
constexpr int kSignalNames = 520;               // 520 + signal code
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
const QString kEmptyPlace = QStringLiteral("Пусто");   // a place the calibrator answered EMPTY for

QString DateText(uint32_t packed)
{
    return QString::fromStdString(TPackedDateTime::Unpack(packed).DateText());
}

} // namespace

TArchiveBrowser::TArchiveBrowser(TCalibrator& process)
    : Process(process)
{
}

TArchiveBrowser::~TArchiveBrowser() = default;

bool TArchiveBrowser::HasLink() const
{
    return Process.DeviceType == Codes::DeviceFerida && Process.Link;
}

QStringList TArchiveBrowser::ArchiveTypes() const
{
    switch (Process.DeviceType) {
    case Codes::DeviceFerida: return {kRecordArchive, kSeriesArchive};
    case Codes::DeviceTornek: return {kRecordArchive};
    default: return {};
    }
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
    TRDLCommunicator& link = *Process.Link;
    if (!link.Open()) {
        ShowInformation(TRDLCommunicator::NoPortText());
        ControlsEnabled = false;
        Notify();
        return;
    }
    // The controls wait for the reply to "REMOTE": one command at a time on the line.
    ControlsEnabled = false;
    TimerActive = true;
    const bool sent = link.Remote([this](const QString& text) {
        Label = text;
        Notify();
    });
    if (!sent) {
        TimerActive = false;
        ControlsEnabled = true;
        ShowInformation(kRemoteFailed);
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
    TRDLCommunicator& link = *Process.Link;
    const bool opened = link.Open();
    if (link.Diagnostics)
        DiagnosticLog::Append(StringText(opened ? kLogOpenOk : kLogOpenFailed));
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
        || Rows[size_t(selectedRow)].value(1) == kEmptyPlace) {
        ShowError(StringText(kCannotRead));
        return;
    }
    if (HasLink()) {
        TRDLCommunicator& link = *Process.Link;
        Chosen = selectedRow;
        PointCounter = 0;
        RetryBudget = kRetryBudget;
        ReRemote = false;
        Phase = ReadingChosen;
        if (ArchiveType == SeriesArchive) {
            link.SeriesItems.clear();
            Process.General.ArchiveKind = 1;
            Send(TRequest::SeriesItem, Chosen, 0);
        } else {
            link.Archive.Points.clear();
            link.SelectedRecord = Chosen;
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
    TRDLCommunicator& link = *Process.Link;
    switch (request) {
    case TRequest::Header: link.ReadArchive(number, 0, 0); break;
    case TRequest::Point: link.ReadArchive(number, 1, item); break;
    case TRequest::SeriesItem: link.ReadSeries(number, item); break;
    }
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
    if (!HasLink())
        return;
    TRDLCommunicator& link = *Process.Link;
    if (link.CommandType == CommandRemote && link.Answered) {
        if (ReRemote) {
            // The reply to the "REMOTE" of a read counts as one more failure of the
            // interrupted request, which the next tick takes up.
            ReRemote = false;
            link.CommandType = SavedCommandType;
        } else {
            TimerActive = false;
            ControlsEnabled = true;
            link.Answered = false;
        }
        Notify();
        return;
    }
    if (!link.Answered)
        return;
    link.Answered = false;
    const uint8_t result = link.ParseResult;
    if (result == ParseTransferError || result == ParseCrcError)
        Fail();
    else
        Accept(result);
    Notify();
}

void TArchiveBrowser::Fail()
{
    TRDLCommunicator& link = *Process.Link;
    if (RetryBudget > 0) {
        --RetryBudget;
        Progress = kRetryBudget - RetryBudget;
        Label = kWaiting;
        if (RetryBudget == kReRemoteAtBudget) {
            ReRemote = true;
            SavedCommandType = link.CommandType;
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
        DiagnosticLog::Append(StringText(kLogGaveUp));
    EndRead();
    // The timer stops before the message box runs its own event loop.
    Notify();
    ShowError(StringText(kCannotRead));
}

void TArchiveBrowser::AddRow(int place, bool empty)
{
    const TRDLCommunicator& link = *Process.Link;
    QStringList cells{QString::number(place + 1)};
    const int columns = int(Columns(ArchiveType).size());
    if (empty) {
        cells << kEmptyPlace;
        while (cells.size() < columns)
            cells << QString();
    } else if (Phase == ListingSeries) {
        const TSeriesMeasItem& item = link.Archive.CurrentSeriesItem;
        cells << QString::number(item.SensorNumber) << DateText(item.PackedDateTime)
              << StringText(kSignalNames + item.Signal);
    } else {
        const TArchiveHeader& h = link.Archive.CurrentHeader;
        cells << QString::number(h.SensorNumber) << DateText(h.PackedDateTime)
              << StringText(kSignalNames + h.OutputSignal) << StringText(kSignalNames + h.InputSignal)
              << QString::number(h.PointCount);
    }
    Rows.push_back(cells);
}

void TArchiveBrowser::Accept(uint8_t result)
{
    TRDLCommunicator& link = *Process.Link;
    RetryBudget = kRetryBudget;
    const bool empty = result == ParseEmpty;
    if (Phase == ListingRecords || Phase == ListingSeries) {
        AddRow(Position, empty);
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

    bool finished = false;
    if (ArchiveType == SeriesArchive) {
        if (empty) {
            finished = true;        // no more items
        } else {
            link.SeriesItems.push_back(link.Archive.CurrentSeriesItem);
            ++PointCounter;
            Send(TRequest::SeriesItem, Chosen, PointCounter);
        }
    } else if (PointCounter == 0) {
        if (empty) {
            // The record listed a moment ago is gone: its points cannot be told apart
            // from another record's, so nothing is converted.
            Label = kLinkError;
            Progress = 0;
            EndRead();
            Notify();
            ShowError(StringText(kCannotRead));
            return;
        }
        Send(TRequest::Point, Chosen, 0);
        PointCounter = 1;
    } else if (PointCounter <= int(link.Archive.CurrentHeader.PointCount) - 1) {
        // An "EMPTY" point adds nothing; the read goes on.
        Send(TRequest::Point, Chosen, PointCounter);
        ++PointCounter;
    } else {
        finished = true;
    }
    if (!finished)
        return;
    PointCounter = 0;
    Progress = kRetryBudget;
    Label = kDone;
    EndRead();
    Notify();
    const QStringList warnings = ArchiveConversion::FromLink(Process);
    for (const QString& warning : warnings)
        ShowWarning(warning);
    Accepted = true;
}

void TArchiveBrowser::Close()
{
    TimerActive = false;
    if (!HasLink())
        return;
    Process.Link->ClearConnectionEvent();
    Process.Link->Restart();
}
