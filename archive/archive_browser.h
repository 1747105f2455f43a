#pragma once
// The read logic of the archive browser "Чтение архива прибора", without widgets: the
// dialog forwards its buttons and its 150 ms timer ticks here and shows the state. The
// link reports each command's outcome here; the next tick takes it and sends the next
// command, so only one is ever outstanding and the pace stays that of the timer. A failed
// reply is asked for again, with one "REMOTE" after the fifth failure, and the seventh
// failure gives up. What was read is kept as a plain value (LastRead) before it becomes
// the process.
//
// A reply carries no request number: a late or doubled answer looks like the answer to
// the request that is waiting. So a value read while the line misbehaved (a time-out, a
// retry, a broken frame, bytes before or after a reply) is not taken on its own word:
// every value read since the last clean exchange becomes suspect and is read again until
// two readings in a row on a quiet line agree. On a clean line nothing is read twice.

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
    // Readings of one suspect value before the browser gives up on it.
    static constexpr int kProofReadings = 6;

    // How the last listing or read ended, for a caller without a dialog (the command line).
    enum class TReadEnd {
        None,               // nothing ended yet
        Done,               // listed, or read and converted
        LinkFailed,         // the calibrator stopped answering (seven failed replies)
        PortLost,           // the device went away during the read
        Unproven,           // a value never read the same twice in a row on a quiet line
        ListingChanged,     // the record read is not the one the list showed
        NoPoints,           // the calibrator gave none of the record's points
        Declined,           // a point was missing and the record was not taken
    };

    // Reads through `link` into `process`; what went wrong and the conversion's notices go
    // to `log`. All three outlive the browser.
    TArchiveBrowser(TCalibrator& process, TCalibratorLink& link, TDiagnosticLog& log);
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
    TReadEnd End = TReadEnd::None;      // how the last listing or read ended
    QString EndText;                    // and why, in the operator's words ("" when done)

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

    // One value of the listing or the read: a place's first frame, a record's header (slot
    // 0) and points (slot k is point k - 1), or a series' items.
    struct TSlot {
        TLinkReply Reply;               // its last reading
        int Streak = 0;                 // clean readings in a row that gave these very bytes
        bool Suspect = false;           // must be read alike twice in a row on a quiet line
        int Readings = 0;               // readings since it became suspect
        bool Settled() const { return Streak >= (Suspect ? 2 : 1); }
    };

    bool HasLink() const;
    void Send(TRequest request, int number, int item);
    void SendAgain();
    void OnReply(const TLinkReply& reply);
    void EndRead();
    void Fail(const TLinkReply& reply);
    void Refuse(const QString& label, const QString& text, TReadEnd end);
    void Accept(const TLinkReply& reply);
    void Begin();                       // a listing or a read starts: no values yet
    void Taint();                       // the values read since the last clean exchange are suspect
    void RequestSlot(int slot);
    int WantedSlots() const;
    bool DiffersFromListing() const;
    void Advance();                     // the next request, or the end
    void FinishListing();
    void Finish();
    void RebuildRows();
    void AddRow(int place, const TLinkReply& reply);
    QString PlaceText(int slot) const;  // what a slot is, for a message
    void Notify();
    // Hands a notice to the dialog (nothing when none listens).
    void Say(TMessageIcon icon, const QString& text, bool portFailed = false);

    TCalibrator& Process;
    TCalibratorLink& Link;
    TDiagnosticLog& Log;
    TRequest LastRequest = TRequest::Header;
    int LastNumber = 0;
    int LastItem = 0;
    QString Awaited;                    // the command whose outcome is awaited
    std::optional<TLinkReply> Pending;  // an outcome not yet taken by a tick
    TArchiveRead ReadValue;
    std::vector<TSlot> Slots;           // the values of the listing or read under way
    std::vector<int> Unanchored;        // slots read since the last clean exchange
    bool PreviousClean = true;          // the exchange before the one awaited was clean
    bool Retrying = false;              // the request awaited failed before
    int AwaitedSlot = 0;
    std::vector<TLinkReply> Listed;     // the places of the last listing, as read
};
