// Processes: the whole process, numbering, general settings, deletion and the process list.

#include "db/browse_query.h"
#include "db/channel_store.h"
#include "db/process_store.h"
#include "support/sample_process.h"
#include "support/test_database.h"

#include <QSqlQuery>

namespace {

// Compares every field of two channels that the store saves. Fields held as double use
// EXPECT_DOUBLE_EQ, while TcjValue and the per-point Value, ColdJunction and MaxDeviation use
// EXPECT_FLOAT_EQ because they pass through single precision. The ASSERTs inside this void helper
// return only from the helper, so the caller goes on to the next channel.
void ExpectSameChannel(const TMeasureChannel& a, const TMeasureChannel& b)
{
    EXPECT_EQ(a.ChanId, b.ChanId);
    EXPECT_EQ(a.Stage, b.Stage);
    EXPECT_EQ(a.ChannelNumber, b.ChannelNumber);
    EXPECT_EQ(a.Serial, b.Serial);
    EXPECT_EQ(a.Units, b.Units);
    EXPECT_DOUBLE_EQ(a.ChanDateTime, b.ChanDateTime);
    EXPECT_EQ(a.SignalCode, b.SignalCode);
    EXPECT_EQ(a.SkipCount, b.SkipCount);
    EXPECT_DOUBLE_EQ(a.LowSignal, b.LowSignal);
    EXPECT_DOUBLE_EQ(a.HighSignal, b.HighSignal);
    EXPECT_EQ(a.TransferFunction, b.TransferFunction);
    EXPECT_DOUBLE_EQ(a.LowMeasure, b.LowMeasure);
    EXPECT_DOUBLE_EQ(a.HighMeasure, b.HighMeasure);
    EXPECT_EQ(a.MeasureType, b.MeasureType);
    EXPECT_DOUBLE_EQ(a.MaxError, b.MaxError);
    EXPECT_EQ(a.View, b.View);
    EXPECT_EQ(a.Precision, b.Precision);
    EXPECT_EQ(a.TcTypeCode, b.TcTypeCode);
    EXPECT_EQ(a.TcClass, b.TcClass);
    EXPECT_EQ(a.TcjChannel, b.TcjChannel);
    EXPECT_FLOAT_EQ(a.TcjValue, b.TcjValue);
    EXPECT_EQ(a.RtdType, b.RtdType);
    EXPECT_EQ(a.RtdMake, b.RtdMake);
    EXPECT_EQ(a.RtdClass, b.RtdClass);
    EXPECT_EQ(a.NominalCode, b.NominalCode);
    EXPECT_EQ(a.WireScheme, b.WireScheme);
    EXPECT_EQ(a.EtalonRef, b.EtalonRef);
    EXPECT_EQ(a.EtalonNumber, b.EtalonNumber);
    EXPECT_EQ(a.VoltRange, b.VoltRange);
    EXPECT_EQ(a.ResistRange, b.ResistRange);
    // The point counts must match before indexing: if they differ, the ASSERT leaves the helper
    // and nothing past the shorter vector is read.
    ASSERT_EQ(a.Measures.size(), b.Measures.size());
    for (size_t p = 0; p < a.Measures.size(); ++p) {
        // The point index is streamed into the failure message, so a mismatch names the reading
        // set that differs.
        ASSERT_EQ(a.Measures[p].Samples.size(), b.Measures[p].Samples.size()) << "point " << p;
        for (size_t r = 0; r < a.Measures[p].Samples.size(); ++r)
            EXPECT_FLOAT_EQ(a.Measures[p].Samples[r].Value, b.Measures[p].Samples[r].Value);
        EXPECT_FLOAT_EQ(a.Measures[p].ColdJunction, b.Measures[p].ColdJunction);
        EXPECT_FLOAT_EQ(a.Measures[p].MaxDeviation, b.Measures[p].MaxDeviation);
    }
}

} // namespace

// Adds nothing to DatabaseTest; it only groups the store tests under one suite name on the shared
// test database.
class ProcessStoreTest : public DatabaseTest {};

// Stores a full sample process and loads it back through LoadWholeProcess, checking each part:
// party row, operator, unit, general settings, generation channel, channels with readings, points
// and the reference entry.
TEST_F(ProcessStoreTest, AWholeProcessComesBackAsStored)
{
    TCalibrator stored;
    // StoreSampleProcess signals success with a nonzero result. Its text argument is appended to
    // the sample's names, so "А" yields "ИвановА", "SNА", "генератор А" and "ЭТС А" below.
    ASSERT_NE(StoreSampleProcess(Db(), stored, QStringLiteral("А")), 0) << Db().LastError().toStdString();
    TCalibrator other;   // a second process in the same tables must not leak into the first
    // The second process is built with different size arguments. If the load matched rows by
    // anything other than this party, the channel and point counts compared below would differ.
    ASSERT_NE(StoreSampleProcess(Db(), other, QStringLiteral("Б"), 3, 2, 4), 0);

    TCalibrator loaded;
    // The stale channel must be dropped by the load, not appended to. Otherwise the size check
    // against stored.Channels would be off by one.
    loaded.Channels.push_back(TMeasureChannel{});   // left-overs of a previous process go
    // On failure the database's last error text is printed, which is the only hint of which
    // statement broke.
    ASSERT_TRUE(TProcessStore(Db()).LoadWholeProcess(loaded, stored.PartyId)) << Db().LastError().toStdString();

    EXPECT_EQ(loaded.PartyId, stored.PartyId);
    EXPECT_EQ(loaded.DeviceType, 1);
    EXPECT_EQ(loaded.PartyNumber, 1);
    EXPECT_EQ(loaded.Commentary, stored.Commentary);
    // Date and time come back to the second.
    EXPECT_EQ(FromDayCount(loaded.PartyDateTime), QDateTime(QDate(2024, 3, 5), QTime(14, 15, 16)));
    EXPECT_EQ(loaded.Condition, 2);
    EXPECT_EQ(loaded.CommonEtalon, 0);
    EXPECT_EQ(loaded.ArchiveSource, 1);
    EXPECT_EQ(loaded.General.ArchiveKind, 0);
    EXPECT_EQ(loaded.General.Stage, 6);
    EXPECT_EQ(loaded.ManagerId, stored.ManagerId);
    // The operator's name parts come from the operator table joined by ManagerId, not from the
    // party row itself.
    EXPECT_EQ(loaded.General.ManagerFamily, QStringLiteral("ИвановА"));
    EXPECT_EQ(loaded.General.ManagerName, QStringLiteral("Пётр"));
    EXPECT_EQ(loaded.General.ManagerPatronymic, QStringLiteral("Сергеевич"));
    EXPECT_EQ(loaded.General.DeviceId, stored.General.DeviceId);
    EXPECT_EQ(loaded.General.DeviceSerial, QStringLiteral("SNА"));

    // The thirteen general settings; the uncertainty inputs pass through single precision.
    EXPECT_FLOAT_EQ(loaded.General.AirTemperature, 21.5f);
    EXPECT_FLOAT_EQ(loaded.General.Humidity, 45.25f);
    EXPECT_FLOAT_EQ(loaded.General.Pressure, 750.5f);
    EXPECT_EQ(loaded.General.SampleCount, 5);
    EXPECT_EQ(loaded.General.ProcessType, 1);
    EXPECT_EQ(loaded.General.ProcessKind, 4);
    for (int i = 0; i < kUncertaintyCount; ++i)
        EXPECT_EQ(loaded.General.Uncertainty[size_t(i)], double(float(stored.General.Uncertainty[size_t(i)])));
    EXPECT_EQ(loaded.General.EtrId, stored.General.EtrId);

    EXPECT_EQ(loaded.GenChannel.GenChanId, stored.GenChannel.GenChanId);
    EXPECT_EQ(loaded.GenChannel.Serial, QStringLiteral("генератор А"));
    EXPECT_EQ(loaded.GenChannel.Signal, 3);
    EXPECT_FLOAT_EQ(loaded.GenChannel.GenValue, 37.5f);

    // Channels are compared in order, so the load must return them in the same order they were
    // stored.
    ASSERT_EQ(loaded.Channels.size(), stored.Channels.size());
    for (size_t i = 0; i < stored.Channels.size(); ++i) {
        // SCOPED_TRACE tags every failure inside the helper with the channel index.
        SCOPED_TRACE(i);
        ExpectSameChannel(loaded.Channels[i], stored.Channels[i]);
    }
    // The default sample has three temperature points. Their Id is not compared with the stored
    // one, only required to be a real positive identifier.
    ASSERT_EQ(loaded.Points.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const TTemperPointSettings& a = loaded.Points[i];
        const TTemperPointSettings& b = stored.Points[i];
        EXPECT_GT(a.Id, 0);
        EXPECT_EQ(a.PartyId, b.PartyId);
        EXPECT_EQ(a.Stage, b.Stage);
        EXPECT_EQ(a.PointNumber, b.PointNumber);
        EXPECT_FLOAT_EQ(a.TargetValue, b.TargetValue);
        EXPECT_FLOAT_EQ(a.MaxTargetError, b.MaxTargetError);
        EXPECT_FLOAT_EQ(a.MaxTravel, b.MaxTravel);
        EXPECT_EQ(a.EtalonType, b.EtalonType);
        EXPECT_EQ(a.EtalonChannel, b.EtalonChannel);
        EXPECT_DOUBLE_EQ(a.EtrSense, b.EtrSense);
        EXPECT_DOUBLE_EQ(a.SluchEffRtd, b.SluchEffRtd);
        EXPECT_DOUBLE_EQ(a.SluchEffThermo, b.SluchEffThermo);
    }
    // One reference entry: the thermometer; the thermocouple part stays reset.
    ASSERT_EQ(loaded.Etalons.size(), 1u);
    const TEtalon& etalon = loaded.Etalons.front();
    EXPECT_EQ(etalon.EtrId, stored.General.EtrId);
    EXPECT_EQ(etalon.Thermistor.Name, QStringLiteral("ЭТС А"));
    EXPECT_EQ(etalon.PartyId, stored.PartyId);
    EXPECT_EQ(etalon.Stage, 6);
    // The coefficient passes through single precision, hence the comparison against
    // double(float(-0.001)) rather than -0.001.
    EXPECT_EQ(etalon.Thermistor.Coeffs[1], double(float(-0.001)));
    // EtcId 0 and PointCount 0 show the thermocouple half of the entry left at its reset state.
    EXPECT_EQ(etalon.EtcId, 0);
    EXPECT_EQ(etalon.Thermocouple.PointCount, 0);
}

// Identifiers past the 16-bit limits stay whole in memory: the process, its points,
// generation channel, reference thermometer, operator and unit all come back under the
// identifiers they were stored with, and nothing lands under another process.
class WideIdentifierTest : public ProcessStoreTest, public ::testing::WithParamInterface<int> {};

// The first process is stored before the identity restart, so its identifiers stay small. A
// truncated wide identifier would collide with them: 65537 kept in 16 unsigned bits is 1, and
// 32768 kept in 16 signed bits is -32768.
TEST_P(WideIdentifierTest, AProcessStoredPastTheLimitComesBackWhole)
{
    TCalibrator first;
    ASSERT_NE(StoreSampleProcess(Db(), first, QStringLiteral("1")), 0);
    // Each pair is a table and its generated identifier column; every table a whole process writes
    // or refers to is listed.
    const struct {
        const char* Table;
        const char* Column;
    } identities[] = {{"Party_Table", "ID"}, {"General_Sett_Table", "ID"}, {"Channel_Table", "Chan_ID"},
                      {"Measure_Table", "ID"}, {"Point_Param_Table", "ID"}, {"Gen_Chan_Table", "Chan_ID"},
                      {"ETR_Type_Table", "ETR_Type_ID"}, {"ETC_Type_Table", "ETC_ID"}, {"Manager_Table", "ID"},
                      {"Device_Type_Table", "ID"}};
    // Restarts each identity column at the parameter, so the second process's rows get identifiers
    // from 32768 or 65537 upward. Any failing ALTER stops the test with the database error.
    for (const auto& identity : identities)
        ASSERT_TRUE(Db().Execute(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 RESTART WITH %3")
                                     .arg(QLatin1String(identity.Table), QLatin1String(identity.Column))
                                     .arg(GetParam()),
                                 {}))
            << Db().LastError().toStdString();

    TCalibrator wide;
    ASSERT_NE(StoreSampleProcess(Db(), wide, QStringLiteral("2")), 0) << Db().LastError().toStdString();
    // These checks prove the restart took effect for the party, operator, unit, generation channel
    // and thermometer, so the loads below really exercise wide values.
    ASSERT_GT(wide.PartyId, GetParam());
    for (const int id : {wide.ManagerId, wide.General.DeviceId, wide.GenChannel.GenChanId, wide.General.EtrId})
        EXPECT_GT(id, GetParam());

    // The load is run twice: a second call must not duplicate channels, points or reference
    // entries accumulated by the first.
    for (int round = 0; round < 2; ++round) {   // a second load still finds exactly one copy
        TCalibrator loaded;
        ASSERT_TRUE(TProcessStore(Db()).LoadWholeProcess(loaded, wide.PartyId)) << Db().LastError().toStdString();
        EXPECT_EQ(loaded.PartyId, wide.PartyId);
        EXPECT_EQ(loaded.ManagerId, wide.ManagerId);
        EXPECT_EQ(loaded.General.ManagerFamily, QStringLiteral("Иванов2"));
        EXPECT_EQ(loaded.General.DeviceId, wide.General.DeviceId);
        EXPECT_EQ(loaded.General.DeviceSerial, QStringLiteral("SN2"));
        EXPECT_EQ(loaded.GenChannel.GenChanId, wide.GenChannel.GenChanId);
        EXPECT_EQ(loaded.GenChannel.Serial, QStringLiteral("генератор 2"));
        EXPECT_EQ(loaded.General.EtrId, wide.General.EtrId);
        ASSERT_EQ(loaded.Etalons.size(), 1u);
        EXPECT_EQ(loaded.Etalons.front().Thermistor.Name, QStringLiteral("ЭТС 2"));
        EXPECT_EQ(loaded.Etalons.front().PartyId, wide.PartyId);
        ASSERT_EQ(loaded.Channels.size(), wide.Channels.size());
        // Channel contents, including per-point readings, must match exactly even with identifiers
        // past 16 bits.
        for (size_t i = 0; i < wide.Channels.size(); ++i)
            ExpectSameChannel(loaded.Channels[i], wide.Channels[i]);
        ASSERT_EQ(loaded.Points.size(), wide.Points.size());
        // Every point must carry the wide party identifier; a narrowed value would attach it to
        // the first process.
        for (const TTemperPointSettings& point : loaded.Points)
            EXPECT_EQ(point.PartyId, wide.PartyId);
    }
    // The first process keeps its own generation channel, thermometer and points.
    TCalibrator again;
    // The first process, with small identifiers, must still resolve to its own "1" generation
    // channel, thermometer and point set after the wide rows exist.
    ASSERT_TRUE(TProcessStore(Db()).LoadWholeProcess(again, first.PartyId));
    EXPECT_EQ(again.GenChannel.Serial, QStringLiteral("генератор 1"));
    EXPECT_EQ(again.Etalons.front().Thermistor.Name, QStringLiteral("ЭТС 1"));
    EXPECT_EQ(again.Points.size(), first.Points.size());
}

// 32768 is one past the largest signed 16-bit value and 65537 two past the largest unsigned one,
// so both kinds of narrowing are covered.
INSTANTIATE_TEST_SUITE_P(PastSixteenBits, WideIdentifierTest, ::testing::Values(32768, 65537));

// A whole process loads in a fixed number of statements, and whichever of them fails, the
// load fails: no process passes for loaded with its channels, points or readings missing.
TEST_F(ProcessStoreTest, AnyFailedStatementFailsTheWholeLoad)
{
    // Arguments 1,1,1 and 6,5,4 give a small and a large process, so a statement count that grew
    // with size would show.
    TCalibrator small, large;
    ASSERT_NE(StoreSampleProcess(Db(), small, QStringLiteral("м"), 1, 1, 1), 0);
    ASSERT_NE(StoreSampleProcess(Db(), large, QStringLiteral("б"), 6, 5, 4), 0);
    // Counts the statements one load issues by reading Db().StatementCount() before and after; the
    // load itself must succeed here.
    auto statementsOfLoad = [&](int partyId) {
        TCalibrator loaded;
        const long long before = Db().StatementCount();
        EXPECT_TRUE(TProcessStore(Db()).LoadWholeProcess(loaded, partyId));
        return Db().StatementCount() - before;
    };
    const long long statements = statementsOfLoad(large.PartyId);
    // Equal counts for both sizes mean channels, points and readings are fetched in bulk rather
    // than with one query each.
    EXPECT_EQ(statements, statementsOfLoad(small.PartyId));   // not one per channel or point
    // Each statement of the load is made to fail in turn, from the first to the last measured.
    // Every such run must report failure, never a half-loaded success.
    for (int n = 1; n <= statements; ++n) {
        SCOPED_TRACE(n);
        TCalibrator loaded;
        Db().FailStatementForTest(n);
        EXPECT_FALSE(TProcessStore(Db()).LoadWholeProcess(loaded, large.PartyId));
    }
    // Passing 0 clears the injected failure, so later statements on this database run normally.
    Db().FailStatementForTest(0);
}

// Loading a missing identifier must fail and also reset the target: PartyId goes from 77 to 0, the
// commentary empties, and no reference entries remain.
TEST_F(ProcessStoreTest, LoadingAProcessThatIsNotThereFailsAndTakesNoOldChannels)
{
    TCalibrator process;
    process.PartyId = 77;
    process.Commentary = QStringLiteral("старое");
    EXPECT_FALSE(TProcessStore(Db()).LoadWholeProcess(process, 12345));
    EXPECT_EQ(process.PartyId, 0);
    EXPECT_TRUE(process.Commentary.isEmpty());
    EXPECT_TRUE(process.Etalons.empty());
}

// Loads a populated process and then an empty one into the same object. A load that merged rather
// than replaced would leave the first process's channels and points behind.
TEST_F(ProcessStoreTest, AProcessWithoutChannelsOrPointsTakesNoneOfThePreviousOne)
{
    TCalibrator full;
    ASSERT_NE(StoreSampleProcess(Db(), full, QStringLiteral("А")), 0) << Db().LastError().toStdString();
    TCalibrator empty;
    // The arguments 0,0,0 store a process with no channels and no points.
    ASSERT_NE(StoreSampleProcess(Db(), empty, QStringLiteral("Б"), 0, 0, 0), 0) << Db().LastError().toStdString();

    TCalibrator process;
    ASSERT_TRUE(TProcessStore(Db()).LoadWholeProcess(process, full.PartyId));
    ASSERT_FALSE(process.Channels.empty());
    ASSERT_FALSE(process.Points.empty());
    ASSERT_TRUE(TProcessStore(Db()).LoadWholeProcess(process, empty.PartyId)) << Db().LastError().toStdString();
    EXPECT_EQ(process.PartyId, empty.PartyId);
    EXPECT_TRUE(process.Channels.empty());
    EXPECT_TRUE(process.Points.empty());
}

// Numbering: device type 1 receives 1, 2 and 3 while type 3 starts again at 1. LastPartyId returns
// the newest identifier of the given device type.
TEST_F(ProcessStoreTest, NumbersRunPerDeviceTypeAndAreNeverGivenTwice)
{
    TCalibrator type1, type3;
    type1.DeviceType = 1;
    type3.DeviceType = 3;
    std::vector<int> ids;
    for (int expected = 1; expected <= 3; ++expected) {
        ASSERT_TRUE(TProcessStore(Db()).InsertPartyWithSettings(type1));
        EXPECT_EQ(type1.PartyNumber, expected);
        ids.push_back(type1.PartyId);
    }
    ASSERT_TRUE(TProcessStore(Db()).InsertPartyWithSettings(type3));
    EXPECT_EQ(type3.PartyNumber, 1);
    EXPECT_EQ(TProcessStore(Db()).LastPartyId(type3), type3.PartyId);
    EXPECT_EQ(TProcessStore(Db()).LastPartyId(type1), ids.back());

    // Neither a deleted number in the middle nor the deleted highest one is given again.
    ASSERT_TRUE(TProcessStore(Db()).DeleteProcess(ids[1]));
    ASSERT_TRUE(TProcessStore(Db()).InsertParty(type1));
    EXPECT_EQ(type1.PartyNumber, 4);
    ASSERT_TRUE(TProcessStore(Db()).DeleteProcess(type1.PartyId));
    ASSERT_TRUE(TProcessStore(Db()).InsertParty(type1));
    EXPECT_EQ(type1.PartyNumber, 5);
    // PartyExists is false for a deleted process even though its row stays in Party_Table marked
    // Deleted=1 (see the deletion test).
    EXPECT_TRUE(TProcessStore(Db()).PartyExists(type1.PartyId));
    EXPECT_FALSE(TProcessStore(Db()).PartyExists(ids[1]));

    // A unit that fails gives its number back; the database refuses a number given twice.
    {
        // The scope ends without a commit, and the test expects number 6 to be issued again
        // afterwards: the rolled-back insert consumed nothing.
        TTransactionScope unit(Db());
        ASSERT_TRUE(TProcessStore(Db()).InsertParty(type1));
        EXPECT_EQ(type1.PartyNumber, 6);
    }
    ASSERT_TRUE(TProcessStore(Db()).InsertParty(type1));
    EXPECT_EQ(type1.PartyNumber, 6);
    // Giving another type-1 row the number 6 already in use must be rejected by the database
    // itself, not only avoided by the store.
    EXPECT_FALSE(Db().Execute(QStringLiteral("UPDATE Party_Table SET Party_Number = 6 WHERE ID = :Id"),
                              {{QStringLiteral("Id"), ids[0]}}));
}

// Each selector from PartyColumnDeviceType to kLastPartyColumn writes one field of the process
// into its column. Selectors just outside the range, -1 and kLastPartyColumn + 1, return false.
TEST_F(ProcessStoreTest, EveryColumnUpdateReachesItsColumnAndABadSelectorIsRefused)
{
    TCalibrator process;
    process.DeviceType = 1;
    ASSERT_TRUE(TProcessStore(Db()).InsertParty(process));
    process.DeviceType = 3;
    process.PartyNumber = 42;
    process.PartyDateTime = ToDayCount(QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58)));
    process.Condition = 3;
    process.Commentary = QStringLiteral("изменено");
    process.ManagerId = 5;
    process.GenChannel.GenChanId = 6;
    process.General.DeviceId = 7;
    process.CommonEtalon = 3;
    process.General.ProcessType = 2;
    process.General.ProcessKind = 5;
    // Leading and trailing blanks are trimmed on write, as the read-back checks at the end show.
    process.Protocol.Owner = QStringLiteral(" АО «Уралхим» ");
    process.Protocol.Procedure = QStringLiteral("МИ 3420-2013");
    for (int selector = PartyColumnDeviceType; selector <= kLastPartyColumn; ++selector)
        EXPECT_TRUE(TProcessStore(Db()).UpdatePartyColumn(process, selector, process.PartyId)) << selector;
    EXPECT_FALSE(TProcessStore(Db()).UpdatePartyColumn(process, kLastPartyColumn + 1, process.PartyId));
    EXPECT_FALSE(TProcessStore(Db()).UpdatePartyColumn(process, -1, process.PartyId));

    QVariantList row;
    // Select invokes the callback once per result row; with one ID matched, exactly 14 values are
    // collected.
    ASSERT_TRUE(Db().Select(QStringLiteral("SELECT Device_Type, Party_Number, PartyDATE, PartyTime, Condition, Commentary, "
                                           "Manager_ID, GenChan_ID, Device_ID, Common_Etalon, Process_Type, Process_Kind, "
                                           "Instrument_Owner, Verification_Procedure FROM Party_Table WHERE ID=:Id"),
                            {{QStringLiteral("Id"), process.PartyId}}, [&](const QSqlQuery& q) {
                                for (int i = 0; i < 14; ++i)
                                    row << q.value(i);
                            }));
    ASSERT_EQ(row.size(), 14);
    EXPECT_EQ(row[0].toInt(), 3);
    EXPECT_EQ(row[1].toInt(), 42);
    // The day-count PartyDateTime is split into a date column and a time column, 2023-12-31 and
    // 23:59:58 here.
    EXPECT_EQ(row[2].toDate(), QDate(2023, 12, 31));
    EXPECT_EQ(row[3].toTime(), QTime(23, 59, 58));
    EXPECT_EQ(row[4].toInt(), 3);
    EXPECT_EQ(row[5].toString(), QStringLiteral("изменено"));
    EXPECT_EQ(row[6].toInt(), 5);
    EXPECT_EQ(row[7].toInt(), 6);
    EXPECT_EQ(row[8].toInt(), 7);
    EXPECT_EQ(row[9].toInt(), 3);
    EXPECT_EQ(row[10].toInt(), 2);
    EXPECT_EQ(row[11].toInt(), 5);
    EXPECT_EQ(row[12].toString(), QStringLiteral("АО «Уралхим»"));   // kept without the blanks around it
    EXPECT_EQ(row[13].toString(), QStringLiteral("МИ 3420-2013"));
    TCalibrator loaded;
    // LoadParty reads back the protocol fields already trimmed. Number stays empty because no
    // selector in the range wrote it.
    ASSERT_TRUE(TProcessStore(Db()).LoadParty(loaded, process.PartyId));
    EXPECT_EQ(loaded.Protocol.Owner, QStringLiteral("АО «Уралхим»"));
    EXPECT_EQ(loaded.Protocol.Procedure, QStringLiteral("МИ 3420-2013"));
    EXPECT_TRUE(loaded.Protocol.Number.isEmpty());

    // GenChannelMatches compares the in-memory GenChanId with the GenChan_ID column, which was set
    // to 6 above. The value 9 therefore must not match.
    process.GenChannel.GenChanId = 6;
    EXPECT_TRUE(TProcessStore(Db()).GenChannelMatches(process));
    process.GenChannel.GenChanId = 9;
    EXPECT_FALSE(TProcessStore(Db()).GenChannelMatches(process));
}

// General settings are read by position in row-identifier order; Param_Number is never consulted.
// Positions 0, 3 and 4 feed AirTemperature, DeviceId and SampleCount, and integer fields truncate
// the stored value.
TEST_F(ProcessStoreTest, GeneralSettingsArePositionalByRowIdentifier)
{
    TCalibrator process;
    process.DeviceType = 1;
    ASSERT_TRUE(TProcessStore(Db()).InsertParty(process));
    const QString insert = QStringLiteral("INSERT INTO General_Sett_Table (PartyID, Param_Number, Param_Value, Deleted) "
                                          "VALUES (:PartyID, :Param_Number, :Param_Value, 0)");
    // Fewer rows than thirteen: the missing values count as 0.
    for (int n = 0; n < 5; ++n)
        ASSERT_TRUE(Db().Execute(insert, {{QStringLiteral("PartyID"), process.PartyId},
                                          {QStringLiteral("Param_Number"), 12 - n},   // numbers are not looked at
                                          {QStringLiteral("Param_Value"), 10.75 + n}}));
    // The 99 values must be overwritten with 0 because their positions have no row. Stale
    // in-memory values therefore never survive a short settings list.
    process.General.SampleCount = 99;
    process.General.EtrId = 99;
    ASSERT_TRUE(TProcessStore(Db()).LoadGeneralSettings(process));
    EXPECT_FLOAT_EQ(process.General.AirTemperature, 10.75f);
    // Five rows hold 10.75, 11.75, 12.75, 13.75 and 14.75 in identifier order. Position 3 is
    // 13.75, truncated to 13, and position 4 is 14.75, truncated to 14.
    EXPECT_EQ(process.General.DeviceId, 13);      // 13.75 truncated
    EXPECT_EQ(process.General.SampleCount, 14);   // 14.75 truncated
    EXPECT_EQ(process.General.ProcessType, 0);
    EXPECT_EQ(process.General.EtrId, 0);

    // More than thirteen: only the first thirteen by identifier count.
    for (int n = 5; n < 16; ++n)
        ASSERT_TRUE(Db().Execute(insert, {{QStringLiteral("PartyID"), process.PartyId},
                                          {QStringLiteral("Param_Number"), n},
                                          {QStringLiteral("Param_Value"), double(n)}}));
    ASSERT_TRUE(TProcessStore(Db()).LoadGeneralSettings(process));
    // The thirteenth row has value 12 and gives EtrId, while the twelfth has value 11 and gives
    // Uncertainty[4].
    EXPECT_EQ(process.General.EtrId, 12);
    EXPECT_DOUBLE_EQ(process.General.Uncertainty[4], 11.0);
}

// Deletion is soft for the party row and its thirteen general settings, which are marked
// Deleted=1. Channels, their parameters, readings and points are removed outright.
TEST_F(ProcessStoreTest, DeletingAProcessMarksItsRowAndRemovesItsChannelsAndPoints)
{
    TCalibrator doomed, kept;
    ASSERT_NE(StoreSampleProcess(Db(), doomed, QStringLiteral("X")), 0);
    ASSERT_NE(StoreSampleProcess(Db(), kept, QStringLiteral("Y")), 0);
    // Both sample processes are built alike, so after one is deleted exactly half of the
    // Measure_Table rows should remain.
    const int keptRows = CountRows(QStringLiteral("Measure_Table"));
    const TSqlParams doomedId{{QStringLiteral("P"), doomed.PartyId}};

    ASSERT_TRUE(TProcessStore(Db()).DeleteProcess(doomed.PartyId));
    EXPECT_EQ(CountRows(QStringLiteral("Party_Table"), QStringLiteral("ID=:P AND Deleted=1"), doomedId), 1);
    EXPECT_EQ(CountRows(QStringLiteral("General_Sett_Table"), QStringLiteral("PartyID=:P AND Deleted=1"), doomedId), 13);
    EXPECT_EQ(CountRows(QStringLiteral("Channel_Table"), QStringLiteral("Party_ID=:P"), doomedId), 0);
    EXPECT_EQ(CountRows(QStringLiteral("Point_Param_Table"), QStringLiteral("Party_ID=:P"), doomedId), 0);
    for (const TMeasureChannel& c : doomed.Channels) {
        EXPECT_EQ(TChannelStore(Db()).MeasureRowCount(c.ChanId), 0);
        EXPECT_EQ(CountRows(QStringLiteral("Chan_Param_Table"), QStringLiteral("Chan_ID=:C"), {{QStringLiteral("C"), c.ChanId}}), 0);
    }
    // The other process is untouched.
    EXPECT_EQ(CountRows(QStringLiteral("Measure_Table")), keptRows / 2);
    TCalibrator reloaded;
    ASSERT_TRUE(TProcessStore(Db()).LoadWholeProcess(reloaded, kept.PartyId));
    EXPECT_EQ(reloaded.Channels.size(), 2u);
    EXPECT_EQ(reloaded.Points.size(), 3u);
    // The deleted process still loads by identifier (its row stays), without channels.
    TCalibrator ghost;
    // The party row is only marked, so LoadParty still succeeds for the deleted identifier. No
    // channel identifiers remain for it.
    EXPECT_TRUE(TProcessStore(Db()).LoadParty(ghost, doomed.PartyId));
    EXPECT_TRUE(TChannelStore(Db()).ChannelIds(doomed.PartyId, 6).empty());
}

// PartyFilterStatement returns the SQL and fills params with the bound names in order. In these
// cases, a date flag of 0 replaces BeginDate with the 2012-01-01 threshold, and any date before
// that threshold drops its bound.
TEST(PartyFilterStatement, FragmentsFollowTheFilter)
{
    const TDateTime before = ToDayCount(QDate(2011, 12, 31));
    const TDateTime threshold = ToDayCount(QDate(2012, 1, 1));
    const TDateTime march = ToDayCount(QDate(2013, 3, 1));
    // Every statement starts with this head, so only live, non-annulled rows of one device type
    // are ever listed.
    const QString head = QStringLiteral("SELECT * from PARTY_TABLE where Deleted=:Deleted AND Annulled = 0 AND DEVICE_TYPE=:Device_Type");
    const struct {
        TPartyFilter Filter;
        const char* Tail;
        QStringList Params;
    } cases[] = {
        {{0, 1, march, before, 3, 1, 1, 0},
         " AND PARTYDATE >=:Begin_Date AND PROCESS_TYPE =:Process_Type ORDER BY PARTYDATE DESC, PARTYTIME DESC",
         {"Begin_Date", "Process_Type"}},
        {{0, 0, march, march, 1, 0, 0, 0}, " ORDER BY ID DESC", {}},
        {{12, 0, 0, 0, 0, 0, 0, 0}, " AND Party_Number=:Party_Number ORDER BY ID", {"Party_Number"}},
        {{0, 1, threshold, march, 2, 0, 0, 0},
         " AND PARTYDATE >=:Begin_Date AND PARTYDATE <=:End_Date ORDER BY PARTYDATE, PARTYTIME", {"Begin_Date", "End_Date"}},
        {{0, 1, before, before, 9, 0, 0, 0}, "", {}},
        {{5, 1, before, march, 0, 1, 2, 3},
         " AND Party_Number=:Party_Number AND PARTYDATE <=:End_Date AND PROCESS_TYPE =:Process_Type AND PROCESS_KIND =:Process_Kind ORDER BY ID",
         {"Party_Number", "End_Date", "Process_Type", "Process_Kind"}},
        {{0, 0, 0, 0, 1, 1, 0, -1}, " ORDER BY ID DESC", {}},   // type flag on, nothing to look for
        {{0, 0, 0, 0, 0, 0, 2, 3}, " ORDER BY ID", {}},         // type flag off: values ignored
    };
    // Case by case: march with before keeps only Begin_Date, before with march keeps only
    // End_Date, and before with before adds no date condition. The fifth value picks the order: 0
    // by ID, 1 by ID descending, 2 by date and time, 3 the same descending, and 9 none.
    for (const auto& c : cases) {
        TPartyFilter filter = c.Filter;
        TSqlParams params;
        EXPECT_EQ(PartyFilterStatement(filter, params), head + QLatin1String(c.Tail));
        QStringList names;
        for (const auto& p : params)
            names << p.first;
        // Parameter names must come in the same order as their placeholders appear in the tail.
        EXPECT_EQ(names, c.Params) << c.Tail;
        // With the date condition off the begin date becomes the threshold date.
        EXPECT_EQ(filter.BeginDate, c.Filter.ByDate ? c.Filter.BeginDate : threshold);
    }
}

// Four type-1 processes are dated January to April 2013. A type-3 process and the deleted April
// one must never appear in a type-1 list.
TEST_F(ProcessStoreTest, TheProcessListShowsFilteredLiveRowsAndKeepsItsCursor)
{
    TCalibrator process;
    process.DeviceType = 1;
    const struct {
        QDate Date;
        uint8_t Type;
        uint8_t Kind;
    } rows[] = {{{2013, 1, 10}, 1, 1}, {{2013, 2, 10}, 2, 4}, {{2013, 3, 10}, 1, 4}, {{2013, 4, 10}, 1, 2}};
    std::vector<int> ids;
    for (const auto& r : rows) {
        process.PartyDateTime = ToDayCount(QDateTime(r.Date, QTime(9, 0)));
        process.General.ProcessType = r.Type;
        process.General.ProcessKind = r.Kind;
        ASSERT_TRUE(TProcessStore(Db()).InsertPartyWithSettings(process));
        ids.push_back(process.PartyId);
    }
    TCalibrator otherType;
    otherType.DeviceType = 3;
    ASSERT_TRUE(TProcessStore(Db()).InsertParty(otherType));
    ASSERT_TRUE(TProcessStore(Db()).DeleteProcess(ids[3]));

    TBrowseQuery list;
    // Reads the list by moving the cursor across every row and collecting CurrentId, so the order
    // matters as well as the contents.
    auto listed = [&] {
        std::vector<int> shown;
        for (int row = 0; row < list.RowCount(); ++row) {
            list.SetCurrentRow(row);
            shown.push_back(int(list.CurrentId()));
        }
        return shown;
    };
    ASSERT_TRUE(TProcessStore(Db()).ListParties(list, 1));
    // The plain list is newest first and shows neither the deleted row nor the type-3 row.
    EXPECT_EQ(listed(), (std::vector<int>{ids[2], ids[1], ids[0]}));

    const struct {
        TPartyFilter Filter;
        std::vector<int> Expected;
    } cases[] = {
        {{0, 1, ToDayCount(QDate(2013, 2, 10)), ToDayCount(QDate(2013, 3, 10)), 0, 0, 0, 0}, {ids[1], ids[2]}},
        {{0, 0, 0, 0, 3, 1, 1, 4}, {ids[2]}},
        {{0, 0, 0, 0, 0, 1, 0, 4}, {ids[1], ids[2]}},
        {{2, 0, 0, 0, 1, 0, 0, 0}, {ids[1]}},
        {{0, 1, ToDayCount(QDate(2014, 1, 1)), 0, 0, 0, 0, 0}, {}},
    };
    for (const auto& c : cases) {
        TPartyFilter filter = c.Filter;
        EXPECT_TRUE(TProcessStore(Db()).ListPartiesFiltered(list, filter, 1));
        EXPECT_EQ(listed(), c.Expected) << list.Statement().toStdString();
    }

    // Locate: the row of the identifier, the first row when there is none.
    TPartyFilter all;
    // A default filter lists all live type-1 rows, which puts ids[2] first.
    TProcessStore(Db()).ListPartiesFiltered(list, all, 1);
    list.Locate(ids[1]);
    EXPECT_EQ(int(list.CurrentId()), ids[1]);
    // ids[3] was deleted and is not in the list, so Locate falls back to the first row, ids[2].
    list.Locate(ids[3]);
    EXPECT_EQ(int(list.CurrentId()), ids[2]);
    // A refresh sees rows committed since the list was opened.
    ASSERT_TRUE(TProcessStore(Db()).InsertParty(process));
    // The reopened list starts on the new process, which heads the newest-first order, so rows
    // committed after the first open are visible.
    ASSERT_TRUE(TProcessStore(Db()).ListParties(list, 1));
    EXPECT_EQ(int(list.CurrentId()), process.PartyId);
    // An empty list: no identifier, and Locate does nothing.
    ASSERT_TRUE(TProcessStore(Db()).ListParties(list, 2));
    list.Locate(ids[0]);
    EXPECT_EQ(int(list.CurrentId()), 0);
    EXPECT_EQ(list.CurrentRow(), -1);
}
