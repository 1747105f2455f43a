// The record buttons as units of work: each stores whole or not at all, tells its notices
// exactly what it stored, and the process in memory follows only what was stored.

#include "db/channel_store.h"
#include "db/directory_store.h"
#include "db/reference_store.h"
#include "model/string_ids.h"
#include "db/history_store.h"
#include "process/record_actions.h"
#include "sample_process.h"
#include "support/test_database.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <functional>
#include <set>

namespace {

// Gives a snapshot of every user table, so that two calls can be compared for equality. It lists
// the tables whose RDB$SYSTEM_FLAG is 0 and writes each row as "TABLE:v1|v2|…". The rows are
// sorted within each table, so the order in which the server returns them does not matter.
QStringList TableDump(TDatabase& db)
{
    QStringList tables;
    // The system column holds names padded with blanks. Trimming them lets the names be used in
    // the SELECT below and keeps the padding out of each row's prefix.
    db.Select(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG=0"), {},
              [&](const QSqlQuery& row) { tables << row.value(0).toString(); });
    QStringList dump;
    for (const QString& table : tables) {
        QStringList rows;
        db.Select(QStringLiteral("SELECT * FROM %1").arg(table), {}, [&](const QSqlQuery& row) {
            QStringList values;
            // Every column of the current row is written as text, whatever its count, so the same
            // code serves all tables.
            for (int i = 0; i < row.record().count(); ++i)
                values << row.value(i).toString();
            rows << table + QLatin1Char(':') + values.join(QLatin1Char('|'));
        });
        // SELECT * has no ORDER BY, so sorting is what makes two dumps of equal contents compare
        // equal.
        rows.sort();
        dump << rows;
    }
    return dump;
}

// What the process in memory holds of its records, to see it unchanged after a failure.
QString MemoryOf(const TCalibrator& process)
{
    QStringList parts;
    // A channel is reduced to its id, number, serial and the count of its readings. The readings
    // themselves are counted, not compared.
    for (const TMeasureChannel& channel : process.Channels)
        parts << QStringLiteral("c%1:%2:%3:%4").arg(channel.ChanId).arg(channel.ChannelNumber).arg(channel.Serial).arg(channel.Measures.size());
    // The float target is widened to double for QString::arg. A point shows as, for example,
    // "p2:55".
    for (const TTemperPointSettings& point : process.Points)
        parts << QStringLiteral("p%1:%2").arg(point.PointNumber).arg(double(point.TargetValue));
    // Only the id and serial of the process's own generation channel are taken.
    parts << QStringLiteral("g%1:%2").arg(process.GenChannel.GenChanId).arg(process.GenChannel.Serial);
    return parts.join(QLatin1Char(' '));
}

} // namespace

// Each test starts from a database that holds the sample process and one reference thermocouple.
// Every change notice sent during the test is collected.
class RecordActionTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // A zero result from StoreSampleProcess stops the test and shows the database's last
        // error. On success, Stored is the process in memory that matches the stored rows.
        ASSERT_NE(StoreSampleProcess(Db(), Stored, QStringLiteral("1")), 0) << Db().LastError().toStdString();
        // A two-point thermocouple is stored here so that the delete-thermocouple action has a row
        // to remove.
        TEtalon thermocouple;
        thermocouple.Thermocouple.Serial = QStringLiteral("ЭТП 1");
        thermocouple.Thermocouple.PointCount = 2;
        ASSERT_TRUE(TReferenceStore(Db()).InsertEtc(thermocouple));
        // InsertEtc fills in the new row's id, which the delete action and the type-number test
        // use.
        EtcId = thermocouple.EtcId;
        // Every Changed emission is appended to Heard. The tests clear Heard before each run they
        // check.
        QObject::connect(&Notices, &TChangeNotices::Changed, [this](const TRecordChange& change) { Heard.push_back(change); });
    }

    // The process as last stored. The first test overwrites it after each successful action, so
    // later actions start from what earlier ones stored.
    TCalibrator Stored;
    int EtcId = 0;
    // The notice source handed to TRecordActions. The constructor connects it to Heard.
    TChangeNotices Notices;
    std::vector<TRecordChange> Heard;
};

// Each action, made to fail at its n-th statement for several n, leaves the database and
// the process in memory as they were and announces nothing; run whole, it stores,
// announces exactly its change with the row, and the process in memory follows.
TEST_F(RecordActionTest, EachActionStoresWholeOrNothingAndAnnouncesOnlyWhatItStored)
{
    // An action reads its draft first (as the editor opens) and returns the store to run.
    using TStore = std::function<TRecordOutcome()>;
    // One row of the table below. Name labels the trace. Record and Kind are the notice the action
    // must send. Prepare reads the draft and returns the store. Follows checks the process after
    // success, and a null Follows skips that check.
    struct TAction {
        const char* Name;
        TRecordKind Record;
        TChangeKind Kind;
        std::function<TStore(TRecordActions&, TCalibrator&)> Prepare;
        std::function<void(const TCalibrator& before, const TCalibrator& after, TRowId id)> Follows;
    };
    // The ids are taken once, before any action runs. The sample process must have at least two
    // channels, or at() throws.
    const TRowId firstChannel = Stored.Channels.at(0).ChanId;
    const TRowId secondChannel = Stored.Channels.at(1).ChanId;
    // The actions run in this order, and each success is carried forward. So "edit the last point"
    // and "delete the last point" act on the point that "add a point" stored, and "delete a
    // channel" removes the channel edited above.
    const TAction actions[] = {
        {"add a channel", TRecordKind::Channel, TChangeKind::Added,
         [](TRecordActions& r, TCalibrator& p) -> TStore {
             TMeasureChannel channel = r.NewChannel(p);
             EXPECT_TRUE(channel.Measures.empty());
             // The store keeps r and p by reference and the draft by value. mutable lets it pass
             // its own copy to AddChannel, which may change it. Each call of Prepare builds a
             // fresh draft for its process copy.
             return [&r, &p, channel]() mutable { return r.AddChannel(p, channel); };
         },
         [](const TCalibrator& before, const TCalibrator& after, TRowId id) {
             ASSERT_EQ(after.Channels.size(), before.Channels.size() + 1);
             // The new channel is appended at the end and carries the id that the notice reports.
             EXPECT_EQ(after.Channels.back().ChanId, id);
         }},
        {"copy a channel over another", TRecordKind::Channel, TChangeKind::Edited,
         [=](TRecordActions& r, TCalibrator& p) -> TStore {
             TMeasureChannel copy;
             // The second channel is loaded as a draft. Its serial is changed and it is then
             // written over the first channel.
             EXPECT_TRUE(r.LoadChannel(secondChannel, p, copy, true));
             copy.Serial = QStringLiteral("копия");
             return [&r, &p, copy, firstChannel]() mutable { return r.ReplaceChannel(p, copy, firstChannel); };
         },
         [=](const TCalibrator& before, const TCalibrator& after, TRowId id) {
             EXPECT_EQ(id, firstChannel);
             EXPECT_EQ(after.Channels.at(0).Serial, QStringLiteral("копия"));
             // the replaced channel keeps its own readings
             EXPECT_EQ(after.Channels.at(0).Measures.size(), before.Channels.at(0).Measures.size());
         }},
        {"edit a channel", TRecordKind::Channel, TChangeKind::Edited,
         [=](TRecordActions& r, TCalibrator& p) -> TStore {
             TMeasureChannel channel;
             // The draft is loaded from the database for the first channel, not copied from the
             // process.
             EXPECT_TRUE(r.LoadChannel(firstChannel, p, channel));
             channel.Serial = QStringLiteral("новый");
             return [&r, &p, channel] { return r.EditChannel(p, channel); };
         },
         [](const TCalibrator&, const TCalibrator& after, TRowId) { EXPECT_EQ(after.Channels.at(0).Serial, QStringLiteral("новый")); }},
        {"add a point", TRecordKind::Point, TChangeKind::Added,
         [](TRecordActions& r, TCalibrator& p) -> TStore {
             TTemperPointSettings point = r.NewPoint(p);
             // A new point is numbered one past the points the process holds: with two points, the
             // draft is number 3.
             EXPECT_EQ(point.PointNumber, int(p.Points.size()) + 1);
             return [&r, &p, point]() mutable { return r.AddPoint(p, point); };
         },
         [](const TCalibrator& before, const TCalibrator& after, TRowId id) {
             EXPECT_EQ(after.Points.size(), before.Points.size() + 1);
             EXPECT_NE(id, 0);
         }},
        {"edit the last point", TRecordKind::Point, TChangeKind::Edited,
         [](TRecordActions& r, TCalibrator& p) -> TStore {
             // The id is taken while preparing, so the store edits the point that was last at that
             // moment.
             const TRowId id = r.LastPointId(p);
             TTemperPointSettings point;
             EXPECT_TRUE(r.LoadPoint(id, point));
             point.TargetValue = 55.0f;
             return [&r, &p, point, id] { return r.EditPoint(p, point, id); };
         },
         [](const TCalibrator&, const TCalibrator& after, TRowId) { EXPECT_EQ(after.Points.back().TargetValue, 55.0f); }},
        {"delete the last point", TRecordKind::Point, TChangeKind::Deleted,
         [](TRecordActions& r, TCalibrator& p) -> TStore { return [&r, &p] { return r.DeleteLastPoint(p); }; },
         [](const TCalibrator& before, const TCalibrator& after, TRowId id) {
             EXPECT_EQ(after.Points.size(), before.Points.size() - 1);
             EXPECT_NE(id, 0);
         }},
        {"delete a channel", TRecordKind::Channel, TChangeKind::Deleted,
         [=](TRecordActions& r, TCalibrator& p) -> TStore { return [&r, &p, firstChannel] { return r.DeleteChannel(p, firstChannel); }; },
         [](const TCalibrator& before, const TCalibrator& after, TRowId) {
             EXPECT_EQ(after.Channels.size(), before.Channels.size() - 1);
         }},
        {"add a reference thermometer", TRecordKind::Thermometer, TChangeKind::Added,
         [](TRecordActions& r, TCalibrator& p) -> TStore {
             TEtalon record = r.NewThermometer(p);
             // A new thermometer draft has no id until AddThermometer stores it.
             EXPECT_EQ(record.EtrId, 0);
             record.Thermistor.Name = QStringLiteral("ЭТС 2");
             record.Thermistor.Registry.TypeNumber = QStringLiteral("12345-06");
             return [&r, record]() mutable { return r.AddThermometer(record); };
         },
         nullptr},
        {"edit a reference thermometer", TRecordKind::Thermometer, TChangeKind::Edited,
         [](TRecordActions& r, TCalibrator& p) -> TStore {
             TEtalon record;
             // The draft is the process's own reference thermometer, found through General.EtrId.
             EXPECT_TRUE(r.LoadThermometer(p.General.EtrId, p, record));
             record.Thermistor.Coeffs[0] = 26.0;
             record.Thermistor.Registry.TypeNumber = QStringLiteral("54321-13");
             return [&r, record] { return r.EditThermometer(record); };
         },
         nullptr},
        {"add a reference thermocouple", TRecordKind::Thermocouple, TChangeKind::Added,
         [](TRecordActions& r, TCalibrator& p) -> TStore {
             TEtalon record = r.NewThermocouple(p);
             record.Thermocouple.Serial = QStringLiteral("ЭТП 2");
             record.Thermocouple.PointCount = 4;
             return [&r, record]() mutable { return r.AddThermocouple(record); };
         },
         nullptr},
        {"delete a reference thermocouple", TRecordKind::Thermocouple, TChangeKind::Deleted,
         [this](TRecordActions& r, TCalibrator&) -> TStore { return [&r, id = EtcId] { return r.DeleteThermocouple(id); }; },
         nullptr},
        {"add a generation channel", TRecordKind::GenChannel, TChangeKind::Added,
         [](TRecordActions& r, TCalibrator& p) -> TStore {
             TChannelGenerate genChannel = r.NewGenChannel(p);
             genChannel.Serial = QStringLiteral("второй");
             genChannel.Registry.TypeNumber = QStringLiteral("11111-01");
             return [&r, &p, genChannel]() mutable { return r.AddGenChannel(p, genChannel); };
         },
         [](const TCalibrator& before, const TCalibrator& after, TRowId) {
             // Adding another generation channel must leave the process's own channel, channels
             // and points as they were.
             EXPECT_EQ(MemoryOf(after), MemoryOf(before));   // the process keeps its own
         }},
        {"edit the process's generation channel", TRecordKind::GenChannel, TChangeKind::Edited,
         [](TRecordActions& r, TCalibrator& p) -> TStore {
             TChannelGenerate genChannel;
             EXPECT_TRUE(r.LoadGenChannel(p.GenChannel.GenChanId, p, genChannel));
             genChannel.Serial = QStringLiteral("исправлен");
             // A certificate is given as number, validity and register number, in that order.
             genChannel.Certificate = {QStringLiteral("С-1"), QDate(2027, 5, 31), QStringLiteral("3.1.ZZZ.0001.2020")};
             genChannel.Registry.TypeNumber = QStringLiteral("22222-02");
             // The id is read from p when the store runs, not when it is built.
             return [&r, &p, genChannel] { return r.EditGenChannel(p, genChannel, p.GenChannel.GenChanId); };
         },
         [](const TCalibrator&, const TCalibrator& after, TRowId) {
             EXPECT_EQ(after.GenChannel.Serial, QStringLiteral("исправлен"));
         }},
        {"add an operator", TRecordKind::Manager, TChangeKind::Added,
         [](TRecordActions& r, TCalibrator&) -> TStore {
             // The names are family, given name and patronymic, in the order the pick list shows
             // them.
             return [&r] { return r.AddManager({QStringLiteral("Петров"), QStringLiteral("Иван"), QStringLiteral("Ильич")}); };
         },
         nullptr},
        {"edit a calibrator unit", TRecordKind::Device, TChangeKind::Edited,
         [](TRecordActions& r, TCalibrator& p) -> TStore {
             TDeviceTexts texts;
             EXPECT_TRUE(r.LoadDevice(p.General.DeviceId, texts));
             texts.Commentary = QStringLiteral("после ремонта");
             texts.TypeNumber = QStringLiteral("33333-03");
             // The unit id is copied from the process when the store is built.
             return [&r, texts, id = p.General.DeviceId] { return r.EditDevice(texts, id); };
         },
         nullptr},
        {"store the general settings", TRecordKind::GeneralSettings, TChangeKind::Edited,
         [](TRecordActions& r, TCalibrator& p) -> TStore {
             // The change is made on the process copy itself, which StoreGeneralSettings then
             // writes. This happens before the snapshot in the failure runs is taken.
             p.General.AirTemperature = 23.0f;
             return [&r, &p] { return r.StoreGeneralSettings(p); };
         },
         nullptr},
    };
    // One TRecordActions serves every run; all its notices go through Notices.
    TRecordActions records(Db(), &Notices);
    for (const TAction& action : actions) {
        SCOPED_TRACE(action.Name);
        const QStringList before = TableDump(Db());
        long long statements = 0;
        {
            // A dry run inside an outer unit that is never committed counts the statements.
            TCalibrator process = Stored;
            // Prepare runs before the outer unit opens and before counting starts, so the draft
            // reads are not among the counted statements.
            const TStore store = action.Prepare(records, process);
            // Leaving this block without a commit undoes the dry run. The equal dump checked just
            // after the block depends on that.
            TTransactionScope outer(Db());
            const long long start = Db().StatementCount();
            ASSERT_TRUE(store()) << Db().LastError().toStdString();
            statements = Db().StatementCount() - start;
        }
        ASSERT_EQ(TableDump(Db()), before);
        // With no counted statement there would be no place at which to make the store fail.
        ASSERT_GT(statements, 0);
        // A std::set drops repeated values. With 1 statement only n=1 runs; with 2, n is 1 and 2;
        // with 5, n is 1, 3 and 5.
        for (const long long n : std::set<long long>{1, statements / 2 + 1, statements}) {
            SCOPED_TRACE(n);
            // Each failure run starts from a fresh copy of the stored process and a fresh draft.
            TCalibrator process = Stored;
            const TStore store = action.Prepare(records, process);
            // The snapshot is taken after Prepare, so changes the draft itself makes (such as the
            // air temperature) count as the starting state.
            const QString memory = MemoryOf(process);
            Heard.clear();
            Db().FailStatementForTest(int(n));
            const TRecordOutcome outcome = store();
            // The failure is switched off before the checks, because TableDump runs statements of
            // its own.
            Db().FailStatementForTest(0);
            EXPECT_FALSE(outcome);
            // Every failing statement must end in the same store-failed message, wherever it
            // falls.
            EXPECT_EQ(outcome.MessageId, StringId::kMsgStoreFailed);
            EXPECT_TRUE(Heard.empty());
            EXPECT_EQ(MemoryOf(process), memory);
            EXPECT_EQ(TableDump(Db()), before);
        }
        TCalibrator process = Stored;
        const TStore store = action.Prepare(records, process);
        // The process as prepared is kept so that Follows can compare it with what the store left.
        const TCalibrator unchanged = process;
        Heard.clear();
        const TRecordOutcome outcome = store();
        ASSERT_TRUE(outcome) << Db().LastError().toStdString();
        EXPECT_NE(TableDump(Db()), before);
        ASSERT_EQ(Heard.size(), 1u);
        // Exactly one notice: the expected record kind and change kind, with the id the outcome
        // returned.
        EXPECT_EQ(Heard[0], (TRecordChange{action.Record, action.Kind, outcome.Id}));
        // The history keeps which record changed and how, written in the same unit.
        std::vector<THistoryRow> history;
        ASSERT_TRUE(THistoryStore(Db()).Rows(0, history));
        ASSERT_FALSE(history.empty());
        EXPECT_EQ(history.back().Action, QString::fromLatin1(HistoryAction::Directory));
        // The history names the record with its id as the last word, for example "… 42" for id 42.
        EXPECT_TRUE(history.back().Record.endsWith(QStringLiteral(" %1").arg(outcome.Id))) << history.back().Record.toStdString();
        // The new-value column holds the change kind as a word.
        EXPECT_EQ(history.back().New, action.Kind == TChangeKind::Added    ? QStringLiteral("added")
                                      : action.Kind == TChangeKind::Edited ? QStringLiteral("edited")
                                                                           : QStringLiteral("deleted"));
        // Edits and deletes report a nonzero id, except for points; the point actions check their
        // ids in Follows.
        if (action.Kind != TChangeKind::Added && action.Record != TRecordKind::Point)
            EXPECT_NE(outcome.Id, 0);
        if (action.Follows)
            action.Follows(unchanged, process, outcome.Id);
        // The next action starts from this result.
        Stored = process;
    }
}

// The number of the type as a measuring instrument is stored with the reference instrument,
// generation channel or unit and read back with it; cleared, it is read back empty.
TEST_F(RecordActionTest, TypeNumberIsStoredAndReadWithItsRecord)
{
    TRecordActions records(Db(), &Notices);
    // A reference, so that storing the generation channel through p updates the fixture's process.
    TCalibrator& p = Stored;
    const int etr = p.General.EtrId;
    const int gen = p.GenChannel.GenChanId;
    const int unit = p.General.DeviceId;
    struct TCase {
        const char* Name;
        std::function<TRecordOutcome(const QString&)> Store;
        std::function<QString()> Read;
    };
    const TCase cases[] = {
        {"thermometer",
         [&](const QString& number) {
             TEtalon record;
             EXPECT_TRUE(records.LoadThermometer(etr, p, record));
             record.Thermistor.Registry.TypeNumber = number;
             return records.EditThermometer(record);
         },
         [&] {
             TEtalon record;
             EXPECT_TRUE(records.LoadThermometer(etr, p, record));
             return record.Thermistor.Registry.TypeNumber;
         }},
        {"thermocouple",
         [&](const QString& number) {
             TEtalon record;
             EXPECT_TRUE(records.LoadThermocouple(EtcId, p, record));
             record.Thermocouple.Registry.TypeNumber = number;
             return records.EditThermocouple(record);
         },
         [&] {
             TEtalon record;
             EXPECT_TRUE(records.LoadThermocouple(EtcId, p, record));
             return record.Thermocouple.Registry.TypeNumber;
         }},
        {"generation channel",
         [&](const QString& number) {
             TChannelGenerate genChannel;
             EXPECT_TRUE(records.LoadGenChannel(gen, p, genChannel));
             genChannel.Registry.TypeNumber = number;
             return records.EditGenChannel(p, genChannel, gen);
         },
         [&] {
             // A fresh process is passed, so the value read back comes from the database and not
             // from p's copy.
             TCalibrator other;   // not the process's own copy
             TChannelGenerate genChannel;
             EXPECT_TRUE(records.LoadGenChannel(gen, other, genChannel));
             return genChannel.Registry.TypeNumber;
         }},
        {"calibrator unit",
         [&](const QString& number) {
             TDeviceTexts texts;
             EXPECT_TRUE(records.LoadDevice(unit, texts));
             texts.TypeNumber = number;
             return records.EditDevice(texts, unit);
         },
         [&] {
             TDeviceTexts texts;
             EXPECT_TRUE(records.LoadDevice(unit, texts));
             return texts.TypeNumber;
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each record first gets a number padded with blanks, then an empty one. Each time, the
        // value read back must be the trimmed text.
        for (const QString& number : {QStringLiteral(" 12345-06 "), QString()}) {
            ASSERT_TRUE(c.Store(number)) << Db().LastError().toStdString();
            EXPECT_EQ(c.Read(), number.trimmed());
        }
    }
}
