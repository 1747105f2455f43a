#pragma once
// The read logic of the archive browser "Чтение архива прибора", without widgets: the
// dialog forwards its buttons and its 150 ms timer ticks here and shows the state. The
// link reports each command's outcome here; the next tick takes it and sends the next
// command, so only one is ever outstanding and the pace stays that of the timer. A failed
// reply is asked for again, with one "REMOTE" after the fifth failure, and the seventh
// failure gives up. What was read is kept as a plain value (LastRead) before it becomes
// the process.

#include "archive/archive_conversion.h"
#include "link/communicator.h"
#include "model/messages.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class TCalibrator;
class TDiagnosticLog;

class TArchiveBrowser
{
public:
    enum TArchiveType : int { VerificationArchive = 0, SeriesArchive = 1 };
    enum TPhase : int { ListingRecords = 0, ReadingChosen = 1, ListingSeries = 2 };
    static constexpr int kPlaces = 25;          // places in each archive of the calibrator
    static constexpr int kRetryBudget = 7;      // also the progress range 0..7
    static constexpr int kTickMs = 150;

    // Reads through `link` into `process`; what went wrong and the conversion's notices go
    // to `log`. All three outlive the browser.
    TArchiveBrowser(TCalibrator& process, TRDLCommunicator& link, TDiagnosticLog& log);
    ~TArchiveBrowser();
    TArchiveBrowser(const TArchiveBrowser&) = delete;
    TArchiveBrowser& operator=(const TArchiveBrowser&) = delete;

    // Items of "Тип архива" for the process's device type.
    QStringList ArchiveTypes() const;
    // List column captions of an archive type; the row number comes first.
    static QStringList Columns(int archiveType);
    // The second cell of a row whose place the calibrator answered EMPTY for.
    static QString EmptyPlaceText();
    // A column's width in pixels: two per character of its caption plus 50.
    static int ColumnWidth(const QString& caption);

    // --- what the dialog does ------------------------------------------------------
    void Show();                        // the dialog appears: open the port, "REMOTE"
    void SetArchiveType(int archiveType);
    void Refresh();                     // "Обновить": list the 25 places
    void Read(int selectedRow);         // "Читать"; -1 when no row is selected
    void Tick();                        // the 150 ms timer
    void Close();                       // the dialog closes: the port is closed

    // --- what the dialog shows -------------------------------------------------------
    int ArchiveType = VerificationArchive;
    bool ControlsEnabled = true;        // "Тип архива", "Обновить" and "Читать"
    bool TimerActive = false;
    int Progress = 0;
    QString Label;                      // ProgressLabel
    std::vector<QStringList> Rows;      // one text per column
    int RowToSelect = -1;               // a row to select once a read has ended
    bool Accepted = false;              // converted: close the dialog with "OK"
    bool Connected = false;             // the last "REMOTE" was answered as it should be

    // Called after each change of the state above.
    std::function<void()> Changed;

    // What the operator must be told; the dialog shows it. `PortFailed`: the port would not
    // open, which also deserves the short attention sound.
    struct TNotice {
        TMessageIcon Icon = TMessageIcon::Error;
        QString Text;
        bool PortFailed = false;
    };
    std::function<void(const TNotice&)> Tell;
    // Asks whether a record some of whose points were not read is taken as it is. Without
    // an answer it is not: nothing incomplete is stored unless the operator says so.
    std::function<bool(const QString& question)> TakeIncomplete;

    // --- read state (tests look at it) --------------------------------------------------
    int Phase = ListingRecords;
    int Position = 0;                   // place being listed
    int PointCounter = 0;               // next point or series item
    int Chosen = 0;                     // place being read
    int RetryBudget = kRetryBudget;
    bool ReRemote = false;              // "REMOTE" sent in the middle of a read

    // Whether an outcome of the link waits for the next tick.
    bool ReplyWaiting() const { return Pending.has_value(); }
    // The record or series read last; complete when Accepted.
    const TArchiveRead& LastRead() const { return ReadValue; }

private:
    enum class TRequest { Header, Point, SeriesItem };

    bool HasLink() const;
    void Send(TRequest request, int number, int item);
    void SendAgain();
    void OnReply(const TLinkReply& reply);
    void EndRead();
    void Fail();
    void Refuse(const QString& label, const QString& text);
    void Accept(const TLinkReply& reply);
    void AcceptRecordReply(const TLinkReply& reply);
    void Finish();
    void AddRow(int place, const TLinkReply& reply);
    void Notify();
    // Hands a notice to the dialog (nothing when none listens).
    void Say(TMessageIcon icon, const QString& text, bool portFailed = false);

    TCalibrator& Process;
    TRDLCommunicator& Link;
    TDiagnosticLog& Log;
    TRequest LastRequest = TRequest::Header;
    int LastNumber = 0;
    int LastItem = 0;
    QString Awaited;                    // the command whose outcome is awaited
    std::optional<TLinkReply> Pending;  // an outcome not yet taken by a tick
    TArchiveRead ReadValue;
};
