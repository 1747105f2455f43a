/*
 * Holds the checks behind the process editors: the channel editor, the point editor and the
 * additional-parameter entry pages. Each has a Label function for its field captions and a
 * function that reads the operator's texts in field order and stops at the first failing field.
 * That function returns a TFieldCheck naming the field and the message. The point and entry pages
 * also have a Layout function that decides which fields show for the process. Their Leave
 * functions call the same Layout, so a hidden field is neither read nor written. They write into
 * the process only after every shown field has passed, so a failed check leaves the process as it
 * was. Numbers are read through ReadFieldNumber, whose messages name the field by FieldName of its
 * caption.
 */
#include "process/editor_rules.h"

#include "metrology/number_format.h"
#include "model/codes.h"
#include "model/string_ids.h"
#include "model/string_table.h"
#include "model/signal_kinds.h"

#include <algorithm>

namespace {

// String-table ids of the editors' messages.
enum : int {
    // These are string-table identifiers used only in this file. Each is turned into text through
    // StringText or StringFormat.
    kNoNumber = 351,            // "Не задан номер канала"
    kNoSignal = 352,
    kNoSerial = 353,
    kSignalLimits = 354,        // "НП сигнала больше, чем ВП"
    kMeasureLimits = 355,
    kNoPrecision = 357,
    kRtdTypeForKind = 358,      // "Тип ТС не соответствует виду работы"
    kNoEtalon = 366,
    kZeroSensitivity = 367,
    kMissingValue = 374,        // "Параметр не задан"
    kZeroTolerance = 1790,      // "Поле «%s»: допуск должен быть больше 0"
    kSignalLow = 73,            // "НП сигнала"
    kSignalHigh = 74,
    kTarget = 310,
};

constexpr int kMeasureOther = 1;        // measurement type "другой"
constexpr int kFirst2009Type = 5;       // thermometer types 5..8 are those of the 2009 standard
// One past the last thermometer type code. It bounds the 2009 range of 5 through 8 checked on the
// entry page.
constexpr int kRtdTypeCodes = 9;
// The highest channel number the channel editor accepts.
constexpr int kHighestChannel = 255;

bool Empty(const QString& text)
{
    // Text of spaces only counts as empty.
    return text.trimmed().isEmpty();
}

// One numeric field of a check: its label, its text, whether it may be negative, where
// its number goes.
struct TNumberField {
    int Field;
    QString Label;
    // Text and Value are references into the caller's input and output structures. A field list
    // therefore writes straight into those structures, and it must not outlive the statement that
    // builds it.
    const QString& Text;
    bool AllowNegative;
    double& Value;
};

// Reads the fields in order; the first that is no number fails the check.
TFieldCheck ReadNumbers(std::initializer_list<TNumberField> fields)
{
    // Fields that come before a failing one have already had their numbers written. If the low
    // signal reads 4 and the high signal reads "abc", v.LowSignal is 4 and the check fails on the
    // high field.
    for (const TNumberField& f : fields)
        if (const auto problem = ReadFieldNumber(f.Label, f.Text, f.AllowNegative, f.Value))
            return TFieldCheck::Fail(f.Field, *problem);
    return {};
}

bool IsPlatinum2009(const TCalibrator& process, const TMeasureChannel& channel)
{
    // Only thermometer types 5 and 6, and only under the 2009 process kind, count here.
    return process.General.ProcessKind == Codes::Rtd2009 && (channel.RtdType == 5 || channel.RtdType == 6);
}

TSignalKind KindOf(const TCalibrator& process, const TMeasureChannel& channel)
{
    // The process translates the channel's stored signal into its device type's code, and the
    // profile then gives the kind.
    return SignalKindOf(process.DeviceType, process.SignalType(channel));
}

} // namespace

QString FieldName(const QString& label)
{
    // Whitespace is collapsed, including the line breaks in the entry captions, and trailing
    // colons are dropped. " Допуск, % : " becomes "Допуск, % :", then "Допуск, % ", then "Допуск,
    // %".
    QString name = label.simplified();
    while (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name.trimmed();
}

QString MissingValueText(const QString& fieldName)
{
    return StringText(kMissingValue) + QStringLiteral(": «") + fieldName + QStringLiteral("»");
}

QString NotANumberText(const QString& fieldName, const QString& text)
{
    // An empty field gets its own message rather than being called not a number.
    if (text.trimmed().isEmpty())
        return QStringLiteral("Поле «%1»: значение не задано").arg(fieldName);
    return QStringLiteral("Поле «%1»: «%2» не является числом").arg(fieldName, text.trimmed());
}

std::optional<QString> ReadFieldNumber(const QString& label, const QString& text, bool allowNegative, double& value)
{
    double parsed = 0.0;
    // value is written only on success. After either failure it keeps what it held before.
    if (!ParseNumberText(text, parsed))
        return NotANumberText(FieldName(label), text);
    if (parsed < 0.0 && !allowNegative)
        return QStringLiteral("Поле «%1»: значение не может быть отрицательным").arg(FieldName(label));
    value = parsed;
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------
// Channel editor

QString ChannelEditorLabel(TChannelEditorField field)
{
    // Fields without a numeric caption, such as the signal, serial and number, get empty text.
    switch (field) {
    case ChannelLowSignalField: return StringText(kSignalLow);
    case ChannelHighSignalField: return StringText(kSignalHigh);
    case ChannelLowMeasureField: return QStringLiteral("НП измерения");
    case ChannelHighMeasureField: return QStringLiteral("ВП измерения");
    case ChannelMaxErrorField: return QStringLiteral("Допустимая ошибка");
    case ChannelPrecisionField: return QStringLiteral("Знаков после запятой");
    case ChannelLowResistanceField: return QStringLiteral("НП сигнала, Ом");
    case ChannelHighResistanceField: return QStringLiteral("ВП сигнала, Ом");
    default: return QString();
    }
}

TFieldCheck CheckChannelEditor(const TCalibrator& process, const TChannelEditorInput& in, TChannelEditorValues& v)
{
    // Clears values left from an earlier call. Only the pages this channel uses are filled in
    // after this.
    v = {};
    // A signal code of 0 or below means none was chosen.
    if (in.Signal <= 0)
        return TFieldCheck::Fail(ChannelSignalField, StringText(kNoSignal));
    if (Empty(in.Serial))
        return TFieldCheck::Fail(ChannelSerialField, StringText(kNoSerial));

    // Each page's limits are checked when the channel uses that page.
    const TSignalKind kind = SignalKindOf(process.DeviceType, in.Signal);
    auto label = [](TChannelEditorField f) { return ChannelEditorLabel(f); };
    // Current and voltage go through, in this order, signal limits, measurement limits, tolerance
    // and precision. The first problem ends the check.
    if (IsUnifiedSignal(kind)) {
        TFieldCheck check = ReadNumbers({{ChannelLowSignalField, label(ChannelLowSignalField), in.LowSignal, true, v.LowSignal},
                                         {ChannelHighSignalField, label(ChannelHighSignalField), in.HighSignal, true, v.HighSignal}});
        if (!check.Passed)
            return check;
        // Equal limits fail as well: low 4 and high 4 give the limits message. The failure is
        // pinned on the low field.
        if (!(v.HighSignal > v.LowSignal))
            return TFieldCheck::Fail(ChannelLowSignalField, StringText(kSignalLimits));
        check = ReadNumbers({{ChannelLowMeasureField, label(ChannelLowMeasureField), in.LowMeasure, true, v.LowMeasure},
                             {ChannelHighMeasureField, label(ChannelHighMeasureField), in.HighMeasure, true, v.HighMeasure}});
        if (!check.Passed)
            return check;
        if (!(v.HighMeasure > v.LowMeasure))
            return TFieldCheck::Fail(ChannelLowMeasureField, StringText(kMeasureLimits));
        // An empty tolerance gets the missing-value message before parsing would call it not a
        // number.
        if (Empty(in.MaxError))
            return TFieldCheck::Fail(ChannelMaxErrorField, MissingValueText(FieldName(label(ChannelMaxErrorField))));
        check = ReadNumbers({{ChannelMaxErrorField, label(ChannelMaxErrorField), in.MaxError, false, v.MaxError}});
        if (!check.Passed)
            return check;
        // a tolerance of 0 would fail every reading that is not exact
        if (v.MaxError == 0.0)
            return TFieldCheck::Fail(ChannelMaxErrorField,
                                     StringFormat(kZeroTolerance, {FieldName(label(ChannelMaxErrorField))}));
        if (Empty(in.Precision))
            return TFieldCheck::Fail(ChannelPrecisionField, StringText(kNoPrecision));
        check = ReadNumbers({{ChannelPrecisionField, label(ChannelPrecisionField), in.Precision, false, v.Precision}});
        if (!check.Passed)
            return check;
    }
    // A resistance signal checks only its own non-negative limits. The unified-signal fields stay
    // at zero in v.
    if (kind == TSignalKind::Resistance) {
        const TFieldCheck check
            = ReadNumbers({{ChannelLowResistanceField, label(ChannelLowResistanceField), in.LowResistance, false, v.LowResistance},
                           {ChannelHighResistanceField, label(ChannelHighResistanceField), in.HighResistance, false,
                            v.HighResistance}});
        if (!check.Passed)
            return check;
        if (!(v.HighResistance > v.LowResistance))
            return TFieldCheck::Fail(ChannelLowResistanceField, StringText(kSignalLimits));
    }
    if (kind == TSignalKind::Rtd) {
        // The 1994 standard knows the first five types and no class AA; the 2009 one the last four.
        const int type = in.RtdType;
        const uint8_t processKind = process.General.ProcessKind;
        // Other process kinds accept any thermometer type.
        if ((processKind == Codes::Rtd1994 && !(type >= 0 && type < 5))
            || (processKind == Codes::Rtd2009 && !(type >= 5 && type < 9)))
            return TFieldCheck::Fail(ChannelRtdTypeField, StringText(kRtdTypeForKind));
        if (processKind == Codes::Rtd1994 && in.RtdClass == 0)
            return TFieldCheck::Fail(ChannelRtdClassField, StringText(kRtdTypeForKind));
    }

    double number = 0.0;
    // The channel number must parse, be whole and be nonzero. "2.5" fails because 2.5 differs from
    // 2, and "0" fails too. "-3" passes this test and is stopped by the range check below.
    if (!ParseNumberText(in.Number, number) || number != double(qint64(number)) || number == 0.0)
        return TFieldCheck::Fail(ChannelNumberField, StringText(kNoNumber));
    if (number < 1.0 || number > double(kHighestChannel))
        return TFieldCheck::Fail(ChannelNumberField, QStringLiteral("Номер канала должен быть от 1 до 255"));
    // The number goes to the caller as a double between 1 and 255.
    v.ChannelNumber = number;
    return {};
}

TFieldCheck CheckChannelEtalon(const TCalibrator& process, const TChannelEditorInput& input)
{
    // Only a reference-thermocouple signal requires a chosen reference. Every other kind passes.
    if (SignalKindOf(process.DeviceType, input.Signal) == TSignalKind::RefTc && !input.EtalonChosen)
        return TFieldCheck::Fail(ChannelEtalonField, StringText(kNoEtalon));
    return {};
}

// ---------------------------------------------------------------------------------------
// Point editor

QString PointEditorLabel(TPointEditorField field)
{
    // The switch has no default, so a value outside the enum falls through to the empty text
    // below.
    switch (field) {
    case PointTargetField: return StringText(kTarget);
    case PointReferenceField: return QStringLiteral("Эталонный канал");
    case PointDeviationField: return QStringLiteral("Отклонение, °С");
    case PointTravelField: return QStringLiteral("Ход, °С/мин");
    case PointSensitivityField: return QStringLiteral("Чувствительность ЭТС в точке, Ом/°С");
    case PointRandomRtdField: return QStringLiteral("Случайные эффекты изм. ТС в точке u(r lab2), Ом");
    case PointRandomThermostatField: return QStringLiteral("Случ. эффекты термостата в точке u(r lab1), Ом");
    }
    return QString();
}

TPointEditorLayout PointEditorLayout(const TCalibrator& process, const TTemperPointSettings& point)
{
    const uint8_t mode = process.CommonEtalon;
    const bool rtd2009 = process.General.ProcessKind == Codes::Rtd2009;
    bool sensitivity = false;
    // EtalonChannel is checked against the channel count before indexing. The sensitivity field
    // shows only for a 2009 RTD process with a measuring reference whose channel is a reference
    // RTD.
    if (rtd2009 && mode == Codes::EtalonMeasuring && point.EtalonChannel < process.Channels.size())
        sensitivity = KindOf(process, process.Channels[point.EtalonChannel]) == TSignalKind::RefRtd;
    // A virtual reference, or a virtual generation channel, needs nothing but the target.
    const bool targetOnly = mode == Codes::EtalonVirtual
                         || (mode == Codes::EtalonGeneration && process.GenChannel.ChannelType == 0);
    TPointEditorLayout layout;
    // A reference can be chosen for each point only in the per-point mode.
    layout.Reference = !targetOnly && mode == Codes::EtalonPerPoint;
    layout.Deviation = !targetOnly;
    layout.Sensitivity = !targetOnly && sensitivity;
    layout.RandomEffects = !targetOnly && rtd2009;
    return layout;
}

TFieldCheck LeavePointEditor(const TCalibrator& process, TTemperPointSettings& point, const TPointEditorInput& in)
{
    const TPointEditorLayout shown = PointEditorLayout(process, point);
    auto label = [](TPointEditorField f) { return PointEditorLabel(f); };
    // The locals start from the point's current values, so hidden fields are written back
    // unchanged.
    double sensitivity = point.EtrSense;
    if (shown.Sensitivity) {
        const TFieldCheck check
            = ReadNumbers({{PointSensitivityField, label(PointSensitivityField), in.Sensitivity, false, sensitivity}});
        if (!check.Passed)
            return check;
        // A sensitivity of zero is refused even though it is a valid number.
        if (sensitivity == 0.0)
            return TFieldCheck::Fail(PointSensitivityField, StringText(kZeroSensitivity));
    }
    double target = 0.0, deviation = point.MaxTargetError, travel = point.MaxTravel;
    double randomRtd = point.SluchEffRtd, randomThermostat = point.SluchEffThermo;
    // The target is always read and may be negative. The other fields are read only when shown and
    // must not be negative.
    TFieldCheck check = ReadNumbers({{PointTargetField, label(PointTargetField), in.Target, true, target}});
    if (check.Passed && shown.Deviation)
        check = ReadNumbers({{PointDeviationField, label(PointDeviationField), in.Deviation, false, deviation},
                             {PointTravelField, label(PointTravelField), in.Travel, false, travel}});
    if (check.Passed && shown.RandomEffects)
        check = ReadNumbers({{PointRandomRtdField, label(PointRandomRtdField), in.RandomRtd, false, randomRtd},
                             {PointRandomThermostatField, label(PointRandomThermostatField), in.RandomThermostat, false,
                              randomThermostat}});
    if (!check.Passed)
        return check;

    // The point stores float, so the parsed double is narrowed here.
    point.TargetValue = float(target);
    if (shown.Deviation) {
        point.MaxTargetError = float(deviation);
        point.MaxTravel = float(travel);
    }
    // Reference is optional. When the operator picked nothing, the point keeps its reference.
    if (shown.Reference && in.Reference) {
        point.EtalonType = in.Reference->first;
        point.EtalonChannel = in.Reference->second;
    }
    if (shown.Sensitivity)
        point.EtrSense = sensitivity;
    if (shown.RandomEffects) {
        point.SluchEffRtd = randomRtd;
        point.SluchEffThermo = randomThermostat;
    }
    return {};
}

// ---------------------------------------------------------------------------------------
// Additional-parameter entry

TEntryChannelLayout EntryChannelLayout(const TCalibrator& process, const TMeasureChannel& channel)
{
    const TSignalKind kind = KindOf(process, channel);
    TEntryChannelLayout layout;
    layout.Class = kind == TSignalKind::Rtd || kind == TSignalKind::Tc;
    layout.ThermocoupleClass = kind == TSignalKind::Tc;
    layout.Make = kind == TSignalKind::Rtd && IsPlatinum2009(process, channel);
    layout.Tolerance = IsUnifiedSignal(kind) || kind == TSignalKind::Resistance;
    layout.Display = process.General.ProcessKind == Codes::UnifiedInput;
    // The RTD type field shows for a 2009 process whose channel still carries a pre-2009 type code
    // below 5.
    layout.RtdType = kind == TSignalKind::Rtd && process.General.ProcessKind == Codes::Rtd2009 && channel.RtdType < kFirst2009Type;
    // the make of the platinum type proposed
    if (layout.RtdType) {
        // Rtd2009TypeOf proposes the 2009 type that corresponds to the old code. The make is asked
        // when the proposal is type 5 or 6.
        const uint8_t proposed = Codes::Rtd2009TypeOf(channel.RtdType);
        layout.Make = proposed == 5 || proposed == 6;
    }
    return layout;
}

QString EntryToleranceLabel()
{
    return QStringLiteral("Допуск, %");
}

QString EntryClassLabel(bool thermocouple)
{
    return StringText(thermocouple ? StringId::kLabelTcClass : StringId::kLabelRtdClass);
}

TFieldCheck LeaveEntryChannelPage(const TCalibrator& process, TMeasureChannel& channel, const TEntryChannelInput& in)
{
    const TEntryChannelLayout shown = EntryChannelLayout(process, channel);
    const QString toleranceLabel = EntryToleranceLabel();
    double tolerance = 0.0;
    if (shown.Tolerance) {
        if (Empty(in.Tolerance))
            return TFieldCheck::Fail(EntryToleranceField, MissingValueText(FieldName(toleranceLabel)));
        // A negative tolerance is reported with the same not-a-number message as unreadable text.
        if (!ParseNumberText(in.Tolerance, tolerance) || tolerance < 0.0)
            return TFieldCheck::Fail(EntryToleranceField, NotANumberText(toleranceLabel, in.Tolerance));
        if (tolerance == 0.0)
            return TFieldCheck::Fail(EntryToleranceField, StringFormat(kZeroTolerance, {FieldName(toleranceLabel)}));
    }
    // When the RTD type field is shown, only codes 5 through 8 are accepted.
    if (shown.RtdType && (in.RtdType < kFirst2009Type || in.RtdType >= kRtdTypeCodes))
        return TFieldCheck::Fail(EntryRtdTypeField, StringText(kRtdTypeForKind));
    // A class below 0 means none was picked from the list.
    if (shown.Class && in.Class < 0)
        return TFieldCheck::Fail(EntryClassField, MissingValueText(FieldName(EntryClassLabel(shown.ThermocoupleClass))));

    if (shown.Tolerance)
        channel.MaxError = tolerance;
    if (shown.RtdType)
        channel.RtdType = uint8_t(in.RtdType);
    // The RTD class, and the make when it is shown, are written only for an RTD. For a
    // thermocouple, the same Class input goes to TcClass instead. A make below 0 is clamped to 0.
    if (shown.Class && !shown.ThermocoupleClass) {
        channel.RtdClass = uint8_t(in.Class);
        if (shown.Make)
            channel.RtdMake = uint8_t(std::max(0, in.Make));
    }
    if (shown.ThermocoupleClass)
        channel.TcClass = uint8_t(in.Class);
    if (shown.Display) {
        // std::max clamps a "none" choice of -1 to 0 before the narrowing cast.
        channel.View = uint8_t(std::max(0, in.View));
        channel.MeasureType = uint8_t(std::max(0, in.MeasureType));
        channel.Units = in.Units;
    }
    return {};
}

QString EntryPointLabel(TEntryPointField field)
{
    switch (field) {
    case EntryInstabilityField: return QStringLiteral("Нестабильность ЭТС за\nмежповер. интервал,°С");
    case EntryCalibrationField: return QStringLiteral("U градуировки ЭТС\n (Расш.неопр.), °С");
    case EntrySensitivityField: return QStringLiteral("Чувствительность ЭТС\n в данной точке, Ом/°С");
    case EntryRandomRtdField: return QStringLiteral("Случайные эффекты изм. ТС\n в данной точке u(r lab2), Ом");
    case EntryRandomThermostatField: return QStringLiteral("Случ. эффекты термостата\n     в точке u(r lab1), Ом");
    case kEntryPointFieldCount: break;
    }
    return QString();
}

// Instability and calibration uncertainty belong to the reference thermometer as a whole, so only
// the first point asks for them.
bool EntryPointShows(int pointIndex, TEntryPointField field)
{
    return pointIndex == 0 || (field != EntryInstabilityField && field != EntryCalibrationField);
}

TRefThermistorRec& EntryThermometer(TCalibrator& process)
{
    // If the process has no reference yet, one is added with both parts reset, so the first point
    // has somewhere to put its coefficients.
    if (process.Etalons.empty()) {
        TEtalon empty;
        empty.ResetThermistor();
        empty.ResetThermocouple();
        process.Etalons.push_back(empty);
    }
    return process.Etalons.front().Thermistor;
}

TFieldCheck LeaveEntryPointPage(TCalibrator& process, int pointIndex, const std::array<QString, kEntryPointFieldCount>& texts)
{
    // An index outside the points fails on the sensitivity field with the generic missing-value
    // message.
    if (pointIndex < 0 || size_t(pointIndex) >= process.Points.size())
        return TFieldCheck::Fail(EntrySensitivityField, StringText(kMissingValue));
    // every shown field is required; then each must be a number not below 0
    for (int f = 0; f < kEntryPointFieldCount; ++f) {
        const auto field = TEntryPointField(f);
        if (EntryPointShows(pointIndex, field) && Empty(texts[size_t(f)]))
            return TFieldCheck::Fail(f, MissingValueText(FieldName(EntryPointLabel(field))));
    }
    // Hidden fields keep 0 here. They are hidden only on points after the first, and those points
    // never write them.
    std::array<double, kEntryPointFieldCount> values{};
    for (int f = 0; f < kEntryPointFieldCount; ++f) {
        const auto field = TEntryPointField(f);
        if (!EntryPointShows(pointIndex, field))
            continue;
        // Every point field must be a number that is not negative.
        if (const auto problem = ReadFieldNumber(EntryPointLabel(field), texts[size_t(f)], false, values[size_t(f)]))
            return TFieldCheck::Fail(f, *problem);
    }
    // The point page is where a missing sensitivity is asked for: 0 would leave it missing.
    if (values[EntrySensitivityField] == 0.0)
        return TFieldCheck::Fail(EntrySensitivityField, StringText(kZeroSensitivity));

    if (pointIndex == 0) {
        TRefThermistorRec& thermometer = EntryThermometer(process);
        // Only the first point writes the thermometer coefficients. Later points write only their
        // own values below.
        thermometer.Coeffs[CoeffInstability] = values[EntryInstabilityField];
        thermometer.Coeffs[CoeffGraduationU] = values[EntryCalibrationField];
    }
    TTemperPointSettings& point = process.Points[size_t(pointIndex)];
    point.EtrSense = values[EntrySensitivityField];
    point.SluchEffRtd = values[EntryRandomRtdField];
    point.SluchEffThermo = values[EntryRandomThermostatField];
    return {};
}
