#pragma once
// The operator's actions that store a process, each one unit of work: it is stored whole or
// not at all, whatever fails and wherever the program is stopped. The window layer calls
// them and tells the operator the outcome; nothing here shows anything.

#include "db/history_store.h"
#include "model/channel.h"

#include <QString>
#include <QByteArray>
#include <QDate>
#include <functional>
#include <optional>
#include <vector>

class TCalibrator;
class TChangeNotices;
class TDatabase;

// What an action did: stored or not, and when not, what failed and the engine's reason.
struct TStoreOutcome {
    bool Stored = false;
    QString What;           // the operator's words for what could not be stored
    QString EngineReason;   // the database engine's own message; never holds a password
    bool Refused = false;   // refused before anything was stored: what was asked cannot be stored
    bool NotFound = false;  // no stored process has the identifier asked for (or it was deleted)

    // Not stored because the change alters what the issued protocol of this number shows:
    // the action runs again with the operator's reason, as an amendment.
    QString ReasonNeededFor;
    explicit operator bool() const { return Stored; }
    // "What: reason" for the operator and for Log.txt.
    QString Text() const;
};

// Runs `body` as one unit of work: all of it is stored or nothing. A unit that lost a
// conflict with another workstation (an update conflict, a deadlock, a unique value such as
// a process number taken meanwhile) runs again from the start after a short pause of random
// length, a bounded number of times. With `process`, the identifiers the body gave it are
// put back after every attempt that failed. False when the unit was not stored. Every
// storing action of the program, and `pelicor-cli`, stores through it.
bool RunStoreUnit(TDatabase& database, TCalibrator* process, const std::function<bool()>& body);

// A process read from a verification record owns its generation channel and, for a
// thermometer verification by the 2009 standard, its reference thermometer copy: they are
// stored with it and go with it. Every other process points into the shared directories.
bool OwnsGenChannel(const TCalibrator& process);
bool OwnsReferenceCopy(const TCalibrator& process);

// A new process, from the workstation or from a record or series read from the archive:
// the process row with a new number, its general settings, and for a verification record
// its own generation channel, reference thermometer copy, channels with their readings and
// points. The channels of a series are stored by the setup wizard when it saves; without a
// wizard to follow (`withSeriesChannels`) they are stored here too. On failure nothing is
// stored and the process in memory keeps no identifier of rows that do not exist (PartyId 0).
TStoreOutcome StoreNewProcess(TDatabase& database, TCalibrator& process, bool withSeriesChannels = false);

// Inside a unit that stores a new process (its row stored, PartyId given): its channels
// with their readings and its points. False at the first statement that failed.
bool InsertReadings(TDatabase& database, TCalibrator& process);

// The wizard's save of a whole process (also a re-save): general settings, generation
// channel, channels (updated when stored under their number, else inserted), points
// (likewise), the process's own reference thermometer of a 2009-standard verification, and
// the process row. With `complete` the process becomes completed ("Завершен"): the wizard
// decides that by its completion rule. On failure nothing
// changes in the database and the process in memory keeps its condition and identifiers.
//
// Every storing action writes its history rows (process/process_history.h) in its unit. A
// change of what an issued protocol shows is an amendment: without `reason` it is refused
// (ReasonNeededFor names the protocol); with it the issued protocol is marked replaced and
// the process loses its number, so that its next print issues a new protocol.
//
// The actions on a whole process announce what they stored on `notices` (when given), as a
// change of TRecordKind::Process with the process's row: edited when saved or annulled,
// deleted when discarded or deleted.
TStoreOutcome SaveWholeProcess(TDatabase& database, TCalibrator& process, bool complete,
                               const QString& reason = QString(), TChangeNotices* notices = nullptr);

// Reloads the process's points of its stage from the store, point number 1 upwards. Unless
// the process's reference is chosen per point, every point gets the process's reference
// (CommonEtalon, CommonEtalonChannel) and is written back, all in one unit. A change of the
// points of a process with an issued protocol is an amendment, as in SaveWholeProcess.
TStoreOutcome RebuildPoints(TDatabase& database, TCalibrator& process, const QString& reason = QString());

// "Выход" without saving a process read from the archive and never completed: marks it
// deleted with its general settings and, when the process has its own (read from a
// verification record), its reference thermometer copy and generation channel. Its
// channels and points stay in their tables.
TStoreOutcome DiscardProcess(TDatabase& database, const TCalibrator& process, TChangeNotices* notices = nullptr);

// "Удалить процесс": the process row and its settings are marked deleted, its channels,
// readings and points go, and so does the reference thermometer copy a verification record
// brought with it. The process in memory is not touched.
// A process with an issued protocol is not deleted: it may be annulled instead.
TStoreOutcome DeleteStoredProcess(TDatabase& database, TRowId partyId, TChangeNotices* notices = nullptr);

// What a stored process is loaded for.
enum class TLoadFor {
    Continue,   // the setup wizard continues it; the wizard collects its reference instruments
    Report,     // its results, protocol or chart: with the reference instruments its channels
                // name by database id (the reference thermometer, the thermocouple certificate)
};

// The one loader of a stored process: the process row, its settings, generation channel,
// channels with their readings, points and reference thermometer. The process keeps its
// identifier; one read from the archive is marked ArchiveOpened, so its channels show in
// the results and the protocol. NotFound when no process (not deleted) has `partyId`.
TStoreOutcome LoadProcess(TDatabase& database, TCalibrator& process, TRowId partyId,
                          TLoadFor purpose = TLoadFor::Continue);

// Annuls a process with the operator's reason: it stays in the database, marked, and leaves
// the default list. Its issued protocols stay readable.
TStoreOutcome AnnulProcess(TDatabase& database, TRowId partyId, const QString& reason,
                           TChangeNotices* notices = nullptr);

// Inside a unit: when `changes` alter what the current issued protocol of the process shows,
// marks that protocol replaced with `reason` and takes the number from the process (in
// memory too). False with `needsReasonFor` set to the protocol's number when there is no
// reason; false on a database error.
bool AmendIssuedProtocol(TDatabase& database, TCalibrator& process, const std::vector<THistoryChange>& changes,
                         const QString& reason, QString& needsReasonFor);

// The protocol as issued: on the first print after numbering its PDF is stored with its hash,
// the server's time and who issued it (one unit, with its history row). `replaces` gets the
// protocol it replaces, when any.
TStoreOutcome StoreIssuedProtocol(TDatabase& database, const TCalibrator& process, const QByteArray& pdf);

// A channel whose result went to the registry of verifications.
struct TExportedChannel {
    TRowId PartyId = 0;
    TRowId ChanId = 0;
    int ChannelNumber = 0;
};
// Marks the channels as exported on `date` into the file `fileName`, with a history row per
// channel in its process, all in one unit.
TStoreOutcome MarkChannelsExported(TDatabase& database, const std::vector<TExportedChannel>& channels, const QDate& date,
                                   const QString& fileName);

// The stored PDF of the process's current issued protocol; nothing when there is none (to be
// issued). False on a database error.
bool IssuedProtocolOf(TDatabase& database, TRowId partyId, std::optional<TIssuedProtocol>& issued);

// The protocol a new issue of the process replaces (the last one replaced, not yet followed
// by another), for "Взамен протокола № … от …"; nothing when none. False on a database error.
bool ReplacedProtocolOf(TDatabase& database, TRowId partyId, std::optional<TIssuedProtocol>& replaced);
// "Взамен протокола № N от dd.MM.yyyy. Причина: …" for a protocol issued in place of `replaced`.
QString ReplacementText(const TIssuedProtocol& replaced);
// The number as a protocol shows it: with the replacement text after it when it replaces one.
QString IssuedNumberText(const QString& number, const std::optional<TIssuedProtocol>& replaced);

// Before the first print of a verification protocol: gives the stored process its protocol
// number, the next running number of the database written by `pattern`, in one unit. A
// process that has a number keeps it (the one stored wins over the one in memory, should
// another workstation have numbered it meanwhile); a series protocol and a process that is
// not stored get none. On success the process in memory holds the number; on failure
// nothing is stored, the process keeps no number and the outcome says why.
TStoreOutcome AssignProtocolNumber(TDatabase& database, TCalibrator& process, const QString& pattern);

// Whether a protocol of `process` is numbered when it is printed.
bool ProtocolIsNumbered(const TCalibrator& process);
