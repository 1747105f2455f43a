// Operator actions that store: each one unit, stored whole or not at all.

#include "db/database_file.h"
#include "db/directory_store.h"
#include "db/process_store.h"
#include "db/reference_store.h"
#include "db/win1251_text.h"
#include "model/codes.h"
#include "model/datetime.h"
#include "process/archive_read_import.h"
#include "db/browse_query.h"
#include "db/history_store.h"
#include "db/schema_version.h"
#include "process/process_actions.h"
#include "process/record_actions.h"
#include "support/database_dump.h"
#include "support/sample_process.h"
#include "support/test_database.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QThread>
#include <QSqlQuery>
#include <QSqlRecord>
#include <functional>
#include <map>
#include <csignal>
#include <sys/types.h>
#include <set>
#include <tuple>

namespace {

// A verification record as the archive import hands it over: channels with readings and
// points, not stored yet.
void FillArchiveRecord(TCalibrator& process, int channels = 3, int points = 2, int readings = 3)
{
    process.StartNewProcess();
    process.DeviceType = 1;
    process.ArchiveSource = 1;
    process.General.ArchiveKind = 0;
    process.General.Stage = 6;
    process.General.ProcessType = Codes::Verification;
    process.General.ProcessKind = Codes::Rtd2009;
    process.Commentary = QStringLiteral("архив");
    process.GenChannel.Serial = QStringLiteral("генератор");
    for (int n = 1; n <= channels; ++n)
        process.Channels.push_back(SampleChannel(n, points, readings, float(n * 100)));
    for (int n = 1; n <= points; ++n)
        process.Points.push_back(SamplePoint(process, n));
}

} // namespace

class ProcessActionTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        TEtalon thermometer;
        thermometer.Thermistor.Name = QStringLiteral("ЭТС 1");
        ASSERT_TRUE(TReferenceStore(Db()).InsertEtr(thermometer));
        TCalibrator stored;
        FillArchiveRecord(stored);
        ASSERT_TRUE(StoreNewProcess(Db(), stored)) << Db().LastError().toStdString();
        StoredId = stored.PartyId;
    }
    int StoredId = 0;
};

// Each action, made to fail at its n-th statement for several n, leaves the database
// exactly as it was; run whole, it changes it.
TEST_F(ProcessActionTest, AnActionFailingAtAnyStatementLeavesTheDatabaseAsItWas)
{
    struct TAction {
        const char* Name;
        std::function<bool(TDatabase&, int storedId)> Run;
    };
    const TAction actions[] = {
        {"import a verification record",
         [](TDatabase& db, int) {
             TCalibrator process;
             FillArchiveRecord(process, 4, 3, 5);
             const bool stored = bool(StoreNewProcess(db, process));
             EXPECT_EQ(process.PartyId != 0, stored);   // no identifier of a rolled-back row
             return stored;
         }},
        {"import a series",
         [](TDatabase& db, int) {
             TCalibrator process;
             FillArchiveRecord(process);
             process.General.ArchiveKind = 1;
             process.General.ProcessType = Codes::Series;
             return bool(StoreNewProcess(db, process));
         }},
        {"wizard re-save with changed readings and a new channel",
         [](TDatabase& db, int storedId) {
             TCalibrator process;
             if (!TProcessStore(db).LoadWholeProcess(process, storedId))
                 return false;
             process.Channels[1].Measures[0].Samples[0].Value += 1.0f;
             process.Channels.push_back(SampleChannel(9, 2, 3, 900.0f));
             process.Points.push_back(SamplePoint(process, 3));
             const uint8_t condition = process.Condition;
             const bool saved = bool(SaveWholeProcess(db, process, process.ArchiveSource));
             if (!saved) {
                 EXPECT_EQ(process.Condition, condition);
             }
             return saved;
         }},
        {"discard on exit",
         [](TDatabase& db, int storedId) {
             TCalibrator process;
             return TProcessStore(db).LoadWholeProcess(process, storedId) && bool(DiscardProcess(db, process));
         }},
        {"delete a process", [](TDatabase& db, int storedId) { return bool(DeleteStoredProcess(db, storedId)); }},
        {"rebuild the points",
         [](TDatabase& db, int storedId) {
             TCalibrator process;
             if (!TProcessStore(db).LoadWholeProcess(process, storedId))
                 return false;
             process.CommonEtalon = Codes::EtalonGeneration;
             return bool(RebuildPoints(db, process));
         }},
        {"directory: new reference thermocouple",
         [](TDatabase& db, int) {
             TEtalon record;
             record.Thermocouple.Serial = QStringLiteral("ЭТП 5");
             record.Thermocouple.PointCount = 4;
             return TReferenceStore(db).InsertEtc(record);
         }},
        {"directory: delete the generation channel",
         [](TDatabase& db, int storedId) {
             TCalibrator process;
             return TProcessStore(db).LoadParty(process, storedId) && TDirectoryStore(db).DeleteGenChannel(process.GenChannel.GenChanId);
         }},
    };
    for (const TAction& action : actions) {
        SCOPED_TRACE(action.Name);
        const QStringList before = DatabaseDump(Db());
        long long statements = 0;
        {
            // A dry run inside an outer unit that is never committed counts the statements.
            TTransactionScope outer(Db());
            const long long start = Db().StatementCount();
            ASSERT_TRUE(action.Run(Db(), StoredId)) << Db().LastError().toStdString();
            statements = Db().StatementCount() - start;
        }
        ASSERT_EQ(DatabaseDump(Db()), before);
        ASSERT_GT(statements, 0);
        const std::set<long long> failing{1, 2, statements / 3 + 1, statements / 2 + 1, statements - 1, statements};
        for (const long long n : failing) {
            if (n < 1)
                continue;
            SCOPED_TRACE(n);
            Db().FailStatementForTest(int(n));
            EXPECT_FALSE(action.Run(Db(), StoredId));
            Db().FailStatementForTest(0);
            EXPECT_EQ(DatabaseDump(Db()), before);
        }
    }
    // Sanity: each action run whole does change the database.
    for (const TAction& action : actions) {
        SCOPED_TRACE(action.Name);
        const QStringList before = DatabaseDump(Db());
        TCalibrator fresh;
        FillArchiveRecord(fresh);
        ASSERT_TRUE(StoreNewProcess(Db(), fresh));
        EXPECT_TRUE(action.Run(Db(), fresh.PartyId)) << Db().LastError().toStdString();
        EXPECT_NE(DatabaseDump(Db()), before);
    }
}

TEST_F(ProcessActionTest, ACompletedProcessResavedKeepsEveryReadingAndRewritesOnlyWhatChanged)
{
    TCalibrator process;
    ASSERT_TRUE(TProcessStore(Db()).LoadWholeProcess(process, StoredId));
    ASSERT_TRUE(SaveWholeProcess(Db(), process, process.ArchiveSource));
    TCalibrator completed;
    ASSERT_TRUE(TProcessStore(Db()).LoadWholeProcess(completed, StoredId));
    EXPECT_EQ(completed.Condition, 2);   // "Завершен"
    const QStringList before = DatabaseDump(Db());

    // Saved again unchanged: the readings keep their rows.
    TCalibrator again;
    ASSERT_TRUE(TProcessStore(Db()).LoadWholeProcess(again, StoredId));
    ASSERT_TRUE(SaveWholeProcess(Db(), again, again.ArchiveSource));
    EXPECT_EQ(DatabaseDump(Db()), before);

    // One reading changed: the readings of that point only are written again.
    again.Channels[2].Measures[1].Samples[2].Value = 12.5f;
    ASSERT_TRUE(SaveWholeProcess(Db(), again, again.ArchiveSource));
    TCalibrator loaded;
    ASSERT_TRUE(TProcessStore(Db()).LoadWholeProcess(loaded, StoredId));
    EXPECT_FLOAT_EQ(loaded.Channels[2].Measures[1].Samples[2].Value, 12.5f);
    const QStringList after = DatabaseDump(Db());
    int changedRows = 0;
    for (const QString& row : after)
        changedRows += before.contains(row) ? 0 : 1;
    // The point's three readings, cold junction, max deviation; one history row and the head
    // of the history.
    EXPECT_EQ(changedRows, 3 + 2 + 1 + 1);
}

// Deleting a process takes its own thermometer copy with it, never a thermometer of the
// directory that it, or another process, only names.
TEST_F(ProcessActionTest, DeletingAProcessTakesOnlyItsOwnThermometerCopy)
{
    TEtalon directory;
    directory.Thermistor.Name = QStringLiteral("ЭТС общий");
    ASSERT_TRUE(TReferenceStore(Db()).InsertEtr(directory));
    struct TCase {
        const char* Name;
        uint8_t Kind;                   // the process kind of the verification record
        bool NamesTheDirectoryOne;      // its settings name the directory thermometer
        bool NamedByAnotherChannel;     // a channel of another live process names its thermometer
        bool ThermometerGoes;
    };
    const TCase cases[] = {
        {"own copy of a 2009 record", Codes::Rtd2009, false, false, true},
        {"a 1994 record naming the directory thermometer", Codes::Rtd1994, true, false, false},
        {"own copy another process's channel uses", Codes::Rtd2009, false, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCalibrator process;
        FillArchiveRecord(process);
        process.General.ProcessKind = c.Kind;
        ASSERT_TRUE(StoreNewProcess(Db(), process)) << Db().LastError().toStdString();
        if (c.NamesTheDirectoryOne) {
            process.General.EtrId = directory.EtrId;   // as `import-json` finds an equal one
            ASSERT_TRUE(TProcessStore(Db()).UpdateGeneralSettings(process));
        }
        const int thermometer = process.General.EtrId;
        ASSERT_NE(thermometer, 0);
        if (c.NamedByAnotherChannel) {
            TCalibrator other;
            ASSERT_TRUE(TProcessStore(Db()).LoadWholeProcess(other, StoredId));
            other.Channels[0].EtalonRef = thermometer;
            ASSERT_TRUE(TChannelStore(Db()).UpdateChannel(other.Channels[0], other));
        }
        ASSERT_TRUE(DeleteStoredProcess(Db(), process.PartyId)) << Db().LastError().toStdString();
        EXPECT_FALSE(TProcessStore(Db()).PartyExists(process.PartyId));
        EXPECT_EQ(CountRows(QStringLiteral("ETR_Type_Table"), QStringLiteral("ETR_Type_ID=:Id AND Deleted=1"),
                            {{QStringLiteral("Id"), thermometer}}),
                  c.ThermometerGoes ? 1 : 0);
    }
    EXPECT_EQ(CountRows(QStringLiteral("ETR_Type_Table"), QStringLiteral("ETR_Type_ID=:Id AND Deleted=0"),
                        {{QStringLiteral("Id"), directory.EtrId}}),
              1);
}

// Identifiers past 2^31 - 1 (a laboratory's database grows there, and the tables issue
// 64-bit ones): a process imported, saved, reloaded, rebuilt and deleted keeps every
// setting, channel, parameter, reading and point under its own owner.
TEST_F(ProcessActionTest, IdentifiersPastTwoToTheThirtyOneKeepTheirOwners)
{
    const qint64 past = (qint64(1) << 31) + 5;
    for (const auto& [table, column, start] :
         {std::tuple{"Party_Table", "ID", past}, {"General_Sett_Table", "ID", past + 100},
          {"Channel_Table", "Chan_ID", (qint64(1) << 32) + 7}, {"Point_Param_Table", "ID", past + 1000},
          {"Measure_Table", "ID", past + 10000}})
        ASSERT_TRUE(Db().Execute(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 RESTART WITH %3")
                                     .arg(QLatin1String(table), QLatin1String(column))
                                     .arg(start),
                                 {}))
            << table << ": " << Db().LastError().toStdString();

    TCalibrator process;
    FillArchiveRecord(process, 3, 2, 3);
    process.General.Humidity = 45.0f;
    ASSERT_TRUE(StoreNewProcess(Db(), process)) << Db().LastError().toStdString();
    const TRowId id = process.PartyId;
    EXPECT_GT(id, past - 1);
    const TSqlParams owner{{QStringLiteral("Id"), id}};
    EXPECT_EQ(CountRows(QStringLiteral("General_Sett_Table"), QStringLiteral("PartyID=:Id"), owner), 13);
    EXPECT_EQ(CountRows(QStringLiteral("Channel_Table"), QStringLiteral("Party_ID=:Id"), owner), 3);
    EXPECT_EQ(CountRows(QStringLiteral("Point_Param_Table"), QStringLiteral("Party_ID=:Id"), owner), 2);

    TCalibrator loaded;
    ASSERT_TRUE(LoadProcess(Db(), loaded, id)) << Db().LastError().toStdString();
    EXPECT_EQ(loaded.PartyId, id);
    EXPECT_FLOAT_EQ(loaded.General.Humidity, 45.0f);
    ASSERT_EQ(loaded.Channels.size(), 3u);
    for (size_t i = 0; i < loaded.Channels.size(); ++i) {
        EXPECT_GT(loaded.Channels[i].ChanId, qint64(1) << 32);
        EXPECT_EQ(loaded.Channels[i].ChanId, process.Channels[i].ChanId);
        ASSERT_EQ(loaded.Channels[i].Measures.size(), 2u);
        EXPECT_FLOAT_EQ(loaded.Channels[i].Measures[1].Samples[2].Value, process.Channels[i].Measures[1].Samples[2].Value);
        EXPECT_EQ(CountRows(QStringLiteral("Chan_Param_Table"), QStringLiteral("Chan_ID=:Id"),
                            {{QStringLiteral("Id"), loaded.Channels[i].ChanId}}),
                  24);
    }
    ASSERT_EQ(loaded.Points.size(), 2u);
    for (const TTemperPointSettings& point : loaded.Points) {
        EXPECT_EQ(point.PartyId, id);
        EXPECT_GT(point.Id, past);
    }

    // Saved with changes, rebuilt and reloaded: the same rows, changed.
    loaded.Points[1].TargetValue = 75.0f;
    loaded.Channels[2].MaxError = 0.75;
    loaded.Channels[2].Measures[0].Samples[0].Value = 1.5f;
    ASSERT_TRUE(SaveWholeProcess(Db(), loaded, false)) << Db().LastError().toStdString();
    ASSERT_TRUE(RebuildPoints(Db(), loaded)) << Db().LastError().toStdString();
    TCalibrator saved;
    ASSERT_TRUE(LoadProcess(Db(), saved, id));
    ASSERT_EQ(saved.Points.size(), 2u);
    EXPECT_FLOAT_EQ(saved.Points[1].TargetValue, 75.0f);
    ASSERT_EQ(saved.Channels.size(), 3u);
    EXPECT_DOUBLE_EQ(saved.Channels[2].MaxError, 0.75);
    EXPECT_FLOAT_EQ(saved.Channels[2].Measures[0].Samples[0].Value, 1.5f);
    EXPECT_EQ(CountRows(QStringLiteral("Channel_Table"), QStringLiteral("Party_ID=:Id"), owner), 3);
    EXPECT_EQ(CountRows(QStringLiteral("Point_Param_Table"), QStringLiteral("Party_ID=:Id"), owner), 2);
    // Nothing went under a narrowed owner.
    EXPECT_EQ(CountRows(QStringLiteral("Channel_Table"), QStringLiteral("Party_ID < 0")), 0);
    EXPECT_EQ(CountRows(QStringLiteral("Measure_Table"), QStringLiteral("Chan_ID < 0")), 0);

    ASSERT_TRUE(DeleteStoredProcess(Db(), id)) << Db().LastError().toStdString();
    EXPECT_EQ(CountRows(QStringLiteral("Channel_Table"), QStringLiteral("Party_ID=:Id"), owner), 0);
    EXPECT_EQ(CountRows(QStringLiteral("Measure_Table"), QStringLiteral("Chan_ID > 4294967296")), 0);
    EXPECT_EQ(CountRows(QStringLiteral("Point_Param_Table"), QStringLiteral("Party_ID=:Id"), owner), 0);
}

TEST_F(ProcessActionTest, TextTheDatabaseCannotHoldIsRefusedBeforeAnythingIsStored)
{
    for (const QString& bad : {QStringLiteral("10 Ω"), QStringLiteral("℃"), QStringLiteral("м²"),
                               QStringLiteral("ок \U0001F600")}) {
        SCOPED_TRACE(bad.toStdString());
        const QStringList before = DatabaseDump(Db());
        TCalibrator process;
        FillArchiveRecord(process);
        process.Channels[1].Units = bad;
        const long long statements = Db().StatementCount();
        const TStoreOutcome outcome = StoreNewProcess(Db(), process);
        EXPECT_FALSE(outcome);
        EXPECT_EQ(Db().StatementCount(), statements);   // refused before the first statement
        EXPECT_TRUE(outcome.Text().contains(QStringLiteral("Единицы канала 2"))) << outcome.Text().toStdString();
        EXPECT_EQ(DatabaseDump(Db()), before);
    }
}

// The check agrees with the engine: what it lets through is stored, what it refuses the
// engine refuses too.
TEST_F(ProcessActionTest, TheWin1251CheckAgreesWithTheEngine)
{
    int disagreements = 0;
    // One read transaction on a connection of its own: a refused conversion fails only its
    // statement.
    ASSERT_TRUE(WithConnection(Database.Path(), QString(), [&](QSqlDatabase& db) {
        db.transaction();
        QSqlQuery cast(db);
        cast.prepare(QStringLiteral("SELECT CAST(? AS VARCHAR(2) CHARACTER SET WIN1251) FROM RDB$DATABASE"));
        for (char16_t c = 0x20; c < 0x2200; ++c) {
            if (QChar(c).isSurrogate())
                continue;
            const QString text{QChar(c)};
            cast.addBindValue(text);
            const bool stored = cast.exec() && cast.next() && cast.value(0).toString() == text;
            cast.finish();
            const bool fits = FirstCharacterOutsideWin1251(text) < 0;
            if (fits != stored && ++disagreements < 10)
                ADD_FAILURE() << "U+" << std::hex << int(c)
                              << (fits ? " passes the check, the engine refuses it" : " is refused, the engine takes it");
        }
        db.rollback();
        return true;
    }));
    EXPECT_EQ(disagreements, 0);
}

// The protocol number is given on the first print, from one running counter of the
// database: a re-print keeps it, two processes never share one, a number an earlier
// pattern wrote is passed over, a series gets none, and a failed assignment stores nothing.
TEST_F(ProcessActionTest, TheFirstPrintNumbersTheProtocolOnceAndNeverTwice)
{
    const QString pattern = QStringLiteral("{N}/{YYYY}");
    auto load = [&](TCalibrator& process, int partyId) {
        ASSERT_TRUE(TProcessStore(Db()).LoadWholeProcess(process, partyId));
        process.PartyDateTime = ToDayCount(QDateTime(QDate(2025, 2, 14), QTime(10, 0)));
    };
    TCalibrator first;
    load(first, StoredId);
    ASSERT_TRUE(first.Protocol.Number.isEmpty());

    // A failure at any of its statements leaves no number, in memory or stored.
    const QStringList before = DatabaseDump(Db());
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        Db().FailStatementForTest(n);
        const TStoreOutcome failed = AssignProtocolNumber(Db(), first, pattern);
        Db().FailStatementForTest(0);
        EXPECT_FALSE(failed);
        EXPECT_TRUE(failed.Text().startsWith(QStringLiteral("Протоколу процесса № "))) << failed.Text().toStdString();
        EXPECT_TRUE(first.Protocol.Number.isEmpty());
        EXPECT_EQ(DatabaseDump(Db()), before);
    }

    ASSERT_TRUE(AssignProtocolNumber(Db(), first, pattern)) << Db().LastError().toStdString();
    EXPECT_EQ(first.Protocol.Number, QStringLiteral("1/2025"));
    // The day the number was given is the protocol's date of issue, stored with it.
    EXPECT_EQ(first.Protocol.IssueDate, QDate::currentDate());
    {
        TCalibrator reloaded;
        load(reloaded, StoredId);
        EXPECT_EQ(reloaded.Protocol.IssueDate, QDate::currentDate());
    }
    // Re-printed, under another pattern too, and from a copy loaded before the number was
    // given: the stored number stays and the counter does not move.
    ASSERT_TRUE(AssignProtocolNumber(Db(), first, QStringLiteral("П-{N}")));
    EXPECT_EQ(first.Protocol.Number, QStringLiteral("1/2025"));
    TCalibrator stale;
    load(stale, StoredId);
    EXPECT_EQ(stale.Protocol.Number, QStringLiteral("1/2025"));
    stale.Protocol.Number.clear();
    ASSERT_TRUE(AssignProtocolNumber(Db(), stale, QStringLiteral("{N}")));
    EXPECT_EQ(stale.Protocol.Number, QStringLiteral("1/2025"));

    // More processes: each its own number; "4" was written by hand (an imported protocol),
    // so the running number 4 is passed over.
    std::vector<QString> numbers;
    for (const char* own : {"", "", "4", ""}) {
        TCalibrator other;
        FillArchiveRecord(other);
        ASSERT_TRUE(StoreNewProcess(Db(), other));
        int rows = 0;
        if (*own) {
            ASSERT_TRUE(TProcessStore(Db()).SetProtocolNumber(other.PartyId, 0, QString::fromUtf8(own), QDate(), &rows));
            continue;
        }
        load(other, other.PartyId);
        ASSERT_TRUE(AssignProtocolNumber(Db(), other, QStringLiteral("{N}")));
        numbers.push_back(other.Protocol.Number);
    }
    EXPECT_EQ(numbers, (std::vector<QString>{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("5")}));
    // The engine itself refuses a number given twice.
    TCalibrator twin;
    FillArchiveRecord(twin);
    ASSERT_TRUE(StoreNewProcess(Db(), twin));
    int rows = 0;
    EXPECT_FALSE(TProcessStore(Db()).SetProtocolNumber(twin.PartyId, 0, QStringLiteral("2"), QDate(), &rows));

    // A series protocol, a process not stored and a pattern that cannot number apart get none.
    TCalibrator series;
    FillArchiveRecord(series);
    series.General.ArchiveKind = 1;
    series.General.ProcessType = Codes::Series;
    ASSERT_TRUE(StoreNewProcess(Db(), series));
    ASSERT_TRUE(AssignProtocolNumber(Db(), series, pattern));
    EXPECT_TRUE(series.Protocol.Number.isEmpty());
    TCalibrator unstored;
    FillArchiveRecord(unstored);
    ASSERT_TRUE(AssignProtocolNumber(Db(), unstored, pattern));
    EXPECT_TRUE(unstored.Protocol.Number.isEmpty());
    load(twin, twin.PartyId);
    const long long statements = Db().StatementCount();
    for (const QString& bad : {QStringLiteral("{YYYY}"), QStringLiteral("{N}-{X}"), QStringLiteral("№ {N} ☺")}) {
        SCOPED_TRACE(bad.toStdString());
        const TStoreOutcome refused = AssignProtocolNumber(Db(), twin, bad);
        EXPECT_FALSE(refused);
        EXPECT_TRUE(refused.Text().contains(QStringLiteral("Лаборатория"))) << refused.Text().toStdString();
    }
    EXPECT_EQ(Db().StatementCount(), statements);
    EXPECT_TRUE(twin.Protocol.Number.isEmpty());
}

// What the wizard's save writes of the protocol: owner and procedure, checked for what the
// database holds; the number is never written by a save.
TEST_F(ProcessActionTest, TheSaveKeepsOwnerAndProcedureAndNeverTouchesTheNumber)
{
    TCalibrator process;
    ASSERT_TRUE(TProcessStore(Db()).LoadWholeProcess(process, StoredId));
    ASSERT_TRUE(AssignProtocolNumber(Db(), process, QStringLiteral("{N}")));
    process.Protocol.Number = QStringLiteral("подменён");
    process.Protocol.Owner = QStringLiteral("АО «Уралхим»");
    process.Protocol.Procedure = QStringLiteral("ГОСТ 8.461-2009");
    ASSERT_TRUE(SaveWholeProcess(Db(), process, false));
    TCalibrator loaded;
    ASSERT_TRUE(TProcessStore(Db()).LoadWholeProcess(loaded, StoredId));
    EXPECT_EQ(loaded.Protocol.Number, QStringLiteral("1"));
    EXPECT_EQ(loaded.Protocol.Owner, QStringLiteral("АО «Уралхим»"));
    EXPECT_EQ(loaded.Protocol.Procedure, QStringLiteral("ГОСТ 8.461-2009"));

    const QStringList before = DatabaseDump(Db());
    struct TCase {
        QString Owner, Procedure, Field;
    };
    const TCase cases[] = {
        {QStringLiteral("ООО ☺"), QString(), QStringLiteral("Владелец СИ")},
        {QString(), QString(256, QChar(0x0416)), QStringLiteral("Методика поверки")},
    };
    for (const TCase& c : cases) {
        loaded.Protocol.Owner = c.Owner;
        loaded.Protocol.Procedure = c.Procedure;
        const TStoreOutcome refused = SaveWholeProcess(Db(), loaded, false);
        EXPECT_FALSE(refused);
        EXPECT_TRUE(refused.Text().contains(c.Field)) << refused.Text().toStdString();
        EXPECT_EQ(DatabaseDump(Db()), before);
    }
}

namespace {

// What a completed process holds, as text: its channels' readings and its points.
QString ProcessContent(TDatabase& db, int partyId)
{
    TCalibrator process;
    if (!TProcessStore(db).LoadWholeProcess(process, partyId))
        return QStringLiteral("unreadable");
    QStringList parts{QString::number(process.PartyNumber), QString::number(process.Condition)};
    for (const TMeasureChannel& channel : process.Channels) {
        parts << channel.Serial;
        for (const TMIRTMeasure& measure : channel.Measures) {
            for (const TMIRTMeasureRec& sample : measure.Samples)
                parts << QString::number(sample.Value);
            parts << QString::number(measure.ColdJunction) << QString::number(measure.MaxDeviation);
        }
    }
    for (const TTemperPointSettings& point : process.Points)
        parts << QString::number(point.PointNumber) << QString::number(point.TargetValue);
    return parts.join(QLatin1Char(' '));
}

} // namespace

// A workstation killed at random moments while it imports, completes and re-saves: after
// every kill the database opens, every live process is whole, and no completed process has
// changed.
TEST(KilledWorkstation, LeavesNoHalfWrittenProcessAndNoChangedCompletedOne)
{
    EnsureApplicationObject();
    TTestFolder folder;
    const QString path = folder.File(QStringLiteral("killed.fdb"));
    QString error;
    ASSERT_TRUE(CreateDatabaseFile(path, QString(), &error)) << error.toStdString();

    const quint32 seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE(seed);
    QRandomGenerator random(seed);
    std::map<int, QString> completed;
    int imported = 0;
    // Bounded in kills and in time: a slow machine checks fewer kills, never fewer than two.
    QElapsedTimer clock;
    clock.start();
    for (int kill = 0; kill < 8 && (kill < 2 || clock.elapsed() < 120000); ++kill) {
        QProcess workstation;
        workstation.start(QStringLiteral(PELICOR_STORE_LOOP), {path});
        ASSERT_TRUE(workstation.waitForStarted());
        ASSERT_TRUE(workstation.waitForReadyRead(30000)) << workstation.readAllStandardError().toStdString();
        if (kill == 0) {
            TDatabase second;   // another copy of the program on the same file
            EXPECT_FALSE(second.OpenDatabase(path));
            EXPECT_EQ(second.LastOpenResult().Kind, TDatabaseOpenKind::InUse)
                << second.LastOpenResult().EngineReason.toStdString();
        }
        QThread::msleep(random.bounded(50, 1500));
        ::kill(pid_t(workstation.processId()), SIGKILL);
        workstation.waitForFinished();
        imported += int(workstation.readAllStandardOutput().count("imported"));

        TDatabase db;
        ASSERT_TRUE(db.OpenDatabase(path)) << db.LastError().toStdString();
        std::vector<std::pair<int, int>> live;   // identifier, condition
        ASSERT_TRUE(db.Select(QStringLiteral("SELECT ID, Condition FROM Party_Table WHERE Deleted = 0"), {},
                              [&](const QSqlQuery& row) { live.push_back({row.value(0).toInt(), row.value(1).toInt()}); }));
        for (const auto& [id, condition] : live) {
            SCOPED_TRACE(id);
            auto count = [&](const QString& sql) { return db.SelectValue(sql, {{QStringLiteral("Id"), id}})->toInt(); };
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM General_Sett_Table WHERE PartyID = :Id")), 13);
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Channel_Table WHERE Party_ID = :Id")), 8);
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Chan_Param_Table p JOIN Channel_Table c ON "
                                           "c.Chan_ID = p.Chan_ID WHERE c.Party_ID = :Id")), 8 * 24);
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Measure_Table m JOIN Channel_Table c ON "
                                           "c.Chan_ID = m.Chan_ID WHERE c.Party_ID = :Id")), 8 * 5 * 7);
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Point_Param_Table WHERE Party_ID = :Id")), 5);
            if (condition == 2) {
                const QString content = ProcessContent(db, id);
                const auto [at, first] = completed.emplace(id, content);
                if (!first) {
                    EXPECT_EQ(content, at->second);
                }
            }
        }
        const auto numbers = db.SelectValue(QStringLiteral("SELECT COUNT(DISTINCT Party_Number) - COUNT(*) FROM Party_Table"), {});
        EXPECT_EQ(numbers->toInt(), 0);
        // A killed unit leaves no part of its history either: the chain holds to its end.
        std::optional<THistoryBreak> broken;
        EXPECT_TRUE(THistoryStore(db).VerifyChain(broken));
        EXPECT_FALSE(broken) << broken->RowId;
    }
    EXPECT_GT(imported, 0);
}

// A record read from the archive again is known by its calibrator, origin, sensor, date and
// time: it is named with the process it became, refused, and stored again only when asked.
TEST_F(ProcessActionTest, ARecordReadAgainIsNamedAndStoredAgainOnlyWhenAsked)
{
    const TDateTime when = ToDayCount(QDateTime(QDate(2024, 2, 3), QTime(11, 12, 13)));
    auto read = [&](const std::function<void(TCalibrator&)>& change) {
        TCalibrator process;
        FillArchiveRecord(process);
        process.PartyDateTime = when;
        change(process);
        return process;
    };
    TCalibrator first = read([](TCalibrator&) {});
    TArchiveReadImport firstImport(Db(), first);
    EXPECT_FALSE(firstImport.StoredBefore());
    EXPECT_TRUE(firstImport.AgainQuestion().isEmpty());
    ASSERT_TRUE(firstImport.Store(false)) << Db().LastError().toStdString();

    struct TCase {
        const char* What;
        std::function<void(TCalibrator&)> Change;
        bool StoredBefore;
    };
    const std::vector<TCase> cases = {
        {"the same record", [](TCalibrator&) {}, true},
        {"a second later", [](TCalibrator& p) { p.PartyDateTime += 1.0 / 86400.0; }, false},
        {"another sensor", [](TCalibrator& p) { p.Channels[0].Serial = QStringLiteral("999"); }, false},
        {"a series", [](TCalibrator& p) { p.General.ArchiveKind = 1; }, false},
        {"another calibrator family", [](TCalibrator& p) { p.DeviceType = 2; }, false},
    };
    for (const TCase& c : cases) {
        TCalibrator again = read(c.Change);
        const TArchiveReadImport import(Db(), again);
        EXPECT_EQ(bool(import.StoredBefore()), c.StoredBefore) << c.What;
        if (!c.StoredBefore)
            continue;
        EXPECT_EQ(import.StoredBefore().PartyId, first.PartyId);
        EXPECT_EQ(import.AgainQuestion(), QStringLiteral("Запись архива (датчик %1, 03.02.2024 11:12:13) уже считана "
                                                         "(процесс № %2).\nСчитать еще раз?")
                                              .arg(first.Channels[0].Serial)
                                              .arg(first.PartyNumber));
    }

    // Not asked to: refused, nothing stored. Asked to: a second process of its own.
    TCalibrator same = read([](TCalibrator&) {});
    TArchiveReadImport import(Db(), same);
    const QStringList before = DatabaseDump(Db());
    const TStoreOutcome refused = import.Store(false);
    EXPECT_FALSE(refused);
    EXPECT_TRUE(refused.Refused);
    EXPECT_TRUE(refused.What.contains(QStringLiteral("(процесс № %1)").arg(first.PartyNumber))) << refused.What.toStdString();
    EXPECT_EQ(DatabaseDump(Db()), before);
    ASSERT_TRUE(import.Store(true)) << Db().LastError().toStdString();
    EXPECT_NE(same.PartyId, first.PartyId);

    // A deleted process no longer holds the record; the newest one left names it.
    ASSERT_TRUE(DeleteStoredProcess(Db(), same.PartyId));
    TCalibrator third = read([](TCalibrator&) {});
    EXPECT_EQ(TArchiveReadImport(Db(), third).StoredBefore().PartyId, first.PartyId);
    ASSERT_TRUE(DeleteStoredProcess(Db(), first.PartyId));
    EXPECT_FALSE(TArchiveReadImport(Db(), third).StoredBefore());
}


// ---- the history of stored changes, issued protocols, amendment and annulment

namespace {

// The rows of the history from `fromId` on, as "action|record|field|old|new".
QStringList HistorySince(TDatabase& db, qint64 fromId)
{
    std::vector<THistoryRow> rows;
    EXPECT_TRUE(THistoryStore(db).Rows(0, rows));
    QStringList texts;
    for (const THistoryRow& row : rows) {
        if (row.Id >= fromId)
            texts << QStringList{row.Action, row.Record, row.Field, row.Old, row.New}.join(QLatin1Char('|'));
    }
    return texts;
}

qint64 NextHistoryId(TDatabase& db)
{
    return db.SelectValue(QStringLiteral("SELECT Last_ID + 1 FROM History_Head_Table"), {})->toLongLong();
}

bool ChainHolds(TDatabase& db)
{
    std::optional<THistoryBreak> broken;
    EXPECT_TRUE(THistoryStore(db).VerifyChain(broken));
    return !broken;
}

} // namespace

// Every storing action writes its rows (who, what, old and new value) in its unit; what it did
// not change writes none. (That a failed action writes none is in the test above: the
// history is part of the database it compares.)
TEST_F(ProcessActionTest, EveryStoringActionWritesItsHistoryRows)
{
    struct TCase {
        const char* Name;
        std::function<bool(TDatabase&, TCalibrator&)> Run;
        QStringList Expected;   // rows, or their beginning with a trailing "*"
    };
    const TCase cases[] = {
        {"import", [](TDatabase& db, TCalibrator& p) { p = TCalibrator(); FillArchiveRecord(p); return bool(StoreNewProcess(db, p)); },
         {QStringLiteral("create|процесс|Number||*")}},
        {"re-save, one reading changed",
         [](TDatabase& db, TCalibrator& p) {
             p.Channels[1].Measures[0].Samples[2].Value = 7.25f;
             return bool(SaveWholeProcess(db, p, false));
         },
         {QStringLiteral("save|канал 2, точка 1|Reading[3]|200.25|7.25"), QStringLiteral("save|процесс|Condition|0|1")}},
        {"re-save, nothing changed", [](TDatabase& db, TCalibrator& p) { return bool(SaveWholeProcess(db, p, false)); }, {}},
        {"re-save, commentary changed",
         [](TDatabase& db, TCalibrator& p) {
             p.Commentary = QStringLiteral("новый");
             return bool(SaveWholeProcess(db, p, false));
         },
         {QStringLiteral("save|процесс|Commentary|архив|новый")}},
        {"protocol numbered",
         [](TDatabase& db, TCalibrator& p) { return bool(AssignProtocolNumber(db, p, QStringLiteral("{N}"))); },
         {QStringLiteral("number|процесс|ProtocolNumber||1")}},
        {"rebuilt points",
         [](TDatabase& db, TCalibrator& p) {
             p.CommonEtalon = Codes::EtalonGeneration;
             return bool(RebuildPoints(db, p));
         },
         {QStringLiteral("points|точка 1|EtalonChannel|3|0"), QStringLiteral("points|точка 2|EtalonChannel|3|0")}},
        {"annulled", [](TDatabase& db, TCalibrator& p) { return bool(AnnulProcess(db, p.PartyId, QStringLiteral("ошибка"))); },
         {QStringLiteral("annul||||")}},
        {"discarded", [](TDatabase& db, TCalibrator& p) { return bool(DiscardProcess(db, p)); }, {QStringLiteral("discard||||")}},
        {"deleted", [](TDatabase& db, TCalibrator& p) { return bool(DeleteStoredProcess(db, p.PartyId)); },
         {QStringLiteral("delete||||")}},
    };
    TCalibrator process;
    ASSERT_TRUE(TProcessStore(Db()).LoadWholeProcess(process, StoredId));
    process.PartyId = StoredId;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const qint64 from = NextHistoryId(Db());
        ASSERT_TRUE(c.Run(Db(), process)) << Db().LastError().toStdString();
        const QStringList rows = HistorySince(Db(), from);
        if (!c.Expected.isEmpty() && c.Expected.back().endsWith(QLatin1Char('*'))) {
            ASSERT_FALSE(rows.isEmpty());
            EXPECT_TRUE(rows.front().startsWith(c.Expected.back().chopped(1))) << rows.front().toStdString();
            EXPECT_GT(rows.size(), 30) << "every field of a new process, its reading included";
        } else {
            EXPECT_EQ(rows, c.Expected) << rows.join(QLatin1Char('\n')).toStdString();
        }
    }
    std::vector<THistoryRow> rows;
    ASSERT_TRUE(THistoryStore(Db()).Rows(StoredId, rows));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().WorkstationUser, WorkstationUserName());
    EXPECT_FALSE(rows.back().WorkstationUser.isEmpty());
    EXPECT_TRUE(rows.back().ChangedAt.isValid());
    EXPECT_TRUE(ChainHolds(Db()));
}

// The database refuses to change or delete a history row, whoever asks; a row changed behind
// the program's back (its trigger switched off) breaks the chain at that row, and so does a
// row taken away.
TEST_F(ProcessActionTest, HistoryRowsAreNeverChangedAndAChangedRowBreaksTheChain)
{
    TCalibrator process;
    ASSERT_TRUE(TProcessStore(Db()).LoadWholeProcess(process, StoredId));
    process.Commentary = QStringLiteral("второй");
    ASSERT_TRUE(SaveWholeProcess(Db(), process, false));
    ASSERT_TRUE(ChainHolds(Db()));
    const qint64 last = NextHistoryId(Db()) - 1;
    ASSERT_GT(last, 3);

    EXPECT_FALSE(Db().Execute(QStringLiteral("UPDATE History_Table SET New_Value = 'x' WHERE ID = 2"), {}));
    EXPECT_TRUE(Db().LastError().contains(QStringLiteral("HISTORY_IS_FROZEN"), Qt::CaseInsensitive))
        << Db().LastError().toStdString();
    EXPECT_FALSE(Db().Execute(QStringLiteral("DELETE FROM History_Table WHERE ID = :Id"), {{QStringLiteral("Id"), last}}));
    EXPECT_TRUE(ChainHolds(Db()));

    ASSERT_TRUE(Db().Execute(QStringLiteral("ALTER TRIGGER History_No_Change INACTIVE"), {}));
    const struct {
        const char* Name;
        const char* Statement;
        qint64 BrokenAt;
    } cases[] = {
        {"a value changed", "UPDATE History_Table SET Old_Value = '199' WHERE ID = 3", 3},
        {"the last row taken away", "DELETE FROM History_Table WHERE ID = (SELECT MAX(ID) FROM History_Table)", last},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(Db().Execute(QString::fromLatin1(c.Statement), {})) << Db().LastError().toStdString();
        std::optional<THistoryBreak> broken;
        ASSERT_TRUE(THistoryStore(Db()).VerifyChain(broken));
        ASSERT_TRUE(broken);
        EXPECT_EQ(broken->RowId, std::min<qint64>(c.BrokenAt, 3));
    }
}

// An issued protocol is stored as issued and given back byte for byte; a change of what it
// shows is refused without a reason and, with one, replaces it: the process is numbered anew,
// the new protocol says which one it replaces, and the old one stays readable. A process
// with an issued protocol is not deleted but may be annulled, and leaves the list.
TEST_F(ProcessActionTest, AnIssuedProtocolIsFrozenAndAmendedOnlyWithAReason)
{
    TCalibrator process;
    ASSERT_TRUE(TProcessStore(Db()).LoadWholeProcess(process, StoredId));
    process.PartyId = StoredId;
    ASSERT_TRUE(AssignProtocolNumber(Db(), process, QStringLiteral("П-{N}")));
    const QByteArray first("%PDF-1.4 first protocol \x00\xff bytes", 33);
    ASSERT_TRUE(StoreIssuedProtocol(Db(), process, first)) << Db().LastError().toStdString();
    std::optional<TIssuedProtocol> issued;
    ASSERT_TRUE(IssuedProtocolOf(Db(), StoredId, issued));
    ASSERT_TRUE(issued);
    EXPECT_EQ(issued->Pdf, first);
    EXPECT_EQ(issued->Number, QStringLiteral("П-1"));
    EXPECT_EQ(issued->PdfHash.size(), 64);

    // A re-save that changes nothing needs no reason; a change does.
    ASSERT_TRUE(SaveWholeProcess(Db(), process, true));
    const QStringList before = DatabaseDump(Db());
    process.Channels[0].Measures[0].Samples[0].Value = 42.0f;
    const TStoreOutcome refused = SaveWholeProcess(Db(), process, true);
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.ReasonNeededFor, QStringLiteral("П-1"));
    EXPECT_TRUE(refused.Text().contains(QStringLiteral("Протокол № П-1 выдан"))) << refused.Text().toStdString();
    EXPECT_EQ(process.Protocol.Number, QStringLiteral("П-1"));
    EXPECT_EQ(DatabaseDump(Db()), before);

    ASSERT_TRUE(SaveWholeProcess(Db(), process, true, QStringLiteral("опечатка в показании")));
    EXPECT_TRUE(process.Protocol.Number.isEmpty());
    ASSERT_TRUE(IssuedProtocolOf(Db(), StoredId, issued));
    EXPECT_FALSE(issued) << "nothing current to reprint: the next print issues anew";
    std::optional<TIssuedProtocol> replaced;
    ASSERT_TRUE(ReplacedProtocolOf(Db(), StoredId, replaced));
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->Number, QStringLiteral("П-1"));
    EXPECT_TRUE(ReplacementText(*replaced).startsWith(QStringLiteral("Взамен протокола № П-1 от ")));
    EXPECT_TRUE(ReplacementText(*replaced).endsWith(QStringLiteral("Причина: опечатка в показании")));

    ASSERT_TRUE(AssignProtocolNumber(Db(), process, QStringLiteral("П-{N}")));
    EXPECT_EQ(process.Protocol.Number, QStringLiteral("П-2"));
    ASSERT_TRUE(StoreIssuedProtocol(Db(), process, QByteArray("%PDF second")));
    std::vector<TIssuedProtocol> all;
    ASSERT_TRUE(THistoryStore(Db()).Issued(StoredId, all, true));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_TRUE(all[0].Replaced);
    EXPECT_EQ(all[0].ReplacedByNumber, QStringLiteral("П-2"));
    EXPECT_EQ(all[0].Pdf, first);
    EXPECT_EQ(all[1].ReplacesId, all[0].Id);
    EXPECT_FALSE(all[1].Replaced);
    ASSERT_TRUE(ReplacedProtocolOf(Db(), StoredId, replaced));
    EXPECT_FALSE(replaced);
    std::vector<TIssuedProtocol> mismatched;
    ASSERT_TRUE(THistoryStore(Db()).VerifyIssued(mismatched));
    EXPECT_TRUE(mismatched.empty());

    // Points rebuilt with another reference change what the protocol shows: an amendment too.
    process.CommonEtalon = Codes::EtalonVirtual;
    const QStringList beforeRebuild = DatabaseDump(Db());
    const TStoreOutcome rebuildRefused = RebuildPoints(Db(), process);
    EXPECT_FALSE(rebuildRefused);
    EXPECT_EQ(rebuildRefused.ReasonNeededFor, QStringLiteral("П-2"));
    EXPECT_EQ(process.Protocol.Number, QStringLiteral("П-2"));
    EXPECT_EQ(DatabaseDump(Db()), beforeRebuild);
    ASSERT_TRUE(RebuildPoints(Db(), process, QStringLiteral("другой эталон"))) << Db().LastError().toStdString();
    EXPECT_TRUE(process.Protocol.Number.isEmpty());
    ASSERT_TRUE(THistoryStore(Db()).Issued(StoredId, all));
    EXPECT_TRUE(all.back().Replaced);
    EXPECT_EQ(all.back().ReplaceReason, QStringLiteral("другой эталон"));

    // Issued protocols are kept as they are.
    EXPECT_FALSE(Db().Execute(QStringLiteral("DELETE FROM Issued_Protocol_Table"), {}));
    EXPECT_FALSE(Db().Execute(QStringLiteral("UPDATE Issued_Protocol_Table SET Pdf_Hash = 'x'"), {}));

    const TStoreOutcome notDeleted = DeleteStoredProcess(Db(), StoredId);
    EXPECT_FALSE(notDeleted);
    EXPECT_TRUE(notDeleted.Text().contains(QStringLiteral("П-2"))) << notDeleted.Text().toStdString();
    EXPECT_TRUE(TProcessStore(Db()).PartyExists(StoredId));
    EXPECT_FALSE(AnnulProcess(Db(), StoredId, QStringLiteral("  ")));
    ASSERT_TRUE(AnnulProcess(Db(), StoredId, QStringLiteral("повторная поверка")));
    EXPECT_EQ(CountRows(QStringLiteral("Party_Table"), QStringLiteral("ID = :Id AND Annulled = 1 AND Deleted = 0"),
                        {{QStringLiteral("Id"), StoredId}}),
              1);
    TBrowseQuery list;
    ASSERT_TRUE(TProcessStore(Db()).ListParties(list, 1));
    for (int row = 0; row < list.RowCount(); ++row) {
        ASSERT_TRUE(list.SetCurrentRow(row));
        EXPECT_NE(list.CurrentId(), StoredId);
    }
    EXPECT_TRUE(ChainHolds(Db()));
}

// A database of version 4 keeps its processes through the upgrade and gains the history:
// its first save after the upgrade starts the chain.
TEST(HistoryUpgrade, AVersionFourDatabaseKeepsItsDataAndGainsTheHistory)
{
    EnsureApplicationObject();
    TTestFolder folder;
    const QString path = folder.File(QStringLiteral("v4.fdb"));
    QString error;
    ASSERT_TRUE(CreateDatabaseFile(path, QString(), &error, 4)) << error.toStdString();
    ASSERT_TRUE(WithConnection(path, QString(), [](QSqlDatabase& db) {
        QSqlQuery q(db);
        return q.exec(QStringLiteral("INSERT INTO Party_Table (Device_Type, Party_Number, Commentary, Deleted) VALUES "
                                     "(1, 7, 'old', 0)"));
    }, &error)) << error.toStdString();
    ASSERT_TRUE(WithConnection(path, QString(), [&](QSqlDatabase& db) { return ApplySchemaSteps(db, &error); }, &error))
        << error.toStdString();
    TDatabase db;
    ASSERT_TRUE(db.OpenDatabase(path)) << db.LastError().toStdString();
    const auto id = db.SelectValue(QStringLiteral("SELECT ID FROM Party_Table WHERE Party_Number = 7 AND Commentary = 'old'"), {});
    ASSERT_TRUE(id && !id->isNull());
    TCalibrator process;
    ASSERT_TRUE(TProcessStore(db).LoadWholeProcess(process, id->toLongLong()));
    process.PartyId = id->toLongLong();
    process.Commentary = QStringLiteral("new");
    ASSERT_TRUE(SaveWholeProcess(db, process, false)) << db.LastError().toStdString();
    EXPECT_EQ(HistorySince(db, 1).first(), QStringLiteral("save|процесс|Commentary|old|new"));
    EXPECT_TRUE(ChainHolds(db));
}

// The actions on a whole process announce what they stored, and nothing when they failed.
TEST_F(ProcessActionTest, ActionsOnAWholeProcessAnnounceOnlyWhatTheyStored)
{
    TChangeNotices notices;
    std::vector<TRecordChange> heard;
    QObject::connect(&notices, &TChangeNotices::Changed, [&](const TRecordChange& change) { heard.push_back(change); });
    TCalibrator process;
    ASSERT_TRUE(LoadProcess(Db(), process, StoredId));
    process.Commentary = QStringLiteral("изменён");
    Db().FailStatementForTest(1);
    EXPECT_FALSE(SaveWholeProcess(Db(), process, false, QString(), &notices));
    Db().FailStatementForTest(0);
    EXPECT_TRUE(heard.empty());
    ASSERT_TRUE(SaveWholeProcess(Db(), process, false, QString(), &notices));
    ASSERT_TRUE(AnnulProcess(Db(), StoredId, QStringLiteral("проверка"), &notices));
    ASSERT_TRUE(DeleteStoredProcess(Db(), StoredId, &notices));
    EXPECT_EQ(heard, (std::vector<TRecordChange>{{TRecordKind::Process, TChangeKind::Edited, StoredId},
                                                 {TRecordKind::Process, TChangeKind::Edited, StoredId},
                                                 {TRecordKind::Process, TChangeKind::Deleted, StoredId}}));
}
