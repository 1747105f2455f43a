/*
 * Builds a process from an archive read. FromRead starts a new process, records the archive kind
 * and passes a record to FromRecord or a series to FromSeries. A record becomes one channel whose
 * measurements and points match by position, plus a generation channel taken from its input side.
 * A series becomes one channel per item, each with its own date. Each side is described by a TSide
 * whose Kind, fixed once from the family and signal code, drives scaling, display settings and
 * signal members. Problems found along the way are collected without repeats and returned as
 * warnings.
 */
#include "archive/archive_conversion.h"

#include "model/calibrator.h"
#include "model/codes.h"
#include "model/device_profile.h"
#include "model/string_table.h"

#include <QDate>
#include <QTime>
#include <array>

namespace ArchiveConversion {
namespace {

constexpr std::array<uint8_t, 7> kRtdTypeOfArchiveCode = {0, 5, 1, 2, 7, 3, 8};
constexpr int kGenerationChannelName = 530;     // "Канал генерации прибор"
constexpr uint8_t kArchiveStage = 6;
constexpr uint8_t kNoClass = 255;               // the archive carries no class

const QString kUnknownRtdCode = QStringLiteral(
    "Тип ТС с кодом %u в архиве прибора программе неизвестен, выбран тип \"%s\". Проверьте тип ТС.");
const QString kInvalidDate = QStringLiteral(
    "Дата в архиве прибора (%s) не существует, взята дата чтения архива. Проверьте дату.");

// The detail bytes of one side of a record, or of a series item. The signal is a code of
// the family whose calibrator kept the archive; Kind is what it means.
struct TSide {
    // Kind is computed in the constructor from Family and Signal, so every later switch uses the
    // same reading of the code; Family must be set before Kind.
    uint8_t Signal = 0;
    uint8_t Detail1 = 0;
    uint8_t Detail2 = 0;
    uint8_t Detail3 = 0;
    int Family = Codes::NoDevice;
    TSignalKind Kind = TSignalKind::None;

    TSide(int family, uint8_t signal, uint8_t detail1, uint8_t detail2, uint8_t detail3)
        : Signal(signal), Detail1(detail1), Detail2(detail2), Detail3(detail3), Family(family),
          Kind(SignalKindOf(family, signal))
    {
    }
};

// The family whose numbering the archive's codes follow: the process's, or else the first
// family the program reads over a link.
int RecordFamily(const TCalibrator& process)
{
    // The process's own device type is used when its profile has a link; otherwise the first
    // linked type is used, and NoDevice when no type has a link.
    if (DeviceProfileOf(process.DeviceType).HasLink)
        return process.DeviceType;
    const std::vector<uint8_t> linked = DeviceTypesWith(&TDeviceProfile::HasLink);
    return linked.empty() ? Codes::NoDevice : linked.front();
}

double ScaledValue(const TSide& side, double value)
{
    // Detail1 is passed so that the millivolt and kilo-ohm ranges are converted, for example 250
    // on a voltage side with detail 1 gives 0.25.
    return Scale(side.Kind, side.Detail1, value);
}

void AddWarning(QStringList& warnings, const QString& text)
{
    // Warnings are compared as whole texts. Two channels carrying the same unknown RTD code
    // produce one warning, while two different codes produce two.
    if (warnings.contains(text))
        return;
    warnings << text;
}

uint8_t MappedRtdType(uint8_t archiveCode, QStringList& warnings)
{
    bool known = false;
    // An unknown code still yields a usable type (0), and the warning names both the archive code
    // and the text of the type chosen in its place.
    const uint8_t type = RtdTypeOf(archiveCode, &known);
    if (!known)
        AddWarning(warnings, FormatText(kUnknownRtdCode, {unsigned(archiveCode), Codes::Text(Codes::RtdTypeBase, type)}));
    return type;
}

TDateTime ArchiveDate(uint32_t packed, QStringList& warnings)
{
    TDateTime dateTime = 0.0;
    // On a date that does not exist, the warning shows the unpacked fields as they were stored and
    // the reading time is returned instead. Minutes and seconds are padded to two digits and the
    // hour is not: 9, 5, 7 gives " 9:05:07".
    if (DateTimeOf(packed, dateTime))
        return dateTime;
    const TPackedDateTime t = TPackedDateTime::Unpack(packed);
    const QString text = QString::fromStdString(t.DateText())
        + QStringLiteral(" %1:%2:%3").arg(t.Hour).arg(t.Minute, 2, 10, QLatin1Char('0')).arg(t.Second, 2, 10, QLatin1Char('0'));
    AddWarning(warnings, FormatText(kInvalidDate, {text}));
    return NowDayCount();
}

// Units and display settings of a channel by the signal it measures.
void SetDisplay(TMeasureChannel& channel, const TSide& side)
{
    channel.Units = Codes::SignalUnit(side.Family, side.Signal);
    switch (side.Kind) {
    case TSignalKind::Current:
        channel.MeasureType = 1; channel.View = 1; channel.Precision = 3;
        break;
    case TSignalKind::Voltage:
        // The millivolt ranges (detail 0 or 1) get six decimals because Scale has already divided
        // their values by 1000.
        channel.MeasureType = 1; channel.View = 1; channel.Precision = side.Detail1 <= 1 ? 6 : 3;
        break;
    case TSignalKind::Resistance:
        // Detail 1 is the range that Scale multiplies by 1000, so fewer decimals are needed than
        // on other ranges.
        channel.MeasureType = 1; channel.View = 1; channel.Precision = side.Detail1 == 1 ? 3 : 2;
        break;
    case TSignalKind::Rtd:
    case TSignalKind::Tc:
        channel.MeasureType = 0; channel.View = 0; channel.Precision = 2;
        break;
    default:
        break;      // the reset values
    }
}

// The measured quantity of a unified-signal channel is what the calibrator generated at
// its input: a temperature for a simulated sensor, else the generated signal in its own
// unit; the set values and the range of the record are in it.
void SetMeasuredQuantity(TMeasureChannel& channel, const TSide& in)
{
    // This runs after SetDisplay and overrides its type, units and precision, while View stays as
    // SetDisplay left it. Both RTD and thermocouple inputs take their unit from the family's
    // thermocouple signal code, so any simulated sensor is shown in the same temperature unit.
    const bool temperature = in.Kind == TSignalKind::Rtd || in.Kind == TSignalKind::Tc;
    channel.MeasureType = temperature ? 0 : 1;
    channel.Units = Codes::SignalUnit(in.Family, temperature ? SignalCodeOf(in.Family, TSignalKind::Tc) : in.Signal);
    switch (in.Kind) {
    case TSignalKind::Current: channel.Precision = 3; break;
    case TSignalKind::Voltage: channel.Precision = in.Detail1 <= 1 ? 6 : 3; break;
    case TSignalKind::Resistance: channel.Precision = in.Detail1 == 1 ? 3 : 2; break;
    default: channel.Precision = 2; break;
    }
}

// The members that depend on the measured signal.
void SetSignalMembers(TMeasureChannel& channel, const TSide& side, QStringList& warnings)
{
    channel.SetSignalType(side.Family, side.Signal);
    switch (side.Kind) {
    case TSignalKind::Voltage:
        channel.VoltRange = side.Detail1;
        break;
    case TSignalKind::Resistance:
        channel.ResistRange = side.Detail1;
        // The wire scheme comes from Detail3, which is always 0 for a record's input side but is
        // carried for outputs and series items.
        channel.WireScheme = side.Detail3;
        break;
    case TSignalKind::Rtd:
        channel.RtdType = MappedRtdType(side.Detail1, warnings);
        channel.SetRtdNominal(side.Family, side.Detail2);
        channel.WireScheme = side.Detail3;
        break;
    case TSignalKind::Tc:
        channel.SetTcType(side.Family, side.Detail1);
        // The archive has no cold-junction channel, so a thermocouple channel is tied to channel
        // 0.
        channel.TcjChannel = 0;
        break;
    default:
        break;
    }
}

TMIRTMeasure OneSample(double value)
{
    TMIRTMeasure measure;
    // Every measurement holds exactly one sample with a zero deviation and a set cold-junction
    // flag, because the archive stores one reading per point or item.
    measure.Samples.push_back({float(value), 0});
    measure.ColdJunction = 0.0f;
    measure.ColdJunctionFlag = 1;
    measure.MaxDeviation = 0.0f;
    return measure;
}

TMeasureChannel NewChannel(int number, int32_t sensorNumber)
{
    TMeasureChannel channel;
    channel.Reset();
    channel.Keep = 1;
    channel.Stage = kArchiveStage;
    channel.ChannelNumber = uint8_t(number);
    channel.Serial = QString::number(sensorNumber);
    return channel;
}

} // namespace

uint8_t RtdTypeOf(uint8_t archiveCode, bool* known)
{
    // Only codes below the table's size (0 to 6) are known; any larger code returns 0. The flag is
    // written only when a pointer is given.
    const bool inTable = archiveCode < kRtdTypeOfArchiveCode.size();
    if (known)
        *known = inTable;
    return inTable ? kRtdTypeOfArchiveCode[archiveCode] : 0;
}

double Scale(TSignalKind signal, uint8_t detail1, double value)
{
    // Only voltage with detail 0 or 1 and resistance with detail 1 are converted; every other
    // combination, including voltage detail 2, passes through unchanged.
    if (signal == TSignalKind::Voltage && detail1 <= 1)
        return value * 0.001;
    if (signal == TSignalKind::Resistance && detail1 == 1)
        return value * 1000.0;
    return value;
}

bool DateTimeOf(uint32_t packed, TDateTime& dateTime)
{
    const TPackedDateTime t = TPackedDateTime::Unpack(packed);
    // The output is zeroed before the validity check, so a false result always leaves 0 behind.
    dateTime = 0.0;
    if (!t.IsValid())
        return false;
    dateTime = ToDayCount(QDateTime(QDate(t.Year, t.Month, t.Day), QTime(t.Hour, t.Minute, t.Second)));
    return true;
}

QStringList FromRecord(TCalibrator& process, const TArchiveHeader& header, const TCheckItemDataVector& points)
{
    QStringList warnings;
    const int family = RecordFamily(process);
    const TSide out{family, header.OutputSignal, header.OutputDetail1, header.OutputDetail2, header.OutputDetail3};
    // The record header has no third input detail, so 0 is passed for it.
    const TSide in{family, header.InputSignal, header.InputDetail1, header.InputDetail2, 0};

    // Old channels and points are cleared before anything is added, so a second conversion into
    // the same process does not append to the first.
    process.Channels.clear();
    process.Points.clear();
    process.PartyDateTime = ArchiveDate(header.PackedDateTime, warnings);

    TMeasureChannel channel = NewChannel(1, header.SensorNumber);
    channel.TransferFunction = header.TransferFunction;
    SetDisplay(channel, out);
    // For a scaled output signal, the channel's measured quantity is what was generated at the
    // input, so its units follow the input side rather than the output.
    if (IsScaledSignal(out.Kind))
        SetMeasuredQuantity(channel, in);
    channel.MaxError = -1.0;
    channel.LowSignal = ScaledValue(out, header.OutputLow);
    channel.HighSignal = ScaledValue(out, header.OutputHigh);
    // Signal limits are scaled by the output side and measure limits by the input side, matching
    // how readings and target values are scaled in the loop below.
    channel.LowMeasure = ScaledValue(in, header.InputLow);
    channel.HighMeasure = ScaledValue(in, header.InputHigh);
    SetSignalMembers(channel, out, warnings);
    channel.TcClass = kNoClass;
    channel.RtdClass = kNoClass;
    channel.ChanDateTime = 0.0;
    // Reading i goes to Measures[i] and point i is numbered i + 1. With three points read, points
    // 1, 2 and 3 hold Generated and the channel holds three one-sample measurements of Measured.
    for (size_t i = 0; i < points.size(); ++i) {
        channel.Measures.push_back(OneSample(ScaledValue(out, points[i].Measured)));
        TTemperPointSettings point;
        point.PointNumber = int16_t(i + 1);
        point.TargetValue = float(ScaledValue(in, points[i].Generated));
        // The record carries no budget inputs: none is made up; the wizard asks for them.
        point.EtrSense = 0.0;
        point.SluchEffRtd = 0.0;
        point.SluchEffThermo = 0.0;
        process.Points.push_back(point);
    }
    process.Channels.push_back(channel);
    // Each point holds the one reading the record carries.
    process.General.SampleCount = 1;

    // The calibrator's own output is the reference.
    process.CommonEtalon = Codes::EtalonGeneration;
    process.CommonEtalonChannel = 0;

    TChannelGenerate& gen = process.GenChannel;
    gen.GenChanId = 0;
    gen.ChannelType = 1;
    gen.Signal = in.Signal;
    gen.Serial = StringText(kGenerationChannelName);
    switch (in.Kind) {
    case TSignalKind::Voltage: gen.VoltRange = in.Detail1; gen.CurrentType = in.Detail2; break;
    case TSignalKind::Current: gen.CurrentType = in.Detail2; break;
    case TSignalKind::Resistance: gen.ResistRange = in.Detail1; break;
    // The generation channel's RTD type goes through the same mapping, so an unknown input code
    // also adds a warning; a repeat of a code already warned about adds nothing.
    case TSignalKind::Rtd: gen.RtdType = MappedRtdType(in.Detail1, warnings); gen.RtdNominal = in.Detail2; break;
    case TSignalKind::Tc: gen.TcType = in.Detail1; gen.TcjChannel = in.Detail2; break;
    default: break;
    }
    process.ArchiveSource = 1;
    return warnings;
}

QStringList FromSeries(TCalibrator& process, const TSeriesMeasItemVector& items)
{
    QStringList warnings;
    const int family = RecordFamily(process);
    process.Channels.clear();
    process.Points.clear();
    for (size_t k = 0; k < items.size(); ++k) {
        const TSeriesMeasItem& item = items[k];
        const TSide side{family, item.Signal, item.Detail1, item.Detail2, item.Detail3};
        TMeasureChannel channel = NewChannel(int(k + 1), item.SensorNumber);
        SetDisplay(channel, side);
        SetSignalMembers(channel, side, warnings);
        // Only thermocouple items get class 0; other channels keep the class left by Reset.
        if (side.Kind == TSignalKind::Tc)
            channel.TcClass = 0;
        // A series item carries no range, so all four limits are zero.
        channel.LowSignal = channel.HighSignal = channel.LowMeasure = channel.HighMeasure = 0.0;
        channel.SkipCount = 0;
        channel.ChanDateTime = ArchiveDate(item.PackedDateTime, warnings);
        channel.Measures.push_back(OneSample(ScaledValue(side, item.Value)));
        process.Channels.push_back(channel);
    }
    // With no items there are no channels, and the party date is left as it was set before this
    // call.
    if (!process.Channels.empty())
        process.PartyDateTime = process.Channels.front().ChanDateTime;
    process.ArchiveSource = 1;
    return warnings;
}

QStringList FromRead(TCalibrator& process, const TArchiveRead& read)
{
    // The record becomes a new process: nothing of the one opened before may go with it.
    process.StartNewProcess();
    // ArchiveKind is set before dispatch and is not touched by either converter.
    process.General.ArchiveKind = read.Series ? 1 : 0;
    if (read.Series)
        return FromSeries(process, read.Items);
    return FromRecord(process, read.Header, read.Points);
}

} // namespace ArchiveConversion
