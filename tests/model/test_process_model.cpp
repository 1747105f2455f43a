// The process object, its channels, points and measurements.
#include "link/communicator.h"
#include "link/diagnostic_log.h"
#include "model/calibrator.h"

#include <QDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// A process is a plain value. Making one (the process list makes one for a template
// choice), copying it or assigning it leaves the run alone: the diagnostic log collected
// so far keeps its lines and no thread starts, also while a link of the run exists. A copy
// owns its channels, points and reference instruments.
TEST(ProcessModel, MakingAProcessKeepsTheLogAndStartsNoThread)
{
    // Counts this process's threads from the entries of /proc/self/task, which ties the test to
    // Linux procfs. Comparing the count before and after shows whether making, copying, moving or
    // destroying a process started a thread.
    const auto threads = [] { return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); };
    TDiagnosticLog log;
    // A communicator exists for the whole test, so the thread and log checks also cover processes
    // made while a link of the run is alive.
    TRDLCommunicator link(log);
    // This line is written before any process exists. The final check expects it to be the log's
    // only line, so nothing in the block may append to the log or clear it.
    log.Append(QStringLiteral("собрано до удаления процесса"));
    const auto before = threads();
    {
        TCalibrator original;
        original.PartyId = 5;
        original.Channels.resize(2);
        original.Points.resize(3);
        original.Etalons.resize(1);
        // Five default-constructed processes plus a pushed copy of the original cover default and
        // copy construction inside a vector, which may also relocate its elements when push_back
        // grows it.
        std::vector<TCalibrator> made(5);
        made.push_back(original);
        TCalibrator assigned;
        assigned = original;
        TCalibrator moved(std::move(assigned));
        // The copy assignment, move construction and this move assignment all run before the
        // thread count is compared, so each special member of TCalibrator is covered.
        made[0] = std::move(moved);
        EXPECT_EQ(threads(), before);

        // Changing the copies must leave the original's two channels and three points in place,
        // since each copy holds its own containers. made[0] came from the original through an
        // assignment and two moves, and still has PartyId 5 and one reference entry.
        made[0].Channels.clear();
        made.back().Points.pop_back();
        EXPECT_EQ(original.Channels.size(), 2u);
        EXPECT_EQ(original.Points.size(), 3u);
        EXPECT_EQ(made[0].PartyId, 5);
        EXPECT_EQ(made[0].Etalons.size(), 1u);
    }
    // Once every process in the block is destroyed, the thread count is unchanged and the log
    // still holds only the line written before.
    EXPECT_EQ(threads(), before);
    EXPECT_EQ(log.Lines(), QStringList{QStringLiteral("собрано до удаления процесса")});
}

TEST(ProcessModel, ReferenceDescription)
{
    TCalibrator p;
    // CommonEtalon chooses the description. CommonEtalonChannel appears, shown one-based, only in
    // mode 0, so channel 11 reads as №12. Mode 4 has no description and gives an empty string.
    const struct { int Mode; int Channel; const char* Text; } cases[] = {
        {0, 0, "Канал измерения №1"}, {0, 11, "Канал измерения №12"}, {1, 0, "Канал генерации"},
        {2, 0, "Виртуальный"}, {3, 0, "По точкам"}, {4, 0, ""},
    };
    for (const auto& c : cases) {
        p.CommonEtalon = uint8_t(c.Mode);
        p.CommonEtalonChannel = uint8_t(c.Channel);
        EXPECT_EQ(p.ReferenceDescription(), QString::fromUtf8(c.Text)) << c.Mode;
    }
}

TEST(ProcessModel, RemovingStageReferencesComparesWholeIdentifiers)
{
    TCalibrator p;
    // 65537 is 0x10001, whose low 16 bits equal 1. The entry for party 1 survives, so
    // RemoveStageEtalons compares the whole 32-bit identifier. Only entries that match both the
    // party and the current stage 6 are removed: entry 12, of stage 5, stays too, and the
    // survivors keep their order.
    p.PartyId = 65537;
    p.General.Stage = 6;
    auto entry = [](int32_t party, uint8_t stage, int32_t etr) {
        TEtalon e;
        e.PartyId = party;
        e.Stage = stage;
        e.EtrId = etr;
        return e;
    };
    // Process 1 shares the low 16 bits of 65537: its entry is not this process's.
    p.Etalons = {entry(65537, 6, 10), entry(2, 6, 11), entry(65537, 5, 12), entry(1, 6, 13), entry(3, 6, 14)};
    p.RemoveStageEtalons();
    ASSERT_EQ(p.Etalons.size(), 4u);
    EXPECT_EQ(p.Etalons[0].EtrId, 11);
    EXPECT_EQ(p.Etalons[1].EtrId, 12);
    EXPECT_EQ(p.Etalons[2].EtrId, 13);
    EXPECT_EQ(p.Etalons[3].EtrId, 14);
}

TEST(ProcessModel, GenerationChannelResetKeepsTheSensorSettings)
{
    TChannelGenerate g;
    g.ChannelType = 0;
    g.Signal = 5;
    g.Serial = QStringLiteral("x");
    g.VoltRange = 0;
    g.CurrentType = 0;
    g.ResistRange = 2;
    g.RtdType = 3;
    g.RtdNominal = 4;
    g.TcType = 1;
    g.TcjChannel = 2;
    g.GenValue = 7.0f;
    // ResetDefaults restores the channel type, signal, serial and the voltage, current and
    // resistance ranges. It leaves RtdType, RtdNominal, TcType, TcjChannel and GenValue as they
    // were.
    g.ResetDefaults();
    EXPECT_EQ(g.ChannelType, 1);
    EXPECT_EQ(g.Signal, 2);
    EXPECT_TRUE(g.Serial.isEmpty());
    EXPECT_EQ(g.VoltRange, 2);
    EXPECT_EQ(g.CurrentType, 1);
    EXPECT_EQ(g.ResistRange, 1);
    EXPECT_EQ(g.RtdType, 3);
    EXPECT_EQ(g.RtdNominal, 4);
    EXPECT_EQ(g.TcType, 1);
    EXPECT_EQ(g.TcjChannel, 2);
    EXPECT_FLOAT_EQ(g.GenValue, 7.0f);
}

TEST(ProcessModel, ReferenceEntryResetsClearOnlyTheirPart)
{
    TEtalon e;
    e.PartyId = 5;
    e.Stage = 6;
    e.EtrId = 7;
    e.Thermistor.Name = QStringLiteral("ЭТС-1");
    e.Thermistor.Coeffs[0] = 25.5;
    e.EtcId = 8;
    e.Thermocouple.Serial = QStringLiteral("ЭТП-2");
    e.Thermocouple.PointCount = 3;
    e.Thermocouple.Table[2] = {10.0f, 1000.0f};

    // Each reset runs on its own copy of the same filled entry. ResetThermistor clears PartyId,
    // EtrId and the thermistor data but keeps EtcId and the thermocouple data. ResetThermocouple
    // clears PartyId, Stage, EtcId and the thermocouple data but keeps EtrId and the thermistor,
    // so both resets clear PartyId.
    TEtalon t = e;
    t.ResetThermistor();
    EXPECT_EQ(t.PartyId, 0);
    EXPECT_EQ(t.EtrId, 0);
    EXPECT_TRUE(t.Thermistor.Name.isEmpty());
    EXPECT_EQ(t.Thermistor.Coeffs[0], 0.0);
    EXPECT_EQ(t.EtcId, 8);
    EXPECT_EQ(t.Thermocouple.PointCount, 3);

    TEtalon c = e;
    c.ResetThermocouple();
    EXPECT_EQ(c.PartyId, 0);
    EXPECT_EQ(c.Stage, 0);
    EXPECT_EQ(c.EtcId, 0);
    EXPECT_EQ(c.Thermocouple.PointCount, 0);
    EXPECT_TRUE(c.Thermocouple.Serial.isEmpty());
    // Table is indexed [point][column]. Column 1 of point 2 held the 1000.0 set above, so the
    // table contents are cleared, not only PointCount.
    EXPECT_EQ(c.Thermocouple.Table[2][1], 0.0f);
    EXPECT_EQ(c.EtrId, 7);
    EXPECT_EQ(c.Thermistor.Name, QStringLiteral("ЭТС-1"));
}

namespace {
// Builds a channel with its fields set away from their defaults, so Reset and CopyFrom can be
// checked field by field. Keep is 0 here, the opposite of the 1 that Reset restores and that
// RemoveChannel checks.
TMeasureChannel FilledChannel()
{
    TMeasureChannel c;
    c.Keep = 0;
    c.Stage = 6;
    c.ChanId = 42;
    c.ChannelNumber = 9;
    c.Serial = QStringLiteral("A-17");
    c.HighMeasure = 600.0;
    c.Precision = 3;
    c.MaxError = 0.5;
    c.SignalCode = 4;
    c.ResistRange = 1;
    c.RtdClass = 1;
    c.WireScheme = 0;
    c.TcTypeCode = 7;
    c.SkipCount = 2;
    TMIRTMeasure m;
    m.Samples = {{100.5f, 0}, {100.7f, 0}};
    m.ColdJunction = 21.5f;
    m.MaxDeviation = 0.3f;
    c.Measures = {m, m};
    c.ChanDateTime = 46000.5;
    return c;
}
} // namespace

TEST(ProcessModel, ChannelResetKeepsIdentityRangeAndDate)
{
    TMeasureChannel c = FilledChannel();
    // Reset keeps Stage, ChanId, ResistRange and ChanDateTime, and sets Keep back to 1. Other
    // fields return to defaults that are not all zero: channel number 1, HighMeasure 1.0,
    // precision 1, MaxError 0.1, RTD class 3 and wire scheme 1. The measures are emptied.
    c.Reset();
    EXPECT_EQ(c.Keep, 1);
    EXPECT_EQ(c.Stage, 6);
    EXPECT_EQ(c.ChanId, 42);
    EXPECT_EQ(c.ResistRange, 1);
    EXPECT_DOUBLE_EQ(c.ChanDateTime, 46000.5);
    EXPECT_EQ(c.ChannelNumber, 1);
    EXPECT_TRUE(c.Serial.isEmpty());
    EXPECT_DOUBLE_EQ(c.HighMeasure, 1.0);
    EXPECT_EQ(c.Precision, 1);
    EXPECT_DOUBLE_EQ(c.MaxError, 0.1);
    EXPECT_EQ(c.SignalCode, 0);
    EXPECT_EQ(c.TcTypeCode, 0);
    EXPECT_EQ(c.RtdClass, 3);
    EXPECT_EQ(c.WireScheme, 1);
    EXPECT_EQ(c.SkipCount, 0);
    EXPECT_TRUE(c.Measures.empty());
}

TEST(ProcessModel, ChannelCopyTakesEverything)
{
    const TMeasureChannel source = FilledChannel();
    TMeasureChannel copy;
    // CopyFrom takes the nested measures with their sample lists and cold-junction values, and
    // TMIRTMeasure::CopyFrom does the same for a single measure.
    copy.CopyFrom(source);
    EXPECT_EQ(copy.Serial, source.Serial);
    ASSERT_EQ(copy.Measures.size(), 2u);
    ASSERT_EQ(copy.Measures[1].Samples.size(), 2u);
    EXPECT_FLOAT_EQ(copy.Measures[1].Samples[1].Value, 100.7f);
    EXPECT_FLOAT_EQ(copy.Measures[1].ColdJunction, 21.5f);

    TMIRTMeasure m;
    m.CopyFrom(source.Measures[0]);
    EXPECT_FLOAT_EQ(m.MaxDeviation, 0.3f);
    EXPECT_EQ(m.Samples.size(), 2u);
}

// A channel keeps the codes of its family's lists; a family without lists reads 0 and
// writes nothing.
TEST(ProcessModel, ChannelCodesFollowTheFamilyLists)
{
    TMeasureChannel c;
    // SetSignalType(1, 5) stores the code. SetSignalType(2, 9) is ignored because type 2 has no
    // lists, so SignalCode keeps 5, and reading it for type 2 gives 0 without changing what is
    // stored.
    c.SetSignalType(1, 5);
    c.SetSignalType(2, 9);   // no lists for device type 2
    EXPECT_EQ(c.SignalCode, 5);
    EXPECT_EQ(c.SignalType(1), 5);
    EXPECT_EQ(c.SignalType(2), 0);
    // Thermocouple and nominal codes follow the same rule: type 3 stores 12 and 6, while type 0
    // stores nothing and reads 0.
    c.SetTcType(3, 12);
    c.SetRtdNominal(3, 6);
    c.SetRtdNominal(0, 2);
    EXPECT_EQ(c.TcType(3), 12);
    EXPECT_EQ(c.TcType(0), 0);
    EXPECT_EQ(c.RtdNominal(3), 6);
}

// What the codes mean: each family numbers its signals and nominals its own way.
TEST(ProcessModel, ChannelMeaningByFamily)
{
    TMeasureChannel c;
    c.SignalCode = 4;
    c.TcTypeCode = 7;
    c.NominalCode = 2;
    const struct {
        int DeviceType;
        TSignalKind Kind;
        double R0;
    } cases[] = {{1, TSignalKind::Rtd, 100.0}, {3, TSignalKind::Resistance, 53.0}, {2, TSignalKind::None, 0.0},
                 {0, TSignalKind::None, 0.0}};
    for (const auto& k : cases) {
        // The same stored codes mean different things per family. Signal 4 with nominal code 2 is
        // an RTD of 100 Ω for type 1 but a plain resistance of 53 Ω for type 3. Types 0 and 2 give
        // no kind, no nominal and thermocouple type 0.
        const TChannelMeaning meaning = ChannelMeaningOf(k.DeviceType, c);
        EXPECT_EQ(meaning.Kind, k.Kind) << k.DeviceType;
        EXPECT_EQ(meaning.NominalR0, k.R0) << k.DeviceType;
        EXPECT_EQ(meaning.TcType, k.DeviceType == 1 || k.DeviceType == 3 ? 7 : 0) << k.DeviceType;
    }
    // Family 3 has two current ranges; "ток 4-20" stands for current.
    EXPECT_EQ(SignalKindOf(3, 1), TSignalKind::Current);
    // SignalCodeOf is the reverse lookup. In family 3 code 1 also reads as current, yet the
    // reverse gives 2. Family 1 has current at 1, and family 2, without lists, gives 0.
    EXPECT_EQ(SignalCodeOf(3, TSignalKind::Current), 2);
    EXPECT_EQ(SignalCodeOf(1, TSignalKind::Current), 1);
    EXPECT_EQ(SignalCodeOf(2, TSignalKind::Current), 0);
    // Codes past the list mean nothing.
    EXPECT_EQ(SignalKindOf(1, 8), TSignalKind::None);
    EXPECT_EQ(NominalOhmsOf(1, 6), 0.0);
    EXPECT_EQ(NominalOhmsOf(3, 0), 10.0);
}

TEST(ProcessModel, RemoveChannelOnlyWhenNotKept)
{
    TMeasureChannelVector channels(3);
    for (uint8_t i = 0; i < 3; ++i)
        channels[i].ChannelNumber = uint8_t(i + 1);
    // A new channel starts with Keep 1, so RemoveChannel refuses and leaves the vector alone.
    // After Keep is cleared on index 1, it erases that element and the later ones shift down. An
    // index past the end returns false.
    EXPECT_FALSE(RemoveChannel(channels, 1));   // Keep is 1
    EXPECT_EQ(channels.size(), 3u);
    channels[1].Keep = 0;
    EXPECT_TRUE(RemoveChannel(channels, 1));
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels[0].ChannelNumber, 1);
    EXPECT_EQ(channels[1].ChannelNumber, 3);
    EXPECT_FALSE(RemoveChannel(channels, 5));   // past the list
}

TEST(ProcessModel, NewPointHasItsInitialValues)
{
    TTemperPointSettings p;
    EXPECT_FLOAT_EQ(p.TargetValue, 50.0f);
    EXPECT_EQ(p.EtalonChannel, 2);
    EXPECT_EQ(p.Stage, 6);
    EXPECT_EQ(p.Id, 1);
    EXPECT_FLOAT_EQ(p.MaxTravel, 10.0f);
    EXPECT_DOUBLE_EQ(p.SluchEffThermo, 0.05);
}

#include "model/settings_file.h"
#include "support/temp_dir.h"

TEST(SettingsFile, CreatedReadableByItsOwnerOnly)
{
    TTestFolder home;
    // XDG_CONFIG_HOME and the QSettings user-scope path both point at the temporary folder, so
    // OpenSettingsFile creates its file there rather than in the real user configuration.
    qputenv("XDG_CONFIG_HOME", home.Path().toUtf8());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.Path());
    {
        auto settings = OpenSettingsFile();
        settings->setValue(SettingNames::DBPath, QStringLiteral("/data/pelicor.fdb"));
    }
    const QString path = SettingsFilePath();
    EXPECT_TRUE(path.startsWith(home.Path()));
    EXPECT_TRUE(path.endsWith(QStringLiteral("Pelicor/Settings.conf")));
    // Masking with the group and other read bits must leave nothing, so the file is readable by
    // its owner only. Reopening it then reads back the stored path, so the owner can still read
    // it.
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    EXPECT_EQ(OpenSettingsFile()->value(SettingNames::DBPath).toString(), QStringLiteral("/data/pelicor.fdb"));
}

TEST(ProcessModel, StartingANewProcessKeepsOnlyItsDeviceTypeAndArchiveMark)
{
    // Every field is set away from its default. StartNewProcess keeps only DeviceType and
    // ArchiveOpened and resets the rest, and some of those resets are not zero: SampleCount 5,
    // DeviceText "0" and CommonEtalon 2.
    TCalibrator p;
    p.DeviceType = 1;
    p.ArchiveOpened = 1;
    p.PartyId = 41;
    p.PartyNumber = 7;
    p.ManagerId = 3;
    p.Commentary = QStringLiteral("прежний");
    p.Condition = 2;
    p.General.EtrId = 12;
    p.General.Uncertainty[UMeterErrorLimit] = 0.05;
    p.General.ManagerFamily = QStringLiteral("Иванов");
    p.General.ProcessKind = 4;
    p.GenChannel.GenChanId = 9;
    p.CommonEtalon = 0;
    p.ToleranceMode = 1;
    p.Channels.resize(2);
    p.Points.resize(3);
    p.Etalons.resize(1);
    p.ArchiveSource = 1;

    p.StartNewProcess();
    EXPECT_EQ(p.DeviceType, 1);
    EXPECT_EQ(p.ArchiveOpened, 1);
    EXPECT_EQ(p.PartyId, 0);
    EXPECT_EQ(p.PartyNumber, 0);
    EXPECT_EQ(p.ManagerId, 0);
    EXPECT_TRUE(p.Commentary.isEmpty());
    EXPECT_EQ(p.Condition, 0);
    EXPECT_EQ(p.General.EtrId, 0);
    EXPECT_EQ(p.General.Uncertainty[UMeterErrorLimit], 0.0);
    EXPECT_TRUE(p.General.ManagerFamily.isEmpty());
    EXPECT_EQ(p.General.ProcessKind, 0);
    EXPECT_EQ(p.General.SampleCount, 5);
    EXPECT_EQ(p.General.DeviceText, QStringLiteral("0"));
    EXPECT_EQ(p.GenChannel.GenChanId, 0);
    EXPECT_EQ(p.CommonEtalon, 2);
    EXPECT_EQ(p.ToleranceMode, 0);
    EXPECT_TRUE(p.Channels.empty());
    EXPECT_TRUE(p.Points.empty());
    EXPECT_TRUE(p.Etalons.empty());
    EXPECT_EQ(p.ArchiveSource, 0);
}
