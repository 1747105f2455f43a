// Channels, their parameters and measurements, and the verification points.

#include "db/browse_query.h"
#include "db/channel_store.h"
#include "db/process_store.h"
#include "support/sample_process.h"
#include "support/test_database.h"

// Tests storing channels, their measurements and parameters, and verification points through
// TChannelStore, against a party that the fixture inserts before each test. Each test writes
// through the store and then checks the result in two ways: by reading it back through the store's
// load, find and list calls, and by counting table rows with CountRows or querying
// Chan_Param_Table directly. Several tests pass stage 6 explicitly, which matches the stage the
// fixture sets, so the rows they look up belong to the fixture's party.
class ChannelStoreTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first so that Db() is open before the party is inserted.
        DatabaseTest::SetUp();
        Process.DeviceType = 1;
        Process.General.Stage = 6;
        // Inserting the party fills Process.PartyId, which every store call below uses to scope
        // channels and points.
        ASSERT_TRUE(TProcessStore(Db()).InsertPartyWithSettings(Process));
    }
    TCalibrator Process;
};

TEST_F(ChannelStoreTest, MeasurementsAreStoredAsReadingsColdJunctionAndMaxDeviation)
{
    TMeasureChannel channel = SampleChannel(1, 3, 5, 0.5f);
    ASSERT_TRUE(TChannelStore(Db()).InsertChannel(channel, Process));
    // Each stored position takes one row per reading plus one for the cold junction and one for
    // the max deviation: 3 positions × (5 readings + 2) gives 21.
    EXPECT_EQ(TChannelStore(Db()).MeasureRowCount(channel.ChanId), 21);
    EXPECT_EQ(TChannelStore(Db()).StoredPointPositions(channel.ChanId), 3);

    TMeasureChannel loaded;
    ASSERT_TRUE(TChannelStore(Db()).LoadChannel(loaded, Process, channel.ChanId));
    ASSERT_EQ(loaded.Measures.size(), 3u);
    for (size_t p = 0; p < 3; ++p) {
        ASSERT_EQ(loaded.Measures[p].Samples.size(), 5u);
        EXPECT_FLOAT_EQ(loaded.Measures[p].Samples[4].Value, channel.Measures[p].Samples[4].Value);
        EXPECT_EQ(loaded.Measures[p].Samples[4].Empty, 0);
        // For position 2 this expects a cold junction of 22.25 and a max deviation of 0.1875.
        EXPECT_FLOAT_EQ(loaded.Measures[p].ColdJunction, 20.25f + float(p));
        EXPECT_FLOAT_EQ(loaded.Measures[p].MaxDeviation, 0.0625f * float(p + 1));
        EXPECT_EQ(loaded.Measures[p].ColdJunctionFlag, 0);
    }

    // Saving again replaces every stored position, also those beyond the new list.
    channel.Measures.resize(2);
    channel.Measures[1].Samples.resize(2);
    ASSERT_TRUE(TChannelStore(Db()).SaveMeasures(channel));
    // Position 0 keeps 5 readings + 2 = 7 rows and position 1 keeps 2 + 2 = 4 rows; the rows of
    // old position 2 must be gone.
    EXPECT_EQ(TChannelStore(Db()).MeasureRowCount(channel.ChanId), 7 + 4);
    ASSERT_TRUE(TChannelStore(Db()).LoadMeasures(loaded));
    ASSERT_EQ(loaded.Measures.size(), 2u);
    EXPECT_EQ(loaded.Measures[1].Samples.size(), 2u);
}

TEST_F(ChannelStoreTest, AGapInStoredPositionsStillLoadsOneRecordPerPosition)
{
    TMeasureChannel channel = SampleChannel(1, 0, 0, 0.0f);
    ASSERT_TRUE(TChannelStore(Db()).InsertChannel(channel, Process));
    TMIRTMeasure measure;
    measure.Samples = {{1.5f, 0}};
    // Only position 2 is stored, so positions 0 and 1 have no rows at all.
    ASSERT_TRUE(TChannelStore(Db()).InsertMeasure(measure, channel.ChanId, 2));
    ASSERT_TRUE(TChannelStore(Db()).LoadMeasures(channel));
    // Loading builds records for positions 0 to 2, and the missing positions come back with empty
    // sample lists.
    ASSERT_EQ(channel.Measures.size(), 3u);
    EXPECT_TRUE(channel.Measures[0].Samples.empty());
    EXPECT_FLOAT_EQ(channel.Measures[2].Samples.at(0).Value, 1.5f);
    ASSERT_TRUE(TChannelStore(Db()).RemoveChannelsOfParty(Process.PartyId));
    // Removing the party's channels also removes their measurement rows.
    EXPECT_EQ(TChannelStore(Db()).MeasureRowCount(channel.ChanId), 0);
}

TEST_F(ChannelStoreTest, OnlyAFamilyWithListsStoresTheChannelCodes)
{
    const struct {
        uint8_t DeviceType;
        double Signal, TcType, Nominal;
    } cases[] = {{1, 4, 5, 6}, {3, 4, 5, 6}, {2, 0, 0, 0}};
    for (const auto& c : cases) {
        // A failure message then names the device type of the case that failed.
        SCOPED_TRACE(int(c.DeviceType));
        Process.DeviceType = c.DeviceType;
        TMeasureChannel channel = SampleChannel(int(c.DeviceType), 0, 0, 0.0f);
        ASSERT_TRUE(TChannelStore(Db()).InsertChannel(channel, Process));
        std::vector<double> params;
        Db().Select(QStringLiteral("SELECT Param_Value FROM Chan_Param_Table WHERE Chan_ID=:C ORDER BY Param_Number"),
                    {{QStringLiteral("C"), channel.ChanId}}, [&](const QSqlQuery& q) { params.push_back(q.value(0).toDouble()); });
        // Each channel always gets 24 parameter rows, whatever its device type.
        ASSERT_EQ(params.size(), 24u);
        EXPECT_EQ(params[0], c.Signal);
        EXPECT_EQ(params[11], c.TcType);
        EXPECT_EQ(params[18], c.Nominal);
        EXPECT_EQ(params[1], 1.0);    // SkipCount
        EXPECT_EQ(params[23], 1.0);   // ResistRange

        // Loading leaves the codes untouched for a device type without lists.
        TMeasureChannel loaded;
        // Presetting 33 shows whether loading wrote the code: for device type 2 it must still be
        // 33 afterwards.
        loaded.SignalCode = 33;
        ASSERT_TRUE(TChannelStore(Db()).LoadChannel(loaded, Process, channel.ChanId));
        EXPECT_EQ(loaded.SignalType(c.DeviceType), uint8_t(c.Signal));
        if (c.DeviceType == 2) {
            EXPECT_EQ(loaded.SignalCode, 33);
        }
    }
}

TEST_F(ChannelStoreTest, AChannelRowThatCannotBeStoredTakesNothingWithIt)
{
    TMeasureChannel earlier = SampleChannel(1, 2, 3, 1.0f);
    ASSERT_TRUE(TChannelStore(Db()).InsertChannel(earlier, Process));
    // The counts are taken after the first channel is in, so any row left behind by the failed
    // insert below would raise them.
    const int params = CountRows(QStringLiteral("Chan_Param_Table"));
    const int measures = CountRows(QStringLiteral("Measure_Table"));

    TMeasureChannel tooLong = SampleChannel(2, 2, 3, 2.0f);
    tooLong.Serial = QString(11, QChar(0x0416));   // one character over the column
    tooLong.ChanId = 0;
    EXPECT_FALSE(TChannelStore(Db()).InsertChannel(tooLong, Process));
    // The failed insert leaves ChanId at 0 and adds no channel, parameter or measurement rows,
    // while the earlier channel still loads intact.
    EXPECT_EQ(tooLong.ChanId, 0);
    EXPECT_EQ(CountRows(QStringLiteral("Channel_Table")), 1);
    EXPECT_EQ(CountRows(QStringLiteral("Chan_Param_Table")), params);
    EXPECT_EQ(CountRows(QStringLiteral("Measure_Table")), measures);
    TMeasureChannel reloaded;
    ASSERT_TRUE(TChannelStore(Db()).LoadChannel(reloaded, Process, earlier.ChanId));
    EXPECT_EQ(reloaded.Measures.size(), 2u);
    EXPECT_FLOAT_EQ(reloaded.Measures[0].Samples[0].Value, 1.0f);

    tooLong.Serial = QString(10, QChar(0x0416));
    ASSERT_TRUE(TChannelStore(Db()).InsertChannel(tooLong, Process));
    // The insert that succeeds after the failure gets an id above the earlier channel's id.
    EXPECT_GT(tooLong.ChanId, earlier.ChanId);
}

TEST_F(ChannelStoreTest, FindUpdateDeleteAndReinsertAChannelNumber)
{
    TMeasureChannel channel = SampleChannel(3, 1, 2, 0.0f);
    ASSERT_TRUE(TChannelStore(Db()).InsertChannel(channel, Process));
    TMeasureChannel probe = SampleChannel(3, 0, 0, 0.0f);
    // The probe carries only the channel number 3, and FindChannel fills in the id of the stored
    // row that has that number.
    ASSERT_TRUE(TChannelStore(Db()).FindChannel(probe, Process));
    EXPECT_EQ(probe.ChanId, channel.ChanId);

    channel.Serial = QStringLiteral("новый");
    channel.MaxError = 0.75;
    channel.Measures[0].Samples = {{9.5f, 0}};
    // The update rewrites the measurements as well: position 0 now holds one reading instead of
    // two.
    ASSERT_TRUE(TChannelStore(Db()).UpdateChannel(channel, Process));
    TMeasureChannel loaded;
    ASSERT_TRUE(TChannelStore(Db()).LoadChannel(loaded, Process, channel.ChanId));
    EXPECT_EQ(loaded.Serial, QStringLiteral("новый"));
    EXPECT_DOUBLE_EQ(loaded.MaxError, 0.75);
    EXPECT_EQ(loaded.Measures.at(0).Samples.size(), 1u);

    // Deleting marks the row; the same number saved again becomes a new row that lists show.
    TBrowseQuery channels, params;
    ASSERT_TRUE(TChannelStore(Db()).ListChannels(channels, Process.PartyId, 6));
    EXPECT_EQ(int(channels.CurrentId()), channel.ChanId);
    ASSERT_TRUE(TChannelStore(Db()).DeleteChannel(channel.ChanId));
    EXPECT_EQ(CountRows(QStringLiteral("Channel_Table"), QStringLiteral("Deleted=1")), 1);
    // Deleting sets Deleted=1 on the channel row and on all 24 of its parameter rows instead of
    // removing them.
    EXPECT_EQ(CountRows(QStringLiteral("Chan_Param_Table"), QStringLiteral("Deleted=1")), 24);
    TMeasureChannel again = SampleChannel(3, 1, 2, 5.0f);
    // A channel marked deleted is no longer found by its number, so inserting the same number
    // creates a new row.
    EXPECT_FALSE(TChannelStore(Db()).FindChannel(again, Process));
    ASSERT_TRUE(TChannelStore(Db()).InsertChannel(again, Process));
    // ChannelIds, ListChannels and ListChannelParams list only the new row, not the marked one.
    EXPECT_EQ(TChannelStore(Db()).ChannelIds(Process.PartyId, 6), std::vector<TRowId>{again.ChanId});
    ASSERT_TRUE(TChannelStore(Db()).ListChannels(channels, Process.PartyId, 6));
    EXPECT_EQ(channels.RowCount(), 1);
    EXPECT_EQ(int(channels.CurrentId()), again.ChanId);
    ASSERT_TRUE(TChannelStore(Db()).ListChannelParams(params, again.ChanId));
    EXPECT_EQ(params.RowCount(), 24);

    TMeasureChannel last = SampleChannel(9, 0, 0, 0.0f);
    // Channel number 9 was never stored for the party, yet the call returns the id of the last
    // stored channel.
    EXPECT_EQ(TChannelStore(Db()).LastChannelId(Process.PartyId, 6, last), again.ChanId);
    EXPECT_EQ(last.ChannelNumber, 9);   // live: not reset
    EXPECT_EQ(TChannelStore(Db()).LastChannelId(Process.PartyId + 100, 6, last), again.ChanId);   // falls back to the table
}

TEST_F(ChannelStoreTest, AStageWithoutChannelsOrPointsLeavesTheListsAsTheyWere)
{
    // One channel and one point are put in the lists beforehand, so that the loads below can show
    // they keep them when nothing is stored.
    Process.Channels = {SampleChannel(1, 0, 0, 0.0f)};
    Process.Points = {SamplePoint(Process, 1)};
    EXPECT_TRUE(TChannelStore(Db()).LoadChannels(Process));
    EXPECT_TRUE(TChannelStore(Db()).LoadPoints(Process));
    EXPECT_EQ(Process.Channels.size(), 1u);
    EXPECT_EQ(Process.Points.size(), 1u);
}

TEST_F(ChannelStoreTest, PointsAreFoundUpdatedCountedAndRemoved)
{
    for (int n = 1; n <= 3; ++n)
        ASSERT_TRUE(TChannelStore(Db()).InsertPoint(SamplePoint(Process, n)));
    EXPECT_EQ(TChannelStore(Db()).CountPoints(Process.PartyId, 6), 3);
    EXPECT_EQ(TChannelStore(Db()).LastPointNumber(Process), 3);

    TTemperPointSettings point = SamplePoint(Process, 2);
    // The id is cleared so that PointExists must fill it; the next check compares it with the id
    // FindPointId returns for point number 2.
    point.Id = 0;
    ASSERT_TRUE(TChannelStore(Db()).PointExists(point, Process));
    EXPECT_EQ(point.Id, TChannelStore(Db()).FindPointId(Process.PartyId, 6, 2));
    point.TargetValue = -40.0f;
    ASSERT_TRUE(TChannelStore(Db()).UpdatePoint(point, point.Id));
    TTemperPointSettings loaded;
    // Presetting 7.0 shows that LoadPoint leaves ReferenceValue as it was.
    loaded.ReferenceValue = 7.0f;
    ASSERT_TRUE(TChannelStore(Db()).LoadPoint(loaded, point.Id));
    EXPECT_FLOAT_EQ(loaded.TargetValue, -40.0f);
    EXPECT_FLOAT_EQ(loaded.ReferenceValue, 7.0f);   // not stored, not touched

    TBrowseQuery points;
    ASSERT_TRUE(TChannelStore(Db()).ListPoints(points, Process));
    EXPECT_EQ(points.RowCount(), 3);
    ASSERT_TRUE(TChannelStore(Db()).DeletePoint(Process.PartyId, 6, 2));
    // FindPointId returns 0 once the point is deleted.
    EXPECT_EQ(TChannelStore(Db()).FindPointId(Process.PartyId, 6, 2), 0);
    TTemperPointSettings gone = SamplePoint(Process, 2);
    EXPECT_FALSE(TChannelStore(Db()).PointExists(gone, Process));
    ASSERT_TRUE(TChannelStore(Db()).LoadPoints(Process));
    ASSERT_EQ(Process.Points.size(), 2u);
    // Points 1 and 3 remain in order, so the second entry is point number 3.
    EXPECT_EQ(Process.Points[1].PointNumber, 3);
    ASSERT_TRUE(TChannelStore(Db()).DeletePointsOfParty(Process.PartyId));
    EXPECT_EQ(TChannelStore(Db()).CountPoints(Process.PartyId, 6), 0);
    // With no points left, both the count and the last point number are 0.
    EXPECT_EQ(TChannelStore(Db()).LastPointNumber(Process), 0);
}
