// The nine report data sets over a process in memory and a filled result store.

#include "report_fixture.h"

#include "evaluation/individual_characteristic.h"
#include "evaluation/result_keys.h"
#include "metrology/number_format.h"
#include "reports/report_data_sets.h"

namespace {

using Id = TReportDataSetId;

// Gathers one column of the rows that Walk returns. Walk puts one value per requested field in
// each row, in field order, so `column` indexes the field list given to Walk and must be below its
// length.
QVariantList Column(const std::vector<QVariantList>& rows, int column)
{
    QVariantList values;
    for (const QVariantList& row : rows)
        values << row[column];
    return values;
}

// Fixture that keeps the prepared protocol report alive in Protocol, so the data sets returned by
// Prepare can be used and its result maps inspected. Each Prepare destroys the previous report,
// and data sets taken from an earlier call are not used after the next one.
class DataSets : public ReportTest
{
protected:
    // Prepares the report of `process` with an empty template, which fills the results.
    TReportDataSets& Prepare(TCalibrator& process)
    {
        // Assigning the new report releases the one made by the previous Prepare, so only the
        // latest process's results remain reachable.
        Protocol = std::make_unique<TProtocolReport>(process);
        // An empty template name still runs the preparation that fills the result store. EXPECT
        // lets the test go on and report later failures as well.
        EXPECT_TRUE(Protocol->PrepareReport(QString()).Prepared);
        return Protocol->DataSets();
    }
    // The channel-level result map of channel `c`. Tests read its size to see whether GetValue
    // added keys to it.
    TResultMap& ChannelMap(int c) { return Protocol->Results()[size_t(c)].Channel; }
    // The result map of point `p` of channel `c`, with the per-point values such as "ТП
    // deltaTдопТ".
    TResultMap& PointMap(int c, int p) { return Protocol->Results()[size_t(c)].Points[size_t(p)]; }

    std::unique_ptr<TProtocolReport> Protocol;
};

// Checks each registered data set against its expected name and field count, in registration
// order.
TEST_F(DataSets, NamesAndFieldListsComeFromTheStringTable)
{
    const QStringList names = {"Каналы", "Измерения", "Отсчеты", "Параметры ЭТС", "Параметры ЭТП",
                               "Градуировка ЭТП", "Точки поверки", "ИзмеренияПО", "Измерения2"};
    // "Каналы" adds the deviation chart and "Измерения" the residuals to the string table's lists.
    const int channelExtras = 1 + int(CharacteristicChannelFields().size());
    // The per-point characteristic fields are added to "Измерения" without an extra chart.
    // "Каналы" gets one more than its characteristic list for the deviation chart. For example,
    // three channel characteristic fields would make "Каналы" expect 65 + 1 + 3 = 69.
    const int pointExtras = int(CharacteristicPointFields().size());
    const std::vector<int> fieldCounts = {65 + channelExtras, 90 + pointExtras, 4, 7, 4, 4, 12, 36, 57};
    auto process = UnifiedProcess();
    TProtocolReport protocol(*process);
    const std::vector<TReportDataSet*>& registered = protocol.Report().DataSets();
    // ASSERT stops the test here, so the loop below never indexes past a shorter list.
    ASSERT_EQ(registered.size(), 9u);
    for (int i = 0; i < kReportDataSetCount; ++i) {
        EXPECT_EQ(registered[size_t(i)]->Name(), names[i]);
        EXPECT_EQ(registered[size_t(i)]->Fields().size(), fieldCounts[size_t(i)]) << names[i].toStdString();
    }
    // DeclaredFields is static and lists the string table's fields for a set without a process.
    // These are the same seven fields read from the reference thermometer set later on.
    EXPECT_EQ(TReportDataSets::DeclaredFields(Id::RefThermometer),
              QStringList({"ID", "Номер", "Rттв", "a", "b", "c", "M"}));
}

// Each kind of TResultValue must come out of ReportValue as a QVariant of one matching meta type.
// An empty value gives an invalid QVariant. NumberText(1.23456, 3, "Ом") rounds to three decimals
// with a decimal comma and appends the unit, giving "1,235 Ом".
TEST_F(DataSets, ResultValuesKeepTheirKind)
{
    // A day count made from 14 Feb 2025 10:15 has to come back as the same QDateTime through
    // TResultValue::DateTime.
    const TDateTime day = ToDayCount(QDateTime(QDate(2025, 2, 14), QTime(10, 15)));
    struct Case {
        TResultValue Value;
        QMetaType::Type Type;
        QVariant Expected;
    };
    const Case cases[] = {
        {TResultValue(), QMetaType::UnknownType, QVariant()},
        {TResultValue(int32_t(7)), QMetaType::Int, QVariant(7)},
        {TResultValue(1.5f), QMetaType::Float, QVariant(1.5f)},
        {TResultValue(2.25), QMetaType::Double, QVariant(2.25)},
        {TResultValue::DateTime(day), QMetaType::QDateTime, QVariant(QDateTime(QDate(2025, 2, 14), QTime(10, 15)))},
        {TResultValue(true), QMetaType::Bool, QVariant(true)},
        {TResultValue(uint8_t(3)), QMetaType::UChar, QVariant::fromValue(uchar(3))},
        {TResultValue(QStringLiteral("Годен")), QMetaType::QString, QVariant(QStringLiteral("Годен"))},
        {TResultValue::NumberText(1.23456, 3, QStringLiteral("Ом")), QMetaType::QString,
         QVariant(QStringLiteral("1,235 Ом"))},
    };
    for (const Case& c : cases) {
        const QVariant v = ReportValue(c.Value);
        // The type is checked apart from equality, so a float that compares equal to the expected
        // double would still fail.
        EXPECT_EQ(v.typeId(), int(c.Type));
        EXPECT_EQ(v, c.Expected);
    }
}

// Channel 0 is included only when the process is opened from the archive, the device type is 1 and
// the signal belongs to the process kind. Reference signals, NoProcessKind and MultiFunction are
// left out.
TEST_F(DataSets, IncludedChannelsFollowTheArchiveMarkDeviceAndKind)
{
    struct Case {
        uint8_t ArchiveOpened, DeviceType, Kind, Signal;
        bool Included;
    };
    const Case cases[] = {
        {1, 1, Codes::UnifiedInput, Codes::Sig1Current, true},
        {1, 1, Codes::UnifiedInput, Codes::Sig1Voltage, true},
        {1, 1, Codes::UnifiedInput, Codes::Sig1Resistance, true},
        {1, 1, Codes::UnifiedInput, Codes::Sig1Rtd, false},
        {1, 1, Codes::Thermocouple, Codes::Sig1Tc, true},
        {1, 1, Codes::Thermocouple, Codes::Sig1RefTc, false},
        {1, 1, Codes::Rtd1994, Codes::Sig1Rtd, true},
        {1, 1, Codes::Rtd2009, Codes::Sig1Rtd, true},
        {1, 1, Codes::Rtd2009, Codes::Sig1RefRtd, false},
        {1, 1, Codes::NoProcessKind, Codes::Sig1Current, false},
        {1, 1, Codes::MultiFunction, Codes::Sig1Current, false},
        {0, 1, Codes::UnifiedInput, Codes::Sig1Current, false},   // not opened from the archive
        {1, 3, Codes::UnifiedInput, Codes::Sig1Current, false},   // another device type
    };
    for (const Case& c : cases) {
        // Process rather than Opened, so the archive mark and device type come from each case.
        auto process = Process(Codes::Verification, c.Kind, Codes::EtalonVirtual);
        process->ArchiveOpened = c.ArchiveOpened;
        process->DeviceType = c.DeviceType;
        AddChannel(*process, c.Signal, {});
        // A fresh, unfilled store. Channel 0 is still included in the passing cases, so inclusion
        // here depends on the process alone.
        auto store = std::make_unique<TChannelDataStore>();
        TReportDataSets sets(*process, *store);
        EXPECT_EQ(sets.IsChannelIncluded(0), c.Included) << int(c.Kind) << " " << int(c.Signal);
        // Only one channel exists, so index 1 and the negative index are out of range and never
        // included.
        EXPECT_FALSE(sets.IsChannelIncluded(1));
        EXPECT_FALSE(sets.IsChannelIncluded(-1));
    }
    // The store holds 128 channels: the 129th has no results and is left out.
    auto process = Opened(Codes::Verification, Codes::UnifiedInput, Codes::EtalonVirtual);
    // The `<=` adds kMaxResultChannels + 1 channels, one more than the store holds (129 against
    // 128 by the comment above).
    for (int i = 0; i <= kMaxResultChannels; ++i)
        AddChannel(*process, Codes::Sig1Current, {});
    auto store = std::make_unique<TChannelDataStore>();
    TReportDataSets sets(*process, *store);
    EXPECT_TRUE(sets.IsChannelIncluded(kMaxResultChannels - 1));
    EXPECT_FALSE(sets.IsChannelIncluded(kMaxResultChannels));
}

// Channels 0 and 2 carry thermocouple signals of this kind. Channels 1 and 3 carry current, which
// this kind leaves out, so the walk sees two of four.
TEST_F(DataSets, ChannelsWalkOverTheIncludedOnesBothWays)
{
    auto process = Opened(Codes::Verification, Codes::Thermocouple, Codes::EtalonVirtual);
    AddPoint(*process, 100.0f, 100.0f);
    for (uint8_t signal : {Codes::Sig1Tc, Codes::Sig1Current, Codes::Sig1Tc, Codes::Sig1Current})
        AddChannel(*process, signal, {{0.004096f}});
    TReportDataSets& sets = Prepare(*process);
    TReportDataSet& channels = sets.Set(Id::Channels);
    // "ID" is the zero-based channel index and "Номер канала" the one-based number, so channels 0
    // and 2 give 1 and 3.
    const auto rows = Walk(channels, {"ID", "Номер канала"});
    EXPECT_EQ(Column(rows, 0), QVariantList({0, 2}));
    EXPECT_EQ(Column(rows, 1), QVariantList({1, 3}));
    EXPECT_TRUE(channels.Eof());
    // The cursor ends at the channel count, 4, not 3. Next scans past the excluded channel 3
    // before reaching the end.
    EXPECT_EQ(sets.Cursors.Channel, 4);
    EXPECT_FALSE(channels.GetValue("ID").isValid());   // past the end nothing answers

    channels.First();
    channels.Next();
    EXPECT_EQ(channels.GetValue("ID"), QVariant(2));
    channels.Prior();
    // Prior also skips excluded channels: from channel 2 it passes over channel 1 and lands on 0.
    EXPECT_EQ(channels.GetValue("ID"), QVariant(0));    // channel 1 is skipped on the way back
    channels.Prior();
    // Prior at the first included channel leaves the cursor at 0 rather than moving before it.
    EXPECT_EQ(sets.Cursors.Channel, 0);                  // never below the first

    // Not opened from the archive: no rows in either channel list.
    process->ArchiveOpened = 0;
    // The sets read the archive mark while walking, so clearing it after preparation empties both
    // the channel list and the flat list.
    EXPECT_TRUE(Walk(channels, {"ID"}).empty());
    EXPECT_TRUE(Walk(sets.Set(Id::FlatMeasures), {"ID"}).empty());
}

// Asking the channel set for an undeclared name adds an empty entry under that name to the current
// channel's result map. The flat list answers the same kind of request with nothing and adds no
// key to either map.
TEST_F(DataSets, UndeclaredNamesAreAddedByChannelsButNotByTheFlatList)
{
    auto process = UnifiedProcess();
    TReportDataSets& sets = Prepare(*process);
    const QString unknown = QStringLiteral("Нет такого поля");
    sets.Set(Id::Channels).First();
    // First positions the channel cursor on channel 0 before its key count is taken.
    const int keys = ChannelMap(0).Size();
    EXPECT_FALSE(sets.Set(Id::Channels).GetValue(unknown).isValid());
    EXPECT_EQ(ChannelMap(0).Size(), keys + 1);
    ASSERT_NE(ChannelMap(0).Find(unknown), nullptr);
    EXPECT_TRUE(ChannelMap(0).Find(unknown)->IsEmpty());

    TReportDataSet& flat = sets.Set(Id::FlatMeasures);
    flat.First();
    // Key counts are taken after flat.First, so any change would come from the GetValue call
    // alone.
    const int channelKeys = ChannelMap(0).Size();
    const int pointKeys = PointMap(0, 0).Size();
    EXPECT_FALSE(flat.GetValue(QStringLiteral("Ещё одно поле")).isValid());
    EXPECT_EQ(ChannelMap(0).Size(), channelKeys);
    EXPECT_EQ(PointMap(0, 0).Size(), pointKeys);
}

// Row counts by process type. In a verification, increasing set values form one upward run, so the
// measures, points and up-down sets each get one row per point. A series always has one row, even
// with no points.
TEST_F(DataSets, RowCountsOfTheCountedSets)
{
    struct Case {
        uint8_t ProcessType;
        int Points;
        int Measures, VerificationPoints, UpDown;
    };
    const Case cases[] = {
        // set values 0, 1, 2, ...: one run, a row per point
        {Codes::Verification, 7, 7, 7, 7},
        {Codes::Verification, 6, 6, 6, 6},
        {Codes::Verification, 0, 0, 0, 0},
        {Codes::Series, 7, 1, 1, 1},
        {Codes::Series, 0, 1, 1, 1},
    };
    for (const Case& c : cases) {
        auto process = Opened(c.ProcessType, Codes::UnifiedInput, Codes::EtalonVirtual);
        // Nine samples with no channel readings, to show the samples set takes its count from
        // SampleCount.
        process->General.SampleCount = 9;
        for (int p = 0; p < c.Points; ++p)
            AddPoint(*process, float(p));
        TReportDataSets& sets = Prepare(*process);
        EXPECT_EQ(sets.Set(Id::Measures).RowCount(), c.Measures);
        EXPECT_EQ(sets.Set(Id::VerificationPoints).RowCount(), c.VerificationPoints);
        EXPECT_EQ(sets.Set(Id::UpDownMeasures).RowCount(), c.UpDown);
        EXPECT_EQ(sets.Set(Id::Samples).RowCount(), 9);
        // Both reference instrument sets report one row even though this process has no reference
        // instrument.
        EXPECT_EQ(sets.Set(Id::RefThermometer).RowCount(), 1);
        EXPECT_EQ(sets.Set(Id::RefThermocouple).RowCount(), 1);
        // the self-walking sets have no count
        EXPECT_FALSE(sets.Set(Id::Channels).IsCounted());
        EXPECT_FALSE(sets.Set(Id::RefTcCalibration).IsCounted());
        EXPECT_FALSE(sets.Set(Id::FlatMeasures).IsCounted());
    }
}

// The cursor is placed on channel index 1, the failing ТП-8, before walking its two measurements.
// "Тхс" and "Tхс" differ only in a Cyrillic or Latin first letter, and both answer with the cold
// junction.
TEST_F(DataSets, MeasuresFollowTheChannelCursor)
{
    auto process = ThermocoupleProcess();
    TMIRTMeasure& first = process->Channels[1].Measures[0];
    first.ColdJunction = 21.5f;
    first.MaxDeviation = 0.25f;
    // A set flag marks the second measurement's cold junction as not valid, so both cold-junction
    // fields of row 1 come out invalid.
    process->Channels[1].Measures[1].ColdJunctionFlag = 1;     // no valid cold junction
    TReportDataSets& sets = Prepare(*process);
    TReportDataSet& channels = sets.Set(Id::Channels);
    TReportDataSet& measures = sets.Set(Id::Measures);
    channels.First();
    channels.Next();
    const QStringList fields = {"ID", "Канал", "Тхс", "Tхс", "Макс отклонение от НСХ", "ТП deltaTдопТ"};
    const auto rows = Walk(measures, fields);
    ASSERT_EQ(rows.size(), 2u);
    // "Канал" is the zero-based channel index 1. The tolerance field of the measure row must equal
    // the text stored in the point's result map.
    EXPECT_EQ(rows[0], QVariantList({0, 1, 21.5f, 21.5f, 0.25f, PointMap(1, 0).Value("ТП deltaTдопТ").ToText()}));
    EXPECT_EQ(rows[1][0], QVariant(1));
    EXPECT_FALSE(rows[1][2].isValid());
    EXPECT_FALSE(rows[1][3].isValid());

    // Row N still answers (the single row of a series without points); past it nothing.
    measures.SetRowCount(4);
    const auto extended = Walk(measures, {"ID", "Макс отклонение от НСХ"});
    EXPECT_EQ(extended[2], QVariantList({2, QVariant()}));      // no measurement record there
    EXPECT_EQ(extended[3], QVariantList({QVariant(), QVariant()}));
}

// SampleCount is 4, point 0 has three readings and point 1 has two, so the samples set always
// walks four rows. Readings that are missing or marked empty give invalid values.
TEST_F(DataSets, SamplesOfTheCurrentPoint)
{
    auto process = Opened(Codes::Verification, Codes::UnifiedInput, Codes::EtalonVirtual);
    process->General.SampleCount = 4;
    AddPoint(*process, 0.0f);
    AddPoint(*process, 100.0f);
    TMeasureChannel& ch = AddTransmitter(*process, {{4.0f, 4.5f, 5.0f}, {19.5f, 20.0f}}, "С-1");
    // The second reading of point 0 is flagged empty and must stay empty rather than show 4.5.
    ch.Measures[0].Samples[1].Empty = 1;
    TReportDataSets& sets = Prepare(*process);
    // The channel cursor and then the measure cursor pick which readings the samples set walks, so
    // both are positioned before each walk.
    sets.Set(Id::Channels).First();
    TReportDataSet& measures = sets.Set(Id::Measures);
    const QStringList fields = {"ID", "Канал", "Измерение", "Значение"};

    measures.First();
    const auto point0 = Walk(sets.Set(Id::Samples), fields);
    ASSERT_EQ(point0.size(), 4u);
    EXPECT_EQ(point0[0], QVariantList({0, 0, 0, 4.0f}));
    EXPECT_EQ(point0[1], QVariantList({1, 0, 0, QVariant()}));    // an empty reading stays empty
    EXPECT_EQ(point0[2], QVariantList({2, 0, 0, 5.0f}));
    EXPECT_EQ(point0[3], QVariantList({QVariant(), QVariant(), QVariant(), QVariant()}));   // no fourth reading

    // Moving the measure cursor to point 1 switches the samples to that point's readings without
    // repositioning the channel.
    measures.Next();
    const auto point1 = Walk(sets.Set(Id::Samples), fields);
    EXPECT_EQ(point1[1], QVariantList({1, 0, 1, 20.0f}));
    EXPECT_FALSE(point1[2][0].isValid());
}

TEST_F(DataSets, ReferenceInstrumentsAndCalibrationPairs)
{
    auto process = ThermocoupleProcess();
    // The thermocouple process has no reference instrument, so one is created here and filled
    // below.
    process->Etalons.resize(1);
    TEtalon& etalon = process->Etalons[0];
    etalon.Thermistor.Name = QStringLiteral("ЭТС-7");
    etalon.Thermistor.Coeffs = {25.5, -1e-4, 2e-5, 3e-6, 0.5, 0.01, 0.02};
    etalon.Thermocouple.Type = 1;
    etalon.Thermocouple.Serial = QStringLiteral("ЭТП-12");
    for (int k = 0; k < kRefTcMaxPoints; ++k)
        etalon.Thermocouple.Table[size_t(k)] = {float(k) + 0.5f, float(k * 100)};
    etalon.Thermocouple.PointCount = 3;
    TReportDataSets& sets = Prepare(*process);

    const auto etr = Walk(sets.Set(Id::RefThermometer), {"ID", "Номер", "Rттв", "a", "b", "c", "M"});
    ASSERT_EQ(etr.size(), 1u);
    // The first four coefficients come out as "Rттв", "a", "b", "c" and the fifth as "M". The last
    // two are not among these fields.
    EXPECT_EQ(etr[0], QVariantList({0, "ЭТС-7", 25.5, -1e-4, 2e-5, 3e-6, 0.5}));
    const auto etc = Walk(sets.Set(Id::RefThermocouple), {"ID", "Номер", "Тип", "Количество точек"});
    ASSERT_EQ(etc.size(), 1u);
    // Thermocouple type 1 is printed as its text name, and the point count keeps its uchar kind.
    EXPECT_EQ(etc[0], QVariantList({0, "ЭТП-12", "S (ТПП10)", QVariant::fromValue(uchar(3))}));

    TReportDataSet& calibration = sets.Set(Id::RefTcCalibration);
    // The calibration pairs belong to the current reference thermocouple, so its cursor is set
    // before walking them.
    sets.Set(Id::RefThermocouple).First();
    const auto pairs = Walk(calibration, {"ID", "ЭТП", "E", "T"});
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[2], QVariantList({2, 0, 2.5f, 200.0f}));
    // A certificate never serves more than ten pairs, whatever its point count says.
    process->Etalons[0].Thermocouple.PointCount = 12;
    // A point count of 12 is capped at kRefTcMaxPoints pairs.
    EXPECT_EQ(Walk(calibration, {"E"}).size(), size_t(kRefTcMaxPoints));
    // Without reference instruments nothing answers and nothing breaks.
    process->Etalons.clear();
    EXPECT_TRUE(Walk(calibration, {"E"}).empty());
    // With no reference instrument the thermometer set still has its row, but "Номер" answers with
    // an invalid value.
    EXPECT_EQ(Walk(sets.Set(Id::RefThermometer), {"Номер"})[0][0], QVariant());
}

// A measuring reference shows the one-based channel number: common channel 2 becomes "№3", and a
// per-point channel 1 becomes "№2". Generation and virtual references have no channel number and
// no deviation or travel values, and an unknown per-point type 7 leaves channel and text empty.
// Only measuring references format the limits, as 0.3 to "0,3 °C" and 2.0 to "2,0 °C/мин".
TEST_F(DataSets, VerificationPointsByReferenceMode)
{
    struct Case {
        uint8_t CommonEtalon;
        uint8_t EtalonType;
        QVariant Channel;
        const char* Text;
        bool Deviation;
    };
    const Case cases[] = {
        {Codes::EtalonMeasuring, 0, 3, "Канал измерения №3", true},
        {Codes::EtalonGeneration, 0, 0, "Канал генерации", false},
        {Codes::EtalonVirtual, 0, 0, "Виртуальный", false},
        {Codes::EtalonPerPoint, 0, 2, "Канал измерения №2", true},
        {Codes::EtalonPerPoint, 1, 0, "Канал генерации", false},
        {Codes::EtalonPerPoint, 2, 0, "Виртуальный", false},
        {Codes::EtalonPerPoint, 7, QVariant(), "", false},
    };
    const QStringList fields = {"ID", "Эталонный канал", "Эталонный канал Т", "Отклонение", "Отклонение Т",
                                "Отклонение ТЕ", "Ход", "Ход ТЕ"};
    for (const Case& c : cases) {
        auto process = Opened(Codes::Verification, Codes::Rtd1994, c.CommonEtalon);
        // Used only when the common reference is a measuring channel. Per-point modes take
        // p.EtalonChannel instead.
        process->CommonEtalonChannel = 2;
        TTemperPointSettings& p = AddPoint(*process, 50.0f);
        p.EtalonType = c.EtalonType;
        p.EtalonChannel = 1;
        p.MaxTargetError = 0.3f;
        p.MaxTravel = 2.0f;
        AddChannel(*process, Codes::Sig1Rtd, {{100.0f}});
        TReportDataSets& sets = Prepare(*process);
        const auto rows = Walk(sets.Set(Id::VerificationPoints), fields);
        ASSERT_EQ(rows.size(), 1u);
        const QVariantList expected =
            c.Deviation ? QVariantList({0, c.Channel, c.Text, 0.3f, "0,3", "0,3 °C", 2.0f, "2,0 °C/мин"})
                        : QVariantList({0, c.Channel, c.Text, {}, {}, {}, {}, {}});
        EXPECT_EQ(rows[0], expected) << int(c.CommonEtalon) << " " << int(c.EtalonType);
    }
}

// The target texts take their format from the first channel. Temperature signals, or measure type
// 0, give three decimals with "°C". A thermocouple keeps "°C" even with measure type 1. A current
// of measure type 1 uses the channel precision with no unit, and precision 6 shows "50,0000".
// Tolerance mode 1 gives three decimals with "%".
TEST_F(DataSets, VerificationPointTextsFollowTheFirstChannel)
{
    struct Case {
        uint8_t Signal, MeasureType, Precision, ToleranceMode;
        const char* Text;
        const char* TextUnit;
    };
    const Case cases[] = {
        {Codes::Sig1Rtd, 0, 1, 0, "50,000", "50,000 °C"},
        {Codes::Sig1Tc, 1, 1, 0, "50,000", "50,000 °C"},
        {Codes::Sig1Current, 0, 2, 0, "50,000", "50,000 °C"},
        {Codes::Sig1Current, 1, 2, 0, "50,00", "50,00"},          // another quantity: its precision, no unit
        {Codes::Sig1Current, 1, 6, 0, "50,0000", "50,0000"},      // six decimals show four to six
        {Codes::Sig1Current, 1, 2, 1, "50,000", "50,000 %"},
        {Codes::Sig1Rtd, 0, 1, 1, "50,000", "50,000 %"},
    };
    for (const Case& c : cases) {
        auto process = Opened(Codes::Verification, Codes::UnifiedInput, Codes::EtalonVirtual);
        process->ToleranceMode = c.ToleranceMode;
        AddPoint(*process, 50.0f);
        TMeasureChannel& ch = AddChannel(*process, c.Signal, {});
        ch.MeasureType = c.MeasureType;
        ch.Precision = c.Precision;
        // A second channel of another signal is added so any influence from it would show.
        AddChannel(*process, Codes::Sig1Voltage, {});   // only the first channel counts
        TReportDataSets& sets = Prepare(*process);
        const auto rows = Walk(sets.Set(Id::VerificationPoints), {"Целевое значение", "Целевое значение Т",
                                                                   "Целевое значение ТЕ"});
        EXPECT_EQ(rows[0], QVariantList({50.0f, c.Text, c.TextUnit})) << int(c.Signal) << " " << int(c.Precision);
    }
    // Without a channel the texts have nothing to follow and stay empty.
    auto process = Opened(Codes::Verification, Codes::UnifiedInput, Codes::EtalonVirtual);
    AddPoint(*process, 50.0f);
    TReportDataSets& sets = Prepare(*process);
    // With no channel, the plain target value remains but its unit text is invalid.
    EXPECT_EQ(Walk(sets.Set(Id::VerificationPoints), {"Целевое значение", "Целевое значение ТЕ"})[0],
              QVariantList({50.0f, QVariant()}));
}

// Points are paired by mirror position, k with n-1-k. Row 0 pairs 4.0 mA (0,000) with 4.16 mA,
// which reads (4.16-4)/16·100 = 1,000 °C, a variation of 1,00 % of the 0-100 range. Row 1 pairs
// 12.0 with 12.08 mA, 50,000 against 50,500, a variation of 0,50 %. Five points give three rows,
// and the middle point stands alone.
TEST_F(DataSets, UpAndDownRunsArePairedByMirrorPosition)
{
    auto process = Opened(Codes::Verification, Codes::UnifiedInput, Codes::EtalonVirtual);
    for (float t : {0.0f, 50.0f, 100.0f, 50.0f, 0.0f})
        AddPoint(*process, t);
    AddTransmitter(*process, {{4.0f}, {12.0f}, {20.0f}, {12.08f}, {4.16f}}, "М-1");
    TReportDataSets& sets = Prepare(*process);
    sets.Set(Id::Channels).First();
    const QStringList fields = {"ID", "Канал", "Целевое значение Т", "СигналТ ПХ", "СигналТ ОХ", "ВариацияТ", "ВариацияТЕ"};
    const auto rows = Walk(sets.Set(Id::UpDownMeasures), fields);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], QVariantList({0, 0, "0,000", "0,000", "1,000", "1,00", "1,00 %"}));
    EXPECT_EQ(rows[1], QVariantList({1, 0, "50,000", "50,000", "50,500", "0,50", "0,50 %"}));
    // the middle of an odd run has no downward values; its variation is its own
    EXPECT_EQ(rows[2], QVariantList({2, 0, "100,000", "100,000", QVariant(), "0,00", "0,00 %"}));

    // Five points going up are one run: a row each, no downward values, no variation.
    auto upward = Opened(Codes::Verification, Codes::UnifiedInput, Codes::EtalonVirtual);
    // These set values only increase, so there is no downward run and no pairing.
    for (float t : {0.0f, 25.0f, 50.0f, 75.0f, 100.0f})
        AddPoint(*upward, t);
    AddTransmitter(*upward, {{4.0f}, {8.0f}, {12.0f}, {16.0f}, {20.0f}}, "М-2");
    TReportDataSets& one = Prepare(*upward);
    one.Set(Id::Channels).First();
    const auto run = Walk(one.Set(Id::UpDownMeasures), fields);
    ASSERT_EQ(run.size(), 5u);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(run[size_t(k)], QVariantList({k, 0, FormatPlain(3, 25.0 * k), FormatPlain(3, 25.0 * k), QVariant(),
                                                QVariant(), QVariant()}))
            << k;
}

TEST_F(DataSets, FlatMeasuresWalkChannelMajorOverIncludedChannels)
{
    auto process = Opened(Codes::Verification, Codes::UnifiedInput, Codes::EtalonVirtual);
    AddPoint(*process, 0.0f);
    AddPoint(*process, 100.0f);
    AddTransmitter(*process, {{4.0f}, {20.0f}}, "А");
    AddChannel(*process, Codes::Sig1Tc, {{0.0f}, {0.0f}});      // not of this kind
    AddTransmitter(*process, {{4.8f}, {19.2f}}, "В");
    TReportDataSets& sets = Prepare(*process);
    TReportDataSet& flat = sets.Set(Id::FlatMeasures);
    const auto rows = Walk(flat, {"ID", "Канал", "Точка", "Номер канала", "Номер датчика", "ОшибкаТ"});
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], QVariantList({0, 1, 1, 1, "А", "0,00"}));
    EXPECT_EQ(rows[1], QVariantList({1, 1, 2, 1, "А", "0,00"}));
    // the error is measured minus expected
    EXPECT_EQ(rows[2], QVariantList({2, 3, 1, 3, "В", "5,00"}));
    EXPECT_EQ(rows[3], QVariantList({3, 3, 2, 3, "В", "-5,00"}));

    // Back from the first point of a channel to the previous included channel.
    flat.First();
    flat.Next();
    flat.Next();
    EXPECT_EQ(flat.GetValue("Канал"), QVariant(3));
    // Prior from the first point of channel 3 returns to channel 1 at its point 1, not at its last
    // point 2.
    flat.Prior();
    EXPECT_EQ(flat.GetValue("Канал"), QVariant(1));
    EXPECT_EQ(flat.GetValue("Точка"), QVariant(1));

    // A process without points has no pairs at all: the walk ends at once.
    process->Points.clear();
    // With no points there are no channel-point pairs, so the walk ends at once even though
    // channels remain included.
    EXPECT_TRUE(Walk(flat, {"ID"}).empty());
}

} // namespace
