/*
 * Makes the decisions around storing an archive record as a new process. The constructor proposes
 * the type and kind and looks for an earlier store of the same record. The text methods word the
 * repeat question from that lookup. Store looks again before storing unless told to store anyway.
 * Before is the state these methods share. Find clears it before each lookup, so a lookup that
 * finds nothing leaves no stale match.
 */
#include "process/archive_read_import.h"

#include "archive/archive_import.h"
#include "db/process_store.h"
#include "model/datetime.h"
#include "model/string_table.h"

namespace {

// In these three texts, %1 is the sensor serial, %2 the date and time, and %3 the earlier process
// number. StoredBeforeText fills them with QString::arg.
constexpr int kRecordStoredBefore = 1240;   // "Запись архива (датчик %1, %2) уже считана (процесс № %3)"
constexpr int kSeriesStoredBefore = 1241;   // "Серия архива (датчик %1, %2) уже считана (процесс № %3)"
constexpr int kReadAgain = 1242;            // "Считать еще раз?"

} // namespace

TArchiveReadImport::TArchiveReadImport(TDatabase& database, TCalibrator& process)
    : Database(database), Process(process)
{
    ProposeArchiveProcessType(Process);
    Find();
}

bool TArchiveReadImport::Find()
{
    Before = TStoredRecord();
    // FindArchiveRecord writes the id and number of the earlier process into Before. A zero id
    // means nothing was found.
    return TProcessStore(Database).FindArchiveRecord(Process, Before.PartyId, Before.PartyNumber);
}

QString TArchiveReadImport::StoredBeforeText() const
{
    if (!Before)
        return QString();
    // With no channels, the sensor part of the text stays empty.
    const QString sensor = Process.Channels.empty() ? QString() : Process.Channels.front().Serial;
    // PartyDateTime is a day count, and FromDayCount turns it into a date and time for the
    // message.
    const QString when = FromDayCount(Process.PartyDateTime).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    // ArchiveKind 0 picks the record wording; any other value picks the series wording.
    const int text = Process.General.ArchiveKind == 0 ? kRecordStoredBefore : kSeriesStoredBefore;
    // The first arg call fills %1 and %2. The second fills the lowest remaining marker, %3. With
    // sensor "A1" and earlier process 12, the text ends in "(процесс № 12)".
    return StringText(text).arg(sensor, when).arg(Before.PartyNumber);
}

QString TArchiveReadImport::AgainQuestion() const
{
    if (!Before)
        return QString();
    // The question is the stored-before text, then a period, a line break and the repeat question.
    return StoredBeforeText() + QStringLiteral(".\n") + StringText(kReadAgain);
}

TStoreOutcome TArchiveReadImport::Store(bool again, bool withSeriesChannels)
{
    // Another workstation may have stored the same record since it was looked for.
    if (!again && Find() && Before) {
        TStoreOutcome refused;
        refused.Refused = true;
        refused.What = StoredBeforeText();
        return refused;
    }
    // Reached either when the caller chose to store again or when no earlier store was found.
    return StoreNewProcess(Database, Process, withSeriesChannels);
}
