// The record buttons as units of work: each stores whole or not at all, tells its notices
// exactly what it stored, and the process in memory follows only what was stored.

#include "db/channel_store.h"
#include "db/directory_store.h"
#include "db/reference_store.h"
#include "db/registry_store.h"
#include "model/codes.h"
#include "process/process_actions.h"
#include "process/process_history.h"
#include "model/string_ids.h"
#include "db/history_store.h"
#include "process/record_actions.h"
#include "support/database_dump.h"
#include "support/sample_process.h"
#include "support/test_database.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <functional>
#include <map>
#include <set>

namespace {

// What the process in memory holds of its records, to see it unchanged after a failure.
QString MemoryOf(const TCalibrator& process)
{
    // Builds a space-joined fingerprint from one token per channel (id, number, serial, count of
    // readings), one per point (number, target value) and one for the generation channel. Two
    // processes compare equal here when these fields match, so changes to any other field go
    // unseen. For example, channel id 5, number 1, serial "A" with 3 readings gives "c5:1:A:3".
    QStringList parts;
    for (const TMeasureChannel& channel : process.Channels)
        parts << QStringLiteral("c%1:%2:%3:%4").arg(channel.ChanId).arg(channel.ChannelNumber).arg(channel.Serial).arg(channel.Measures.size());
    for (const TTemperPointSettings& point : process.Points)
        parts << QStringLiteral("p%1:%2").arg(point.PointNumber).arg(double(point.TargetValue));
    parts << QStringLiteral("g%1:%2").arg(process.GenChannel.GenChanId).arg(process.GenChannel.Serial);
    return parts.join(QLatin1Char(' '));
}

} // namespace

// Each test starts from a database holding the sample process and one extra reference
// thermocouple. Every change notice raised during the test is collected in Heard.
class RecordActionTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // StoreSampleProcess must return nonzero and fills Stored with the process as written, ids
        // included.
        ASSERT_NE(StoreSampleProcess(Db(), Stored, QStringLiteral("1")), 0) << Db().LastError().toStdString();
        TEtalon thermocouple;
        thermocouple.Thermocouple.Serial = QStringLiteral("ЭТП 1");
        thermocouple.Thermocouple.PointCount = 2;
        // InsertEtc sets the thermocouple's row id, kept in EtcId. The thermocouple is stored
        // apart from the sample process, so later tests can edit or delete it by id.
        ASSERT_TRUE(TReferenceStore(Db()).InsertEtc(thermocouple));
        EtcId = thermocouple.EtcId;
        // The lambda captures the fixture and appends each emitted TRecordChange, so tests can
        // check both how many notices came and what each said.
        QObject::connect(&Notices, &TChangeNotices::Changed, [this](const TRecordChange& change) { Heard.push_back(change); });
    }

    // The process as last stored. The first test replaces it after each action, so the next action
    // starts from what the database now holds.
    TCalibrator Stored;
    // Row id of the extra thermocouple inserted in SetUp; zero until then.
    int EtcId = 0;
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
    // Name serves both as the trace label and as the key into editedFields. Record and Kind give
    // the one notice expected on success. Follows is an optional check of memory after success and
    // is left null where the action changes nothing in the process.
    struct TAction {
        const char* Name;
        TRecordKind Record;
        TChangeKind Kind;
        // Prepare may alter the process copy it is handed before returning the store closure; the
        // general settings actions do so.
        std::function<TStore(TRecordActions&, TCalibrator&)> Prepare;
        std::function<void(const TCalibrator& before, const TCalibrator& after, TRowId id)> Follows;
    };
    // Both ids are taken once, before any action runs. Because Stored is carried forward, later
    // actions see earlier results: "delete a channel" removes the first channel after it has been
    // replaced and edited.
    const TRowId firstChannel = Stored.Channels.at(0).ChanId;
    const TRowId secondChannel = Stored.Channels.at(1).ChanId;
    // Order matters. "edit the last point" and "delete the last point" act on the point just
    // added, and the instrument type is added, edited and deleted in that sequence.
    const TAction actions[] = {
        {"add a channel", TRecordKind::Channel, TChangeKind::Added,
         [](TRecordActions& r, TCalibrator& p) -> TStore {
             TMeasureChannel channel = r.NewChannel(p);
             EXPECT_TRUE(channel.Measures.empty());
             // The closure holds the records and process by reference, so it must run while both
             // objects passed to Prepare still exist; each caller runs it in the same scope.
             // Mutable lets the call receive the copied draft as a modifiable argument.
             return [&r, &p, channel]() mutable { return r.AddChannel(p, channel); };
         },
         [](const TCalibrator& before, const TCalibrator& after, TRowId id) {
             ASSERT_EQ(after.Channels.size(), before.Channels.size() + 1);
             EXPECT_EQ(after.Channels.back().ChanId, id);
         }},
        {"copy a channel over another", TRecordKind::Channel, TChangeKind::Edited,
         [=](TRecordActions& r, TCalibrator& p) -> TStore {
             TMeasureChannel copy;
             // The second channel is loaded as a draft and then stored over the first channel's
             // row.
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
             EXPECT_TRUE(r.LoadChannel(firstChannel, p, channel));
             channel.Serial = QStringLiteral("новый");
             return [&r, &p, channel] { return r.EditChannel(p, channel); };
         },
         [](const TCalibrator&, const TCalibrator& after, TRowId) { EXPECT_EQ(after.Channels.at(0).Serial, QStringLiteral("новый")); }},
        {"add a point", TRecordKind::Point, TChangeKind::Added,
         [](TRecordActions& r, TCalibrator& p) -> TStore {
             TTemperPointSettings point = r.NewPoint(p);
             // A new point is numbered one past the current count: with 3 points it gets 4.
             EXPECT_EQ(point.PointNumber, int(p.Points.size()) + 1);
             return [&r, &p, point]() mutable { return r.AddPoint(p, point); };
         },
         [](const TCalibrator& before, const TCalibrator& after, TRowId id) {
             EXPECT_EQ(after.Points.size(), before.Points.size() + 1);
             EXPECT_NE(id, 0);
         }},
        {"edit the last point", TRecordKind::Point, TChangeKind::Edited,
         [](TRecordActions& r, TCalibrator& p) -> TStore {
             // The point id is taken when the draft is read, and the closure edits that same row.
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
             // A fresh draft has no row id yet; the add assigns one.
             EXPECT_EQ(record.EtrId, 0);
             record.Thermistor.Name = QStringLiteral("ЭТС 2");
             record.Thermistor.Registry.TypeNumber = QStringLiteral("12345-06");
             return [&r, record]() mutable { return r.AddThermometer(record); };
         },
         nullptr},
        {"edit a reference thermometer", TRecordKind::Thermometer, TChangeKind::Edited,
         [](TRecordActions& r, TCalibrator& p) -> TStore {
             TEtalon record;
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
             // A second generation channel is added to the directory. Follows then checks that the
             // process still points at its own channel.
             TChannelGenerate genChannel = r.NewGenChannel(p);
             genChannel.Serial = QStringLiteral("второй");
             genChannel.Registry.TypeNumber = QStringLiteral("11111-01");
             return [&r, &p, genChannel]() mutable { return r.AddGenChannel(p, genChannel); };
         },
         [](const TCalibrator& before, const TCalibrator& after, TRowId) {
             EXPECT_EQ(MemoryOf(after), MemoryOf(before));   // the process keeps its own
         }},
        {"edit the process's generation channel", TRecordKind::GenChannel, TChangeKind::Edited,
         [](TRecordActions& r, TCalibrator& p) -> TStore {
             TChannelGenerate genChannel;
             EXPECT_TRUE(r.LoadGenChannel(p.GenChannel.GenChanId, p, genChannel));
             genChannel.Serial = QStringLiteral("исправлен");
             genChannel.Certificate = {QStringLiteral("С-1"), QDate(2027, 5, 31), QStringLiteral("3.1.ZZZ.0001.2020")};
             genChannel.Registry.TypeNumber = QStringLiteral("22222-02");
             // p.GenChannel.GenChanId is read when the closure runs, which in every run is right
             // after Prepare.
             return [&r, &p, genChannel] { return r.EditGenChannel(p, genChannel, p.GenChannel.GenChanId); };
         },
         [](const TCalibrator&, const TCalibrator& after, TRowId) {
             EXPECT_EQ(after.GenChannel.Serial, QStringLiteral("исправлен"));
         }},
        {"add an operator", TRecordKind::Manager, TChangeKind::Added,
         [](TRecordActions& r, TCalibrator&) -> TStore {
             return [&r] { return r.AddManager({QStringLiteral("Петров"), QStringLiteral("Иван"), QStringLiteral("Ильич")}); };
         },
         nullptr},
        {"edit a calibrator unit", TRecordKind::Device, TChangeKind::Edited,
         [](TRecordActions& r, TCalibrator& p) -> TStore {
             TDeviceTexts texts;
             EXPECT_TRUE(r.LoadDevice(p.General.DeviceId, texts));
             texts.Commentary = QStringLiteral("после ремонта");
             texts.TypeNumber = QStringLiteral("33333-03");
             // The unit's id is copied when the closure is built.
             return [&r, texts, id = p.General.DeviceId] { return r.EditDevice(texts, id); };
         },
         nullptr},
        {"store the general settings", TRecordKind::GeneralSettings, TChangeKind::Edited,
         [](TRecordActions& r, TCalibrator& p) -> TStore {
             // The setting is changed on the draft process before the store. MemoryOf does not
             // include it, so the failure runs cannot see it either way.
             p.General.AirTemperature = 23.0f;
             return [&r, &p] { return r.StoreGeneralSettings(p); };
         },
         nullptr},
        {"add an instrument type", TRecordKind::InstrumentType, TChangeKind::Added,
         [](TRecordActions& r, TCalibrator&) -> TStore {
             // The type starts unsaved, so SaveInstrumentType adds it; the same call on a stored
             // type is the edit below.
             TInstrumentType type{0, QStringLiteral("ТСП-100"), QStringLiteral("12345-06"), {QStringLiteral("ТСП-100-1")}, 12};
             return [&r, type]() mutable { return r.SaveInstrumentType(type); };
         },
         nullptr},
        {"edit the instrument type", TRecordKind::InstrumentType, TChangeKind::Edited,
         [this](TRecordActions& r, TCalibrator&) -> TStore {
             // Types are read straight from the registry store, and the front one is taken to be
             // the type the previous action added.
             const auto types = TRegistryStore(Db()).InstrumentTypes();
             EXPECT_TRUE(types && !types->empty());
             // Falls back to an empty type, so an empty registry fails the expectation above
             // instead of crashing on front().
             TInstrumentType type = types && !types->empty() ? types->front() : TInstrumentType();
             type.IntervalMonths = 24;
             return [&r, type]() mutable { return r.SaveInstrumentType(type); };
         },
         nullptr},
        {"delete the instrument type", TRecordKind::InstrumentType, TChangeKind::Deleted,
         [this](TRecordActions& r, TCalibrator&) -> TStore {
             const auto types = TRegistryStore(Db()).InstrumentTypes();
             // Zero when no type is stored, which then makes the action's checks fail.
             const int32_t id = types && !types->empty() ? types->front().Id : 0;
             return [&r, id] { return r.DeleteInstrumentType(id); };
         },
         nullptr},
        {"store the general settings with the kind of verification and the marks", TRecordKind::GeneralSettings,
         TChangeKind::Edited,
         [](TRecordActions& r, TCalibrator& p) -> TStore {
             p.General.Humidity = 41.0f;
             p.Registry = {TVerificationKind::Primary, false, true, QStringLiteral("НК-7"), true};
             return [&r, &p] { return r.StoreGeneralSettings(p); };
         },
         [this](const TCalibrator&, const TCalibrator& after, TRowId) {
             TCalibrator read;
             read.PartyId = after.PartyId;
             // The registry is read back from the database into a fresh process that carries only
             // the party id. This proves the values were stored, not merely held in memory.
             ASSERT_TRUE(TRegistryStore(Db()).LoadProcessRegistry(read));
             EXPECT_EQ(read.Registry, after.Registry);
         }},
    };
    // What an edit changed, as its field row tells it: (field key, new value).
    const std::map<std::string, std::pair<QString, QString>> editedFields = {
        {"copy a channel over another", {QStringLiteral("Serial"), QStringLiteral("копия")}},
        {"edit a channel", {QStringLiteral("Serial"), QStringLiteral("новый")}},
        {"edit the last point", {QStringLiteral("TargetValue"), QStringLiteral("55")}},
        {"edit a reference thermometer", {QStringLiteral("Coeff[0]"), QStringLiteral("26")}},
        {"edit the process's generation channel", {QStringLiteral("Serial"), QStringLiteral("исправлен")}},
        {"edit a calibrator unit", {QStringLiteral("Commentary"), QStringLiteral("после ремонта")}},
        {"store the general settings", {QStringLiteral("AirTemperature"), QStringLiteral("23")}},
        {"edit the instrument type", {QStringLiteral("IntervalMonths"), QStringLiteral("24")}},
        {"store the general settings with the kind of verification and the marks", {QStringLiteral("Humidity"), QStringLiteral("41")}},
    };
    // One instance serves every action and raises its notices through the fixture's Notices.
    TRecordActions records(Db(), &Notices);
    for (const TAction& action : actions) {
        SCOPED_TRACE(action.Name);
        // A full dump of the database, compared after the dry run and after every failed run.
        const QStringList before = DatabaseDump(Db());
        long long statements = 0;
        {
            // A dry run inside an outer unit that is never committed counts the statements.
            TCalibrator process = Stored;
            // Each run prepares from a fresh copy of Stored, because Prepare and the store may
            // both change the process.
            const TStore store = action.Prepare(records, process);
            // The outer unit is never committed, so leaving the scope rolls back everything the
            // store wrote; the check after the block asserts this. The action's own unit runs
            // nested inside it.
            TTransactionScope outer(Db());
            const long long start = Db().StatementCount();
            ASSERT_TRUE(store()) << Db().LastError().toStdString();
            // The difference is the number of statements one whole run executes, for example 7.
            statements = Db().StatementCount() - start;
        }
        ASSERT_EQ(DatabaseDump(Db()), before);
        ASSERT_GT(statements, 0);
        // The set drops duplicates. With 1 statement all three values are 1, giving one run; with
        // 2 the runs are {1, 2}; with 7 they are {1, 4, 7}, covering the first, a middle and the
        // last statement.
        for (const long long n : std::set<long long>{1, statements / 2 + 1, statements}) {
            SCOPED_TRACE(n);
            TCalibrator process = Stored;
            const TStore store = action.Prepare(records, process);
            const QString memory = MemoryOf(process);
            Heard.clear();
            // The n-th statement from here fails. The reset to 0 right after the store lets the
            // dump and all later statements run normally.
            Db().FailStatementForTest(int(n));
            const TRecordOutcome outcome = store();
            Db().FailStatementForTest(0);
            EXPECT_FALSE(outcome);
            // Every failed store reports the same message, whichever statement failed.
            EXPECT_EQ(outcome.MessageId, StringId::kMsgStoreFailed);
            EXPECT_TRUE(Heard.empty());
            // Nothing was stored, so the process in memory must not have followed.
            EXPECT_EQ(MemoryOf(process), memory);
            EXPECT_EQ(DatabaseDump(Db()), before);
        }
        // The real run, again from a fresh copy of Stored.
        TCalibrator process = Stored;
        const TStore store = action.Prepare(records, process);
        // The copy is taken after Prepare, so Follows compares against the draft, including edits
        // Prepare made itself.
        const TCalibrator unchanged = process;
        std::vector<THistoryRow> history;
        ASSERT_TRUE(THistoryStore(Db()).Rows(0, history));
        // New history rows are expected from this index on, after the rows already present.
        const size_t historyBefore = history.size();
        Heard.clear();
        const TRecordOutcome outcome = store();
        ASSERT_TRUE(outcome) << Db().LastError().toStdString();
        EXPECT_NE(DatabaseDump(Db()), before);
        // Exactly one notice, carrying the outcome's row id.
        ASSERT_EQ(Heard.size(), 1u);
        // The parentheses keep the commas inside the braces from splitting the macro's arguments.
        EXPECT_EQ(Heard[0], (TRecordChange{action.Record, action.Kind, outcome.Id}));
        // The history keeps which record changed and how, then each changed field with its
        // old and new value (an add its new values, a delete its old ones), in the same unit.
        ASSERT_TRUE(THistoryStore(Db()).Rows(0, history));
        // At least the head row naming the record plus one field row.
        ASSERT_GE(history.size(), historyBefore + 2);
        const THistoryRow& head = history[historyBefore];
        EXPECT_EQ(head.Action, QString::fromLatin1(HistoryAction::Directory));
        // The record text ends with a space and the row id: id 12 gives "... 12".
        EXPECT_TRUE(head.Record.endsWith(QStringLiteral(" %1").arg(outcome.Id))) << head.Record.toStdString();
        EXPECT_TRUE(head.Field.isEmpty());
        // The head row's New holds the kind of change as a word.
        EXPECT_EQ(head.New, action.Kind == TChangeKind::Added    ? QStringLiteral("added")
                            : action.Kind == TChangeKind::Edited ? QStringLiteral("edited")
                                                                 : QStringLiteral("deleted"));
        bool editedFound = false;
        for (size_t i = historyBefore + 1; i < history.size(); ++i) {
            const THistoryRow& row = history[i];
            SCOPED_TRACE(row.Field.toStdString());
            EXPECT_EQ(row.Record, head.Record);
            // Only changed fields are logged, so old and new always differ on a field row.
            EXPECT_NE(row.Old, row.New);
            if (action.Kind == TChangeKind::Added)
                EXPECT_TRUE(row.Old.isEmpty());
            if (action.Kind == TChangeKind::Deleted)
                EXPECT_TRUE(row.New.isEmpty());
            // Adds and deletes have no entry here and so skip the named-field check.
            const auto edited = editedFields.find(action.Name);
            if (edited != editedFields.end() && row.Field == edited->second.first && row.New == edited->second.second)
                editedFound = true;
        }
        if (action.Kind == TChangeKind::Edited)
            EXPECT_TRUE(editedFound);
        // Point edits are left out of this check; the point add and delete check their ids inside
        // Follows instead.
        if (action.Kind != TChangeKind::Added && action.Record != TRecordKind::Point)
            EXPECT_NE(outcome.Id, 0);
        // Follows receives the pre-store copy and the process the store updated.
        if (action.Follows)
            action.Follows(unchanged, process, outcome.Id);
        // The result is carried forward so the next action starts from the database's current
        // state.
        Stored = process;
    }
}

// An edit of a standard that an issued protocol names is an amendment: refused without a
// reason, naming the protocol, and leaving everything as it was; with one, stored together
// with the protocol marked replaced. A standard no issued protocol names needs no reason.
TEST_F(RecordActionTest, EditingAStandardAnIssuedProtocolNamesNeedsAReasonAndReplacesIt)
{
    // The points of the stored process take the calibrator's output as their reference.
    Stored.CommonEtalon = Codes::EtalonGeneration;
    // Storing this column makes the points take the generation output as their reference. That is
    // what makes the generation channel and the calibrator unit standards named by the issued
    // protocol.
    ASSERT_TRUE(TProcessStore(Db()).UpdatePartyColumn(Stored, PartyColumnCommonEtalon, Stored.PartyId));
    ASSERT_TRUE(AssignProtocolNumber(Db(), Stored, QStringLiteral("П-{N}")));
    // Numbering the process and then storing the issued document makes the protocol current.
    ASSERT_TRUE(StoreIssuedProtocol(Db(), Stored, QByteArray("%PDF issued")));
    TRecordActions records(Db(), &Notices);

    // Edit receives the amendment reason; an empty string means none was given.
    struct TCase {
        const char* Name;
        std::function<TRecordOutcome(const QString& reason)> Edit;
    };
    const TCase cases[] = {
        {"the generation channel",
         [&](const QString& reason) {
             TChannelGenerate genChannel;
             EXPECT_TRUE(records.LoadGenChannel(Stored.GenChannel.GenChanId, Stored, genChannel));
             genChannel.Certificate.Number = QStringLiteral("С-77");
             return records.EditGenChannel(Stored, genChannel, Stored.GenChannel.GenChanId, reason);
         }},
        {"the calibrator unit",
         [&](const QString& reason) {
             TDeviceTexts texts;
             EXPECT_TRUE(records.LoadDevice(Stored.General.DeviceId, texts));
             texts.Certificate.ValidUntil = QDate(2030, 1, 1);
             return records.EditDevice(texts, Stored.General.DeviceId, reason);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from an issued protocol that is current.
        if (Stored.Protocol.Number.isEmpty()) {
            ASSERT_TRUE(AssignProtocolNumber(Db(), Stored, QStringLiteral("П-{N}")));
            ASSERT_TRUE(StoreIssuedProtocol(Db(), Stored, QByteArray("%PDF reissued")));
        }
        // Kept to compare with the refusal and with the replaced protocol's record.
        const QString number = Stored.Protocol.Number;
        const QStringList before = DatabaseDump(Db());
        Heard.clear();
        // With no reason, the edit is refused.
        const TRecordOutcome refused = c.Edit(QString());
        EXPECT_FALSE(refused);
        EXPECT_EQ(refused.MessageId, StringId::kMsgStandardNeedsReason);
        // The refusal names the protocol that needs the reason, and its message text contains that
        // number too.
        EXPECT_EQ(refused.ReasonNeededFor, number);
        EXPECT_TRUE(refused.Message().contains(number)) << refused.Message().toStdString();
        EXPECT_TRUE(Heard.empty());
        // A refused edit leaves the database exactly as it was.
        EXPECT_EQ(DatabaseDump(Db()), before);

        // With a reason, the edit stores and the protocol is replaced in the same unit.
        ASSERT_TRUE(c.Edit(QStringLiteral("новое свидетельство"))) << Db().LastError().toStdString();
        EXPECT_EQ(Heard.size(), 1u);
        std::optional<TIssuedProtocol> current;
        ASSERT_TRUE(IssuedProtocolOf(Db(), Stored.PartyId, current));
        EXPECT_FALSE(current) << "the protocol that named the standard is replaced";
        std::vector<TIssuedProtocol> issued;
        ASSERT_TRUE(THistoryStore(Db()).Issued(Stored.PartyId, issued));
        ASSERT_FALSE(issued.empty());
        // The last issued entry is the one just replaced. It keeps its number, is marked replaced
        // and holds the reason.
        EXPECT_EQ(issued.back().Number, number);
        EXPECT_TRUE(issued.back().Replaced);
        EXPECT_EQ(issued.back().ReplaceReason, QStringLiteral("новое свидетельство"));
        TCalibrator reloaded;
        // Reloaded from the database, the process carries no protocol number any more.
        ASSERT_TRUE(LoadProcess(Db(), reloaded, Stored.PartyId));
        EXPECT_TRUE(reloaded.Protocol.Number.isEmpty());
        // Mirrors that in Stored, so the next case issues a fresh protocol first.
        Stored.Protocol.Number.clear();
    }

    // A thermocouple no point used is no standard of the protocol.
    ASSERT_TRUE(AssignProtocolNumber(Db(), Stored, QStringLiteral("П-{N}")));
    ASSERT_TRUE(StoreIssuedProtocol(Db(), Stored, QByteArray("%PDF third")));
    TEtalon thermocouple;
    ASSERT_TRUE(records.LoadThermocouple(EtcId, Stored, thermocouple));
    thermocouple.Thermocouple.Certificate.Number = QStringLiteral("Т-1");
    EXPECT_TRUE(records.EditThermocouple(thermocouple)) << Db().LastError().toStdString();
}

// The operator reads the history's field keys by their names; an indexed key by its number.
TEST(HistoryFieldNames, KeysReadAsTheOperatorNamesThem)
{
    // Ensures an application object exists before names are looked up.
    EnsureApplicationObject();
    // The number shown is not always the index: Uncertainty[0] reads as 1, while Reading[3] and
    // Emf[2] keep theirs. An unknown key comes back unchanged.
    const std::pair<const char*, QString> cases[] = {
        {"Commentary", QStringLiteral("Комментарий")},
        {"Reading[3]", QStringLiteral("Показание 3")},
        {"Uncertainty[0]", QStringLiteral("Неопределенность 1")},
        {"AirTemperature", QStringLiteral("Температура воздуха, °С")},
        {"Emf[2]", QStringLiteral("ЭДС в точке 2, мВ")},
        {"NoSuchField", QStringLiteral("NoSuchField")},
    };
    for (const auto& [key, name] : cases)
        EXPECT_EQ(HistoryFieldName(QString::fromLatin1(key)), name) << key;
}

// The number of the type as a measuring instrument is stored with the reference instrument,
// generation channel or unit and read back with it; cleared, it is read back empty.
TEST_F(RecordActionTest, TypeNumberIsStoredAndReadWithItsRecord)
{
    TRecordActions records(Db(), &Notices);
    // A reference, so each case works on the fixture's own process.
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
             // A fresh process shows the value comes from the database, not from a copy updated in
             // memory.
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
        // Each record is first given a padded number, then cleared. The read must equal the
        // trimmed value: " 12345-06 " reads back as "12345-06", and the empty value reads back
        // empty.
        for (const QString& number : {QStringLiteral(" 12345-06 "), QString()}) {
            ASSERT_TRUE(c.Store(number)) << Db().LastError().toStdString();
            EXPECT_EQ(c.Read(), number.trimmed());
        }
    }
}

// A new reference instrument starts from the one added last, but never with its
// certificate: that belongs to the other instrument.
TEST_F(RecordActionTest, ANewStandardStartsWithoutTheCertificateOfTheLastOne)
{
    TRecordActions records(Db(), &Notices);
    // The same certificate is given to all three instruments, each edit with a reason.
    const TReferenceCertificate certificate{QStringLiteral("С-1"), QDate(2030, 1, 1), QStringLiteral("3.1.ZZZ.0001.2020")};
    TEtalon thermometer;
    ASSERT_TRUE(records.LoadThermometer(Stored.General.EtrId, Stored, thermometer));
    thermometer.Thermistor.Certificate = certificate;
    ASSERT_TRUE(records.EditThermometer(thermometer, QStringLiteral("свидетельство")));
    TEtalon thermocouple;
    ASSERT_TRUE(records.LoadThermocouple(EtcId, Stored, thermocouple));
    thermocouple.Thermocouple.Certificate = certificate;
    ASSERT_TRUE(records.EditThermocouple(thermocouple, QStringLiteral("свидетельство")));
    TChannelGenerate genChannel;
    ASSERT_TRUE(records.LoadGenChannel(Stored.GenChannel.GenChanId, Stored, genChannel));
    genChannel.Certificate = certificate;
    ASSERT_TRUE(records.EditGenChannel(Stored, genChannel, Stored.GenChannel.GenChanId, QStringLiteral("свидетельство")));

    // Each new draft is built from the process and must carry a default certificate, although the
    // stored instruments now hold one.
    EXPECT_EQ(records.NewThermometer(Stored).Thermistor.Certificate, TReferenceCertificate());
    EXPECT_EQ(records.NewThermocouple(Stored).Thermocouple.Certificate, TReferenceCertificate());
    EXPECT_EQ(records.NewGenChannel(Stored).Certificate, TReferenceCertificate());
}

// The instrument type and modification chosen for a channel are among the fields its
// history keeps, old and new.
TEST_F(RecordActionTest, AChannelsInstrumentTypeIsKeptInItsHistory)
{
    TRecordActions records(Db(), &Notices);
    TInstrumentType type{0, QStringLiteral("ТСП-100"), QStringLiteral("12345-06"), {QStringLiteral("ТСП-100-1")}, 12};
    // The type is saved first so the channel can refer to it.
    ASSERT_TRUE(records.SaveInstrumentType(type));
    TMeasureChannel channel;
    ASSERT_TRUE(records.LoadChannel(Stored.Channels.front().ChanId, Stored, channel));
    channel.Registry.Type = type;
    channel.Registry.Modification = QStringLiteral("ТСП-100-1");
    ASSERT_TRUE(records.EditChannel(Stored, channel)) << Db().LastError().toStdString();
    std::vector<THistoryRow> history;
    ASSERT_TRUE(THistoryStore(Db()).Rows(0, history));
    // Keyed by field, so a later row for the same key overwrites an earlier one.
    std::map<QString, std::pair<QString, QString>> changed;
    for (const THistoryRow& row : history)
        changed[row.Field] = {row.Old, row.New};
    // The channel had no type before, so the old value is empty and the new value is the type's
    // name.
    EXPECT_EQ(changed[QStringLiteral("InstrumentType")], std::make_pair(QString(), QStringLiteral("ТСП-100")));
    EXPECT_EQ(changed[QStringLiteral("Modification")], std::make_pair(QString(), QStringLiteral("ТСП-100-1")));
    // The key reads under its operator name.
    EXPECT_EQ(HistoryFieldName(QStringLiteral("InstrumentType")), QStringLiteral("Тип СИ"));
}
