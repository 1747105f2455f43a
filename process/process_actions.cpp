/*
 * Stores, reads, numbers, annuls and deletes calibration processes in the database. Each change
 * runs as one transaction through RunStoreUnit, which repeats it after a conflict and puts back
 * the identifiers in memory when it fails. Results come back as TStoreOutcome, which is one of
 * three things: stored; refused, with the operator's words only; or failed, with a description
 * plus the engine's last error. Texts are checked against the database's code page before a unit
 * starts. A change to a process with an issued protocol goes through AmendIssuedProtocol, which
 * demands a reason. Change notices are announced only after a unit has committed.
 */
#include "process/process_actions.h"

#include "db/channel_store.h"
#include "db/directory_store.h"
#include "db/process_store.h"
#include "db/reference_store.h"
#include "db/registry_store.h"
#include "db/win1251_text.h"
#include "model/string_table.h"
#include "process/process_history.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/laboratory.h"
#include "process/record_actions.h"
#include "process/reference_instruments.h"

#include <QRandomGenerator>
#include <QThread>

#include <map>
#include <optional>
#include <vector>

namespace {

// Condition codes kept with the process. SaveWholeProcess never moves a completed process back to
// saved.
constexpr uint8_t kSaved = 1;         // "Сохранен": saved by the operator, not completed
constexpr uint8_t kCompleted = 2;     // "Завершен"
// Another workstation holding the same rows (the counter of process numbers above all)
// makes a unit fail with a conflict; the unit is run again from the start after a short
// pause of random length, a bounded number of times.
constexpr int kUnitAttempts = 20;

// Identifiers of texts in the string table, read with StringText. Their placeholders are filled by
// .arg in the order each caller passes the values.
constexpr int kMsgReasonNeeded = 1410;
constexpr int kMsgIssuedNotDeleted = 1411;
constexpr int kMsgNotAnnulled = 1412;
constexpr int kMsgGiveReason = 1413;
constexpr int kMsgNotIssued = 1414;
constexpr int kMsgNotMarkedExported = 1874;
constexpr int kTextReplaces = 1415;

// A failure for the operator: `what`, plus the database's last error as the engine reason. Text()
// joins the two with ": " when that reason is not empty.
TStoreOutcome Failed(const TDatabase& database, const QString& what)
{
    TStoreOutcome outcome;
    outcome.What = what;
    outcome.EngineReason = database.LastError();
    return outcome;
}

TStoreOutcome Stored()
{
    TStoreOutcome outcome;
    outcome.Stored = true;
    return outcome;
}

// Stored, and said so on `notices` when there are any.
TStoreOutcome Announced(TChangeNotices* notices, TChangeKind kind, TRowId partyId)
{
    // `notices` may be null. The change is then stored, but nothing is announced.
    if (notices)
        notices->Announce({TRecordKind::Process, kind, partyId});
    return Stored();
}

// The identifiers a unit gives the process in memory, kept to be put back when the unit
// fails: nothing in memory may then name a row that was rolled back.
struct TMemoryIds {
    TRowId PartyId;
    int32_t PartyNumber, GenChanId, EtrId;
    uint8_t Condition;
    std::vector<TRowId> ChanIds, PointIds, PointPartyIds;
    TEtalonVector Etalons;

    // Taken at the start of every attempt. Etalons is kept whole because a unit may replace the
    // list, as StoreNewProcess does with its reference copy.
    explicit TMemoryIds(const TCalibrator& p)
        : PartyId(p.PartyId), PartyNumber(p.PartyNumber), GenChanId(p.GenChannel.GenChanId), EtrId(p.General.EtrId),
          Condition(p.Condition), Etalons(p.Etalons)
    {
        for (const TMeasureChannel& c : p.Channels)
            ChanIds.push_back(c.ChanId);
        for (const TTemperPointSettings& point : p.Points) {
            PointIds.push_back(point.Id);
            PointPartyIds.push_back(point.PartyId);
        }
    }
    void PutBack(TCalibrator& p) const
    {
        p.PartyId = PartyId;
        p.PartyNumber = PartyNumber;
        p.GenChannel.GenChanId = GenChanId;
        p.General.EtrId = EtrId;
        p.Condition = Condition;
        p.Etalons = Etalons;
        // Bounded by both sizes, so a change in the number of channels or points cannot index past
        // either vector.
        for (size_t i = 0; i < p.Channels.size() && i < ChanIds.size(); ++i)
            p.Channels[i].ChanId = ChanIds[i];
        for (size_t i = 0; i < p.Points.size() && i < PointIds.size(); ++i) {
            p.Points[i].Id = PointIds[i];
            p.Points[i].PartyId = PointPartyIds[i];
        }
    }
};

} // namespace

// Each attempt snapshots the process's identifiers, opens a transaction and runs `body`. A
// conflict leads to another try, up to kUnitAttempts. Because `body` can run several times,
// callers clear whatever they capture at its start. Pass a null process when the unit changes no
// identifiers in memory.
bool RunStoreUnit(TDatabase& database, TCalibrator* process, const std::function<bool()>& body)
{
    for (int attempt = 0; attempt < kUnitAttempts; ++attempt) {
        std::optional<TMemoryIds> before;
        if (process)
            before.emplace(*process);
        TTransactionScope unit(database);
        // The commit is tried only when the body succeeded. Otherwise the unit is rolled back and
        // nothing of this attempt remains.
        if (body() && unit.Commit())
            return true;
        unit.Rollback();
        if (process)
            before->PutBack(*process);
        // Any failure other than a conflict ends the retries at once. The caller then reads the
        // reason from the database's last error.
        if (!database.LastFailureWasConflict())
            return false;
        // Pauses 20 to 219 ms, since bounded(200) gives 0 to 199. The random length keeps two
        // workstations that collided from retrying in step.
        QThread::msleep(20 + QRandomGenerator::global()->bounded(200));
    }
    return false;
}

namespace {

// Empty when `text` fits a column of `length` characters in the database's code page;
// otherwise the operator's words for the refusal.
QString CheckStoredText(const QString& field, const QString& text, int length)
{
    // The code-page check comes first. The length is counted on the trimmed text. For example,
    // with length 20, a 20-character number with spaces around it passes, and a 21-character one
    // is refused.
    if (const QString refusal = CheckWin1251(field, text); !refusal.isEmpty())
        return refusal;
    if (text.trimmed().size() > length)
        return QStringLiteral("Поле «%1»: не более %2 символов.").arg(field).arg(length);
    return QString();
}

// The first text of the process that the database could not hold, as the operator's
// message; empty when all fit. Checked before the unit starts, so that no statement fails
// on it halfway through.
QString TextRefusal(const TCalibrator& process)
{
    // Each later check runs only while nothing has been refused. The message is therefore the
    // first failure in this order: comment, each channel's serial and units, generation channel,
    // each reference's names and certificates, then owner and procedure. Serials, units and names
    // are checked for the code page only, not for length.
    QString refusal = CheckWin1251(QStringLiteral("Комментарий"), process.Commentary);
    for (const TMeasureChannel& channel : process.Channels) {
        if (refusal.isEmpty())
            refusal = CheckWin1251(QStringLiteral("Зав. номер канала %1").arg(channel.ChannelNumber), channel.Serial);
        if (refusal.isEmpty())
            refusal = CheckWin1251(QStringLiteral("Единицы канала %1").arg(channel.ChannelNumber), channel.Units);
    }
    if (refusal.isEmpty())
        refusal = CheckWin1251(QStringLiteral("Комментарий канала генерации"), process.GenChannel.Serial);
    for (const TEtalon& etalon : process.Etalons) {
        if (refusal.isEmpty())
            refusal = CheckWin1251(QStringLiteral("Номер ЭТС"), etalon.Thermistor.Name);
        if (refusal.isEmpty())
            refusal = CheckWin1251(QStringLiteral("Номер ЭТП"), etalon.Thermocouple.Serial);
        if (refusal.isEmpty())
            refusal = CheckStoredText(QStringLiteral("Свидетельство ЭТС"), etalon.Thermistor.Certificate.Number,
                                      kCertificateNumberLength);
        if (refusal.isEmpty())
            refusal = CheckStoredText(QStringLiteral("Свидетельство ЭТП"), etalon.Thermocouple.Certificate.Number,
                                      kCertificateNumberLength);
    }
    if (refusal.isEmpty())
        refusal = CheckStoredText(QStringLiteral("Владелец СИ"), process.Protocol.Owner, kProtocolOwnerLength);
    if (refusal.isEmpty())
        refusal = CheckStoredText(QStringLiteral("Методика поверки"), process.Protocol.Procedure, kProtocolProcedureLength);
    return refusal;
}

// Carries no engine reason, so Text() returns `text` alone.
TStoreOutcome Refused(const QString& text)
{
    TStoreOutcome outcome;
    outcome.What = text;
    outcome.Refused = true;
    return outcome;
}

// Refused: the change alters what the issued protocol `number` shows and has no reason.
TStoreOutcome ReasonNeeded(const QString& number)
{
    // ReasonNeededFor lets the caller ask the operator for a reason and run the change again with
    // it.
    TStoreOutcome outcome = Refused(StringText(kMsgReasonNeeded).arg(number));
    outcome.ReasonNeededFor = number;
    return outcome;
}

} // namespace

// The process owns its generation channel only when it comes from an archive of kind 0. Such a
// channel is inserted with the process and deleted with it.
bool OwnsGenChannel(const TCalibrator& process)
{
    return process.ArchiveSource && process.General.ArchiveKind == 0;
}

// Only an owned generation channel in a verification of the 2009 thermometer kind comes with the
// process's own copy of the reference thermometer.
bool OwnsReferenceCopy(const TCalibrator& process)
{
    return OwnsGenChannel(process) && process.General.ProcessType == Codes::Verification &&
           process.General.ProcessKind == Codes::Rtd2009;
}

// Empty when stored. Otherwise `What`, followed by ": " and the engine's reason when there is one.
QString TStoreOutcome::Text() const
{
    if (Stored)
        return QString();
    return EngineReason.isEmpty() ? What : What + QStringLiteral(": ") + EngineReason;
}

// Runs inside the caller's unit. The first failed insert stops the loop, and the unit then rolls
// back everything before it. Each point takes the process's PartyId just before its insert.
bool InsertReadings(TDatabase& database, TCalibrator& process)
{
    for (TMeasureChannel& channel : process.Channels) {
        if (!TChannelStore(database).InsertChannel(channel, process))
            return false;
    }
    // The readings belong to the points by position: stored together, so that a process
    // continued after the program ended under the wizard still has its points.
    for (TTemperPointSettings& point : process.Points) {
        point.PartyId = process.PartyId;
        if (!TChannelStore(database).InsertPoint(point))
            return false;
    }
    return true;
}

TStoreOutcome StoreNewProcess(TDatabase& database, TCalibrator& process, bool withSeriesChannels)
{
    // Refused before any statement runs. PartyId 0 keeps the process marked as not stored.
    if (const QString refusal = TextRefusal(process); !refusal.isEmpty()) {
        process.PartyId = 0;
        return Refused(refusal);
    }
    // The party row goes first, because the generation channel's party column, the reference copy
    // and the readings all use process.PartyId.
    const bool stored = RunStoreUnit(database, &process, [&] {
        if (!TProcessStore(database).InsertPartyWithSettings(process))
            return false;
        if (OwnsGenChannel(process)) {
            // The channel row is inserted, then its identifier is written into the party's
            // generation-channel column. Both must succeed.
            if (!TDirectoryStore(database).InsertGenChannel(process.GenChannel, process.DeviceType) ||
                !TProcessStore(database).UpdatePartyColumn(process, PartyColumnGenChannel, process.PartyId))
                return false;
            if (OwnsReferenceCopy(process)) {
                // The process keeps its own copy of the newest reference thermometer, so that
                // later changes of the directory entry do not alter a finished protocol.
                TEtalon reference;
                reference.ResetThermistor();
                reference.ResetThermocouple();
                // A result of 0 means the directory has no reference thermometer at all.
                const int newest = TReferenceStore(database).LastEtrId(reference);
                if (newest != 0) {
                    if (!TReferenceStore(database).LoadEtr(reference, newest, process))
                        return false;
                } else {
                    // No thermometer in the directory yet: the process gets a blank one of its
                    // own, filled in with the wizard, instead of being left without its channels.
                    reference.PartyId = process.PartyId;
                    reference.Stage = process.General.Stage;
                }
                if (!TReferenceStore(database).InsertEtr(reference))
                    return false;
                // The copy replaces the process's reference list, and its EtrId goes into the
                // general settings. If the unit fails, PutBack restores the old list and EtrId.
                process.Etalons = {reference};
                process.General.EtrId = reference.EtrId;
            }
        }
        // Readings are stored always for a recorded process (kind 0), and for other kinds only
        // when `withSeriesChannels` asks. They are never stored without an archive source.
        const bool record = process.General.ArchiveKind == 0;
        if (process.ArchiveSource && (record || withSeriesChannels) && !InsertReadings(database, process))
            return false;
        // The general settings were stored empty; they take the type, kind and reference
        // thermometer now, so that the stored process is whole even before the wizard saves.
        return TProcessStore(database).UpdateGeneralSettings(process) &&
               WriteProcessHistory(database, HistoryAction::Create, process, ProcessChanges(nullptr, process));
    });
    // The process is not in the database after this, so PartyId 0 marks it as new again.
    if (!stored) {
        process.PartyId = 0;
        return Failed(database, QStringLiteral("Новый процесс не записан в базу данных"));
    }
    return Stored();
}

TStoreOutcome SaveWholeProcess(TDatabase& database, TCalibrator& process, bool complete, const QString& reason,
                               TChangeNotices* notices)
{
    if (const QString refusal = TextRefusal(process); !refusal.isEmpty())
        return Refused(refusal);
    QString needsReasonFor;
    // AmendIssuedProtocol may clear the number in memory. Every attempt starts again from this
    // value, and a failed save restores it, so memory keeps the number the database still holds.
    const QString protocolNumber = process.Protocol.Number;
    const bool stored = RunStoreUnit(database, &process, [&] {
        needsReasonFor.clear();
        process.Protocol.Number = protocolNumber;
        // What the process was before, read in the unit: the history keeps what changed.
        TCalibrator before;
        // Read inside the unit, so each attempt compares with what is committed at that moment.
        if (!TProcessStore(database).LoadWholeProcess(before, process.PartyId))
            return false;
        before.PartyId = process.PartyId;
        std::vector<THistoryChange> changes = ProcessChanges(&before, process);
        // With an issued protocol and any change, this fails unless a reason is given.
        // needsReasonFor then holds the protocol number, and the result becomes ReasonNeeded
        // below.
        if (!AmendIssuedProtocol(database, process, changes, reason, needsReasonFor))
            return false;
        // `complete` gives 2. Otherwise a completed process stays completed and any other becomes
        // saved. For example, condition 0 saved without `complete` becomes 1, while condition 2
        // stays 2.
        const uint8_t condition = complete ? kCompleted : (process.Condition == kCompleted ? kCompleted : kSaved);
        if (condition != before.Condition)
            changes.push_back({ProcessRecordName(), QStringLiteral("Condition"), QString::number(before.Condition),
                               QString::number(condition)});
        // A save that changed nothing stored writes no history.
        if (!changes.empty() && !WriteProcessHistory(database, HistoryAction::Save, process, changes, reason))
            return false;
        if (!TProcessStore(database).UpdateGeneralSettings(process))
            return false;
        if (!TDirectoryStore(database).UpdateGenChannel(process.GenChannel, process.DeviceType, process.GenChannel.GenChanId))
            return false;
        // A channel already stored is updated. One added since the last save is inserted.
        for (TMeasureChannel& channel : process.Channels) {
            TChannelStore channels(database);
            const bool stored = channels.FindChannel(channel, process) ? channels.UpdateChannel(channel, process)
                                                                       : channels.InsertChannel(channel, process);
            if (!stored)
                return false;
        }
        for (TTemperPointSettings& point : process.Points) {
            bool stored = false;
            // The same for points. A new point takes the process's PartyId before it is inserted.
            if (TChannelStore(database).PointExists(point, process)) {
                stored = TChannelStore(database).UpdatePoint(point, point.Id);
            } else {
                point.PartyId = process.PartyId;
                stored = TChannelStore(database).InsertPoint(point);
            }
            if (!stored)
                return false;
        }
        // Only the first reference copy is written back, and only for a verification of the 2009
        // thermometer kind with a reference present.
        if (process.General.ProcessType == Codes::Verification && process.General.ProcessKind == Codes::Rtd2009 &&
            !process.Etalons.empty() && !TReferenceStore(database).UpdateEtr(process.Etalons.front()))
            return false;
        if (!TRegistryStore(database).SaveProcessRegistry(process))
            return false;

        // The list tells a process the operator saved from one only read in.
        if (complete)
            process.Condition = kCompleted;
        else if (process.Condition != kCompleted)
            process.Condition = kSaved;
        // The generation-channel column is skipped when the stored value already matches.
        const bool genChannelStored = TProcessStore(database).GenChannelMatches(process);
        for (int selector = PartyColumnDeviceType; selector <= kLastPartyColumn; ++selector) {
            if (selector == PartyColumnGenChannel && genChannelStored)
                continue;
            if (!TProcessStore(database).UpdatePartyColumn(process, selector, process.PartyId))
                return false;
        }
        return true;
    });
    // A missing reason takes precedence over the database's failure as the outcome.
    if (!stored) {
        process.Protocol.Number = protocolNumber;
        if (!needsReasonFor.isEmpty())
            return ReasonNeeded(needsReasonFor);
        return Failed(database, QStringLiteral("Процесс № %1 не сохранён").arg(process.PartyNumber));
    }
    // Announced only after the commit.
    return Announced(notices, TChangeKind::Edited, process.PartyId);
}

// Rereads the stored points of the current stage, numbered 1 to count. Unless each point has its
// own reference, it writes the common reference and channel into each one. The history compares
// the points before and after. The process in memory is passed as null: only its Points are
// replaced, and only after the commit.
TStoreOutcome RebuildPoints(TDatabase& database, TCalibrator& process, const QString& reason)
{
    TTemperPointSettingsVector points;
    QString needsReasonFor;
    const QString protocolNumber = process.Protocol.Number;
    const bool stored = RunStoreUnit(database, nullptr, [&] {
        // Cleared at each attempt, since the body runs again after a conflict.
        points.clear();
        needsReasonFor.clear();
        process.Protocol.Number = protocolNumber;
        TTemperPointSettingsVector loaded;
        const int stage = process.General.Stage;
        const int count = TChannelStore(database).CountPoints(process.PartyId, stage);
        for (int number = 1; number <= count; ++number) {
            const TRowId id = TChannelStore(database).FindPointId(process.PartyId, stage, number);
            TTemperPointSettings point;
            // A missing number (id 0) or a point that cannot be read fails the whole rebuild.
            if (id == 0 || !TChannelStore(database).LoadPoint(point, id))
                return false;
            // Copied before the reference is overwritten, so `loaded` and `points` differ only in
            // the reference fields.
            loaded.push_back(point);
            if (process.CommonEtalon != Codes::EtalonPerPoint) {
                point.EtalonType = process.CommonEtalon;
                point.EtalonChannel = process.CommonEtalonChannel;
                if (!TChannelStore(database).UpdatePoint(point, id))
                    return false;
            }
            points.push_back(point);
        }
        // Both carry only the device type and the points, so the changes list point differences
        // alone.
        TCalibrator before, after;
        before.DeviceType = after.DeviceType = process.DeviceType;
        before.Points = loaded;
        after.Points = points;
        std::vector<THistoryChange> changes = ProcessChanges(&before, after);
        return AmendIssuedProtocol(database, process, changes, reason, needsReasonFor) &&
               (changes.empty() || WriteProcessHistory(database, HistoryAction::Points, process, std::move(changes), reason));
    });
    if (!stored) {
        process.Protocol.Number = protocolNumber;
        if (!needsReasonFor.isEmpty())
            return ReasonNeeded(needsReasonFor);
        return Failed(database, QStringLiteral("Точки процесса № %1 не перестроены").arg(process.PartyNumber));
    }
    process.Points = std::move(points);
    return Stored();
}

TStoreOutcome DiscardProcess(TDatabase& database, const TCalibrator& process, TChangeNotices* notices)
{
    // The identifiers of what the process does not own may name records that other
    // processes use.
    const bool ownsGenChannel = OwnsGenChannel(process);
    const bool ownsThermometer = OwnsReferenceCopy(process);
    const bool discarded = RunStoreUnit(database, nullptr, [&] {
        // The steps run in this order, and the first false stops the rest. The party row is marked
        // deleted rather than removed, and the history entry lists no changes.
        return (!ownsThermometer || TReferenceStore(database).DeleteEtr(process.General.EtrId)) &&
               TProcessStore(database).DeleteGeneralSettings(process.PartyId) &&
               (!ownsGenChannel || TDirectoryStore(database).DeleteGenChannel(process.GenChannel.GenChanId)) &&
               TProcessStore(database).MarkPartyDeleted(process.PartyId) &&
               WriteProcessHistory(database, HistoryAction::Discard, process, {});
    });
    if (!discarded)
        return Failed(database, QStringLiteral("Процесс № %1 не удалён").arg(process.PartyNumber));
    return Announced(notices, TChangeKind::Deleted, process.PartyId);
}

// Refused when any protocol of the process was issued. The message names the last issued number.
TStoreOutcome DeleteStoredProcess(TDatabase& database, TRowId partyId, TChangeNotices* notices)
{
    int number = 0;
    QString refusal;
    const bool deleted = RunStoreUnit(database, nullptr, [&] {
        refusal.clear();
        // The stored process is read on its own, so that the process in memory stays as it is.
        TCalibrator stored;
        stored.PartyId = partyId;
        if (!TProcessStore(database).LoadParty(stored, partyId) || !TProcessStore(database).LoadGeneralSettings(stored))
            return false;
        number = stored.PartyNumber;
        std::vector<TIssuedProtocol> issued;
        if (!THistoryStore(database).Issued(partyId, issued))
            return false;
        if (!issued.empty()) {
            refusal = StringText(kMsgIssuedNotDeleted).arg(number).arg(issued.back().Number);
            return false;
        }
        // Only the process's own copy goes with it, and only while no other process uses
        // it: a thermometer of the directory stays in every pick list.
        if (OwnsReferenceCopy(stored) && stored.General.EtrId != 0) {
            // An empty result means the usage could not be read, which fails the unit. If the copy
            // is used elsewhere it stays. If not, it is deleted.
            const auto used = TReferenceStore(database).EtrUsedElsewhere(stored.General.EtrId, partyId);
            if (!used || (!*used && !TReferenceStore(database).DeleteEtr(stored.General.EtrId)))
                return false;
        }
        return TProcessStore(database).DeleteProcess(partyId) &&
               WriteProcessHistory(database, HistoryAction::Delete, stored, {});
    });
    // A refusal is set only inside a body that returned false, so it is checked before the plain
    // failure.
    if (!refusal.isEmpty())
        return Refused(refusal);
    if (!deleted)
        return Failed(database, number ? QStringLiteral("Процесс № %1 не удалён").arg(number)
                                       : QStringLiteral("Процесс не удалён"));
    return Announced(notices, TChangeKind::Deleted, partyId);
}

TStoreOutcome LoadProcess(TDatabase& database, TCalibrator& process, TRowId partyId, TLoadFor purpose)
{
    const QString notRead = QStringLiteral("Процесс не прочитан из базы данных");
    // A partyId of 0 or below fails without asking the database.
    if (partyId <= 0 || !TProcessStore(database).PartyExists(partyId)) {
        TStoreOutcome outcome = Failed(database, notRead);
        // A connection that is gone is the database's failure, not a process that is not there.
        outcome.NotFound = outcome.EngineReason.isEmpty() || database.IsConnected();
        return outcome;
    }
    if (!TProcessStore(database).LoadWholeProcess(process, partyId))
        return Failed(database, notRead);
    if (purpose == TLoadFor::Report)
        LoadNamedReferenceInstruments(database, process);
    process.PartyId = partyId;
    // Only processes read from an archive are marked as having their archive opened.
    if (process.ArchiveSource)
        process.ArchiveOpened = 1;
    return Stored();
}

// A series has no protocol number. Every other process type is numbered.
bool ProtocolIsNumbered(const TCalibrator& process)
{
    return process.General.ProcessType != Codes::Series;
}

TStoreOutcome AssignProtocolNumber(TDatabase& database, TCalibrator& process, const QString& pattern)
{
    // Nothing to do counts as stored: an unnumbered type, a process not yet in the database, or
    // one that already has a number.
    if (!ProtocolIsNumbered(process) || process.PartyId <= 0 || !process.Protocol.Number.trimmed().isEmpty())
        return Stored();
    const QString notNumbered = QStringLiteral("Протоколу процесса № %1 не присвоен номер, протокол не напечатан")
                                    .arg(process.PartyNumber);
    // The pattern is checked before the unit, and a bad one is refused with a pointer to the
    // laboratory settings.
    QString refusal = ProtocolNumberPatternRefusal(pattern);
    if (refusal.isEmpty())
        refusal = CheckWin1251(QStringLiteral("Шаблон номера протокола"), pattern);
    if (!refusal.isEmpty())
        return Refused(QStringLiteral("%1. %2 Исправьте шаблон в настройках «Лаборатория».").arg(notNumbered, refusal));
    // The pattern takes the process's own date. The issue date is today.
    const QDate date = FromDayCount(process.PartyDateTime).date();
    // The day the number is given is the protocol's date of issue.
    const QDate issued = QDate::currentDate();

    // Numbers written by an earlier pattern may coincide with what this one writes: such a
    // running number is passed over, a bounded number of times.
    constexpr int kNumberAttempts = 100;
    QString number;
    QString why;
    bool given = false;
    const bool stored = RunStoreUnit(database, nullptr, [&] {
        number.clear();
        why.clear();
        given = false;
        // Read inside the unit, since another workstation may have numbered the process meanwhile.
        // An empty result is a read failure.
        const auto existing = TProcessStore(database).StoredProtocolNumber(process.PartyId);
        if (!existing)
            return false;
        if (!existing->trimmed().isEmpty()) {
            number = *existing;   // numbered meanwhile at another workstation: that number stays
            return true;
        }
        for (int attempt = 0; attempt < kNumberAttempts; ++attempt) {
            // Every attempt takes a new running number. A number whose text is already taken is
            // skipped, up to 100 times.
            const auto serial = TProcessStore(database).TakeProtocolSerial();
            if (!serial)
                return false;
            const auto text = FormatProtocolNumber(pattern, *serial, date);
            // An empty result means the text would exceed kProtocolNumberLength. This becomes a
            // refusal with `why`, not a database failure.
            if (!text) {
                why = QStringLiteral("номер по шаблону «%1» длиннее %2 символов").arg(pattern).arg(kProtocolNumberLength);
                return false;
            }
            const auto taken = TProcessStore(database).ProtocolNumberTaken(*text);
            if (!taken)
                return false;
            if (*taken)
                continue;
            int rows = 0;
            if (!TProcessStore(database).SetProtocolNumber(process.PartyId, *serial, *text, issued, &rows))
                return false;
            // Any count other than 1 means the party row was not updated as one row, so the unit
            // fails with its own reason.
            if (rows != 1) {
                why = QStringLiteral("процесс не найден в базе данных");
                return false;
            }
            number = *text;
            given = true;
            // The history is written from a copy that already carries the number. The process
            // itself changes only after the commit.
            TCalibrator numbered = process;
            numbered.Protocol.Number = number;
            return WriteProcessHistory(database, HistoryAction::Number, numbered,
                                       {{ProcessRecordName(), QStringLiteral("ProtocolNumber"), QString(), number}});
        }
        why = QStringLiteral("все номера по шаблону «%1» уже выданы").arg(pattern);
        return false;
    });
    if (!stored) {
        if (!why.isEmpty())
            return Refused(QStringLiteral("%1: %2.").arg(notNumbered, why));
        return Failed(database, notNumbered);
    }
    // A number given meanwhile at another workstation keeps the date stored with it.
    if (given)
        process.Protocol.IssueDate = issued;
    process.Protocol.Number = number;
    return Stored();
}

// Runs inside the caller's unit. When there are no changes, or no current issued protocol, it
// returns true and touches nothing. Otherwise it demands a non-blank reason, marks the protocol
// replaced with the trimmed reason, clears the stored number and the one in memory, and records
// the replacement.
bool AmendIssuedProtocol(TDatabase& database, TCalibrator& process, const std::vector<THistoryChange>& changes,
                         const QString& reason, QString& needsReasonFor)
{
    needsReasonFor.clear();
    if (changes.empty())
        return true;
    const auto current = THistoryStore(database).CurrentIssued(process.PartyId, false);
    // An empty outer result is a read failure. An empty inner one means no protocol is currently
    // issued.
    if (!current)
        return false;
    if (!*current)
        return true;
    if (reason.trimmed().isEmpty()) {
        needsReasonFor = (*current)->Number;
        return false;
    }
    if (!THistoryStore(database).MarkReplaced((*current)->Id, reason.trimmed()) ||
        !TProcessStore(database).ClearProtocolNumber(process.PartyId))
        return false;
    process.Protocol.Number.clear();
    return WriteProcessHistory(database, HistoryAction::Replace, process,
                               {{ProcessRecordName(), QStringLiteral("ProtocolNumber"), (*current)->Number, QString()}},
                               reason.trimmed());
}

TStoreOutcome AnnulProcess(TDatabase& database, TRowId partyId, const QString& reason, TChangeNotices* notices)
{
    // The reason is required and checked for the code page before the unit starts. The check names
    // the field with the prompt text itself.
    if (reason.trimmed().isEmpty())
        return Refused(StringText(kMsgGiveReason));
    if (const QString refusal = CheckWin1251(StringText(kMsgGiveReason), reason); !refusal.isEmpty())
        return Refused(refusal);
    int number = 0;
    const bool annulled = RunStoreUnit(database, nullptr, [&] {
        // Read on its own, so the number and the history entry come from the database, not from
        // memory.
        TCalibrator stored;
        stored.PartyId = partyId;
        if (!TProcessStore(database).LoadParty(stored, partyId) || !TProcessStore(database).LoadGeneralSettings(stored))
            return false;
        number = stored.PartyNumber;
        return TProcessStore(database).Annul(partyId, reason.trimmed()) &&
               WriteProcessHistory(database, HistoryAction::Annul, stored, {}, reason.trimmed());
    });
    // `number` stays 0 if the party could not be read.
    if (!annulled)
        return Failed(database, StringText(kMsgNotAnnulled).arg(number));
    return Announced(notices, TChangeKind::Edited, partyId);
}

TStoreOutcome StoreIssuedProtocol(TDatabase& database, const TCalibrator& process, const QByteArray& pdf)
{
    // The new issue is linked to the protocol it replaces, if any (id 0 otherwise). The history
    // records the number going from the replaced protocol's number, or from nothing, to the new
    // one.
    const bool stored = RunStoreUnit(database, nullptr, [&] {
        std::optional<TIssuedProtocol> replaced;
        qint64 id = 0;
        return ReplacedProtocolOf(database, process.PartyId, replaced) &&
               THistoryStore(database).StoreIssued(process.PartyId, process.Protocol.Number, pdf,
                                                   ProcessOperatorName(process), replaced ? replaced->Id : 0, &id) &&
               WriteProcessHistory(database, HistoryAction::Issue, process,
                                   {{ProcessRecordName(), QStringLiteral("ProtocolNumber"),
                                     replaced ? replaced->Number : QString(), process.Protocol.Number}});
    });
    if (!stored)
        return Failed(database, StringText(kMsgNotIssued).arg(process.Protocol.Number));
    return Stored();
}

TStoreOutcome MarkChannelsExported(TDatabase& database, const std::vector<TExportedChannel>& channels, const QDate& date,
                                   const QString& fileName)
{
    const bool marked = RunStoreUnit(database, nullptr, [&] {
        std::vector<TRowId> chanIds;
        // Grouped by process through the map, so each process gets one history entry, in ascending
        // PartyId order.
        std::map<TRowId, std::vector<THistoryChange>> changes;   // by process
        for (const TExportedChannel& c : channels) {
            chanIds.push_back(c.ChanId);
            changes[c.PartyId].push_back({ChannelRecordName(c.ChannelNumber), QStringLiteral("Exported"), QString(),
                                          QStringLiteral("%1 %2").arg(date.toString(QStringLiteral("dd.MM.yyyy")), fileName)});
        }
        if (!TRegistryStore(database).MarkExported(chanIds, date, fileName))
            return false;
        for (auto& [partyId, rows] : changes) {
            THistoryEntry entry;
            entry.Action = QString::fromLatin1(HistoryAction::Export);
            entry.PartyId = partyId;
            entry.Changes = std::move(rows);
            if (!THistoryStore(database).Append(entry))
                return false;
        }
        return true;
    });
    if (!marked)
        return Failed(database, StringText(kMsgNotMarkedExported));
    return Stored();
}

bool IssuedProtocolOf(TDatabase& database, TRowId partyId, std::optional<TIssuedProtocol>& issued)
{
    // Reset first, so `issued` is empty after a read failure, and also when no protocol is
    // current.
    issued.reset();
    const auto current = THistoryStore(database).CurrentIssued(partyId, true);
    if (!current)
        return false;
    issued = *current;
    return true;
}

bool ReplacedProtocolOf(TDatabase& database, TRowId partyId, std::optional<TIssuedProtocol>& replaced)
{
    replaced.reset();
    std::vector<TIssuedProtocol> issued;
    if (!THistoryStore(database).Issued(partyId, issued))
        return false;
    // Only the last issue counts, and only when it is marked replaced and no successor's number
    // has been recorded for it yet.
    if (!issued.empty() && issued.back().Replaced && issued.back().ReplacedByNumber.isEmpty())
        replaced = issued.back();
    return true;
}

QString ReplacementText(const TIssuedProtocol& replaced)
{
    return StringText(kTextReplaces)
        .arg(replaced.Number, replaced.IssuedAt.date().toString(QStringLiteral("dd.MM.yyyy")), replaced.ReplaceReason);
}

QString IssuedNumberText(const QString& number, const std::optional<TIssuedProtocol>& replaced)
{
    // With no replaced protocol or no number, the number stands alone. Otherwise the result is
    // "<number>. " followed by the replacement text.
    if (!replaced || number.isEmpty())
        return number;
    return number + QStringLiteral(". ") + ReplacementText(*replaced);
}
