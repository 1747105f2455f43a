/*
 * Builds the result tree the operator sees. BuildResultTree clears the tree and adds the root
 * label and the process type and kind lines. Then, if the process is evaluated, it adds an archive
 * description and the verification channels, or the series channels. For a verification, each
 * channel is evaluated once by EvaluateChannelValues. Each point gets lines chosen by process
 * kind, any reason the evaluation gave, and a verdict. The channel ends with its conclusion.
 * ResultCodes gets one code per channel, in channel order. The first code that is not a pass
 * decides the process conclusion.
 */
#include "evaluation/result_tree.h"

#include "evaluation/channel_evaluation.h"
#include "evaluation/missing_inputs.h"
#include "evaluation/point_evaluation.h"
#include "evaluation/result_keys.h"
#include "evaluation/uncertainty_budget.h"
#include "metrology/metrology_error.h"
#include "metrology/number_format.h"
#include "metrology/signal_scaling.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/device_profile.h"
#include "model/string_ids.h"
#include "model/string_table.h"

#include <algorithm>

namespace {


// String-table ids of the tree's own labels and texts; those shared with other files
// are named in model/string_ids.h and evaluation/result_keys.h.
enum : int {
    kRoot = 510,
    kInputSignalLine = 514,         // "Входной сигнал ИП: "
    kOutputSignalLine = 515,        // "Выходной сигнал ИП: "
    kTypeLine = 516,                // "Тип: "
    kLowMeasure = 88,
    kHighMeasure = 89,
    kMaxError = 92,
    kPointHeading = 392,
    kConclusion = 566,
    kOverload = 561,                // "---"
    // series
    kDateTime = 492,
    kRange = 670,
    kMeasuredValue = 671,
    // unified signals
    kSignalValue = 312,
    kError = 313,
    // resistance thermometers
    kRtdRefTemperature = 540,
    kRtdResistance = 541,
    kR0 = 542,
    kDeltaR0 = 543,
    kR0Tolerance = 544,
    kW100 = 545,
    kW100Min = 546,
    kRtdTemperature = 547,
    kRtdDeltaT = 548,
    kRtdTolerance = 549,
    kExpandedU = 550,
    kCoverageFactor = 553,
    kEffectiveDof = 554,
    kDeltaTUp = 551,
    kDeltaTDown = 552,
    kCelsiusRtd = 555,
    kOhm = 556,
    kBudgetRandomRtd = 580,
    kBudgetThermostat = 581,
    kBudgetEtrCalibration = 582,
    kBudgetMeterError = 583,
    kBudgetMeterResolution = 584,
    kBudgetEtrInstability = 585,
    kBudgetVertical = 586,
    kBudgetHorizontal = 587,
    kBudgetEtrSensitivity = 588,
    kBudgetRtdSensitivity = 589,
    kBudgetCombinedT = 590,
    kBudgetCombinedR = 591,
    kBudgetRandomThermostat = 592,
    kExpandedUC = 593,
    kBudgetGroup = 600,
    kBudgetThermostatGroup = 601,
    kBudgetRtdGroup = 602,
    // thermocouples
    kTcEmf = 610,
    kTcRefEmf = 611,
    kTcColdJunction = 612,
    kTcReducedEmf = 613,
    kTcReducedRefEmf = 614,
    kTcRefTemperature = 615,
    kTcNominalEmf = 616,
    kTcDeltaE = 617,
    kTcTemperature = 618,
    kTcDeltaT = 619,
    kTcTolerance = 620,
    kCelsiusTc = 625,
    kMillivoltTc = 626,
};

// Unit text of the percent error line of a unified-signal point.
const QString kPercent = QStringLiteral("%");

// Label text of labelId, then ": ", then the value. Labels such as kTypeLine are joined by plain
// concatenation instead, and do not go through here.
QString Line(int labelId, const QString& value)
{
    return StringText(labelId) + QStringLiteral(": ") + value;
}

QString Plain(int decimals, int unitId, double value)
{
    return FormatPlainUnit(decimals, StringText(unitId), value);
}

// Undetermined and any other code give the ResultText::None text, not "не определено".
QString VerdictText(TTreeResultCode code)
{
    switch (code) {
    case TreePassed: return StringText(ResultText::Passed);
    case TreeFailed: return StringText(ResultText::Failed);
    default: return StringText(ResultText::None);
    }
}

// Every result except ChannelPassed and ChannelFailed becomes TreeUndetermined,
// ChannelUndetermined included.
TTreeResultCode TreeCodeOf(int channelResult)
{
    switch (channelResult) {
    case ChannelPassed: return TreePassed;
    case ChannelFailed: return TreeFailed;
    default: return TreeUndetermined;
    }
}

// ---------------------------------------------------------------------------------------
// Description of an archive verification

QString RtdDescription(uint8_t kind, uint8_t rtdType, uint8_t make, uint8_t nominal, uint8_t rtdClass)
{
    // The make line is added only for Rtd2009 with rtdType 5 or 6. All other cases go straight
    // from the type to the nominal and the class.
    QString text = StringText(kTypeLine) + Codes::Text(Codes::RtdTypeBase, rtdType);
    if (kind == Codes::Rtd2009 && (rtdType == 5 || rtdType == 6))
        text += QStringLiteral(", ") + Line(ResultKey::RtdMake, Codes::Text(Codes::RtdMakeBase, make));
    return text + QStringLiteral(", ") + Codes::Text(Codes::NominalBase1, nominal) + QStringLiteral(", ")
           + Line(StringId::kLabelRtdClass, Codes::Text(Codes::RtdClassBase, rtdClass));
}

// Unit of the measured quantity of a unified-signal channel: its own units for another
// quantity, else °C.
QString MeasureUnit(const TMeasureChannel& channel)
{
    // MeasureType 1 uses the channel's own trimmed units. Any other value gives the °C text.
    return channel.MeasureType == 1 ? channel.Units.trimmed() : StringText(ResultText::Celsius);
}

void AddDescription(TResultTreeNode& root, const TCalibrator& process)
{
    const uint8_t kind = process.General.ProcessKind;
    // The first channel stands for the whole process. With no channels, only the input-signal line
    // and the generator's type line are written.
    const TMeasureChannel* first = process.Channels.empty() ? nullptr : &process.Channels.front();
    if (first) {
        root.Add(StringText(kOutputSignalLine) + Codes::Text(StringId::kArchiveSignalNames, process.SignalType(*first)));
        switch (kind) {
        case Codes::UnifiedInput: {
            // the range of the measured quantity, in its own unit
            const QString unit = MeasureUnit(*first);
            root.Add(StringText(kTypeLine) + Line(kLowMeasure, FormatDecimals(3, 6, first->LowMeasure)) + QLatin1Char(' ')
                     + unit + QStringLiteral(", ") + Line(kHighMeasure, FormatDecimals(3, 6, first->HighMeasure))
                     + QLatin1Char(' ') + unit);
            break;
        }
        case Codes::Thermocouple:
            root.Add(StringText(kTypeLine) + Codes::Text(Codes::TcTypeBase, process.Meaning(*first).TcType) + QStringLiteral(", ")
                     + StringText(StringId::kLabelTcClass) + QLatin1Char(' ') + Codes::Text(Codes::TcClassBase, first->TcClass));
            break;
        case Codes::Rtd1994:
        case Codes::Rtd2009:
            root.Add(RtdDescription(kind, first->RtdType, first->RtdMake, process.RtdNominal(*first), first->RtdClass));
            break;
        default: break;
        }
    }

    const TChannelGenerate& gen = process.GenChannel;
    root.Add(StringText(kInputSignalLine) + Codes::Text(StringId::kArchiveSignalNames, gen.Signal));
    // For generator signal 6 the type line of the generator is left out.
    constexpr uint8_t kVirtualGenerator = 6;
    if (gen.Signal != kVirtualGenerator) {
        if (kind == Codes::Thermocouple)
            root.Add(StringText(kTypeLine) + Codes::Text(Codes::TcTypeBase, gen.TcType));
        else if (kind == Codes::Rtd1994 || kind == Codes::Rtd2009)
            root.Add(StringText(kTypeLine) + Codes::Text(Codes::RtdTypeBase, gen.RtdType) + QStringLiteral(", ")
                     + Codes::Text(Codes::NominalBase1, gen.RtdNominal));
    }
    if (first) {
        // The maximum error line exists only for unified input, with ",%: " after the label and 4
        // decimals.
        if (kind == Codes::UnifiedInput)
            root.Add(StringText(kMaxError) + QStringLiteral(",%: ") + FormatDecimals(1, 4, first->MaxError));
        root.Add(Line(StringId::kLabelMeasureUnits, first->Units));
    }
}

// ---------------------------------------------------------------------------------------
// Lines of a point, by process kind; each returns the point's outcome.

TTreeResultCode AddSignalPoint(TResultTreeNode& node, const TCalibrator& process, int i, const TSignalPoint& p)
{
    // i must be a valid channel index; the caller passes indexes from the loop over
    // process.Channels.
    const TMeasureChannel& channel = process.Channels[size_t(i)];
    // An incomplete point writes no lines at all.
    if (!p.Complete)
        return TreeUndetermined;
    if (p.ReferenceMeasureType == 1) {
        // Archive data keeps the reference's own decimals. A live process uses the channel
        // precision.
        const int decimals = process.ArchiveSource ? p.ReferenceDecimals : channel.Precision;
        node.Add(Line(StringId::kLabelReference, FormatPlainUnit(decimals, MeasureUnit(channel), p.Reference)));
    } else {
        node.Add(Line(StringId::kLabelReference, Plain(3, kCelsiusRtd, p.Reference)));
    }
    QString text;
    // If ReadingTextUnit returns false, the reading is shown as the overload text in place of a
    // value.
    const bool shown = ReadingTextUnit(process.DeviceType, channel, p.ReferenceDecimals, p.Mean, text);
    node.Add(Line(kSignalValue, shown ? text : StringText(kOverload)));
    node.Add(Line(kError, FormatPlainUnit(2, kPercent, p.Error)));
    return p.Passed ? TreePassed : TreeFailed;
}

TTreeResultCode AddTcPoint(TResultTreeNode& node, const TCalibrator& process, const TTcPoint& p)
{
    if (!p.Complete)
        return TreeUndetermined;
    // An archive source shows only the three temperature lines. A live process shows the whole emf
    // chain first.
    if (process.ArchiveSource) {
        node.Add(Line(kTcRefTemperature, Plain(3, kCelsiusTc, p.RefTemperature)));
        node.Add(Line(kTcTemperature, Plain(3, kCelsiusTc, p.Reading.Temperature)));
        node.Add(Line(kTcDeltaT, Plain(3, kCelsiusTc, p.DeltaT)));
    } else {
        node.Add(Line(kTcEmf, Plain(3, kMillivoltTc, p.Reading.Emf)));
        node.Add(Line(kTcRefEmf, Plain(3, kMillivoltTc, p.RefEmf)));
        node.Add(Line(kTcColdJunction, Plain(3, kCelsiusTc, p.Reading.ColdJunction)));
        node.Add(Line(kTcReducedEmf, Plain(3, kMillivoltTc, p.Reading.ReducedEmf)));
        node.Add(Line(kTcReducedRefEmf, Plain(3, kMillivoltTc, p.ReducedRefEmf)));
        node.Add(Line(kTcRefTemperature, Plain(3, kCelsiusTc, p.RefTemperature)));
        node.Add(Line(kTcNominalEmf, Plain(3, kMillivoltTc, p.NominalEmf)));
        node.Add(Line(kTcDeltaE, Plain(3, kMillivoltTc, p.DeltaE)));
        node.Add(Line(kTcTemperature, Plain(3, kCelsiusTc, p.Reading.Temperature)));
        node.Add(Line(kTcDeltaT, Plain(3, kCelsiusTc, p.DeltaT)));
    }
    // A tolerance that is not defined writes "?" and ends as undetermined, whatever Passed says.
    if (!p.ToleranceDefined) {
        node.Add(Line(kTcTolerance, StringText(ResultKey::UndefinedText)));
        return TreeUndetermined;
    }
    node.Add(Line(kTcTolerance, Plain(3, kCelsiusTc, p.Tolerance)));
    // The tolerance line is written first, so an out-of-range point still shows it before it ends
    // undetermined.
    if (p.OutsideRange)
        return TreeUndetermined;
    return p.Passed ? TreePassed : TreeFailed;
}

// Nests a budget group that holds an RTD subgroup, a thermostat subgroup, and then the two
// combined lines. MeterError and MeterResolution appear in both subgroups. Every value gets 5
// decimals.
void AddBudget(TResultTreeNode& node, const TRtdPoint& p)
{
    const TUncertaintyBudgetRec& b = p.Budget;
    // every component is shown in ohms, whatever its label says
    auto add = [](TResultTreeNode& group, int labelId, double value) {
        group.Add(Line(labelId, Plain(5, kOhm, value)));
    };
    TResultTreeNode& budget = node.Add(StringText(kBudgetGroup));
    TResultTreeNode& rtd = budget.Add(StringText(kBudgetRtdGroup));
    add(rtd, kBudgetRandomRtd, b.RandomRtd);
    add(rtd, kBudgetMeterError, b.MeterError);
    add(rtd, kBudgetMeterResolution, b.MeterResolution);
    add(rtd, kBudgetVertical, b.VerticalGradient);
    add(rtd, kBudgetHorizontal, b.HorizontalGradient);
    add(rtd, kBudgetRtdSensitivity, b.RtdSensitivityOhm);
    TResultTreeNode& thermostat = budget.Add(StringText(kBudgetThermostatGroup));
    add(thermostat, kBudgetRandomThermostat, b.RandomThermostat);
    add(thermostat, kBudgetThermostat, b.ThermostatInstability);
    add(thermostat, kBudgetEtrCalibration, b.EtrCalibration);
    add(thermostat, kBudgetEtrInstability, b.EtrInstability);
    add(thermostat, kBudgetMeterError, b.MeterError);
    add(thermostat, kBudgetMeterResolution, b.MeterResolution);
    // The reference sensitivity line appears only when the reference kind is not None.
    if (p.RefKind != TSignalKind::None)
        add(thermostat, kBudgetEtrSensitivity, b.EtrSensitivity);
    add(budget, kBudgetCombinedR, b.CombinedResistance);
    add(budget, kBudgetCombinedT, b.CombinedTemperature);
}

TTreeResultCode AddRtdPoint(TResultTreeNode& node, const TCalibrator& process, const TRtdPoint& p)
{
    // A point without a reading shows no lines and has no verdict.
    if (!p.HasReading)
        return TreeUndetermined;
    const QString undefined = StringText(ResultKey::UndefinedText);
    node.Add(Line(kRtdRefTemperature, Plain(3, kCelsiusRtd, p.RefTemperature)));
    node.Add(Line(kRtdResistance, Plain(3, kOhm, p.Resistance)));

    // Rtd2009 path: the temperature and deviation lines, then the budget only once it is computed.
    // Each missing stage returns undetermined after the lines already written.
    if (process.General.ProcessKind == Codes::Rtd2009) {
        node.Add(Line(kRtdTemperature, Plain(3, kCelsiusRtd, p.Temperature)));
        node.Add(Line(kRtdDeltaT, Plain(3, kCelsiusRtd, p.DeltaT)));
        if (!p.HasBudget)
            return TreeUndetermined;
        AddBudget(node, p);
        node.Add(Line(kExpandedU, Plain(5, kOhm, p.U)));
        node.Add(Line(kExpandedUC, Plain(3, kCelsiusRtd, p.Budget.ExpandedUncertaintyC)));
        node.Add(Line(kCoverageFactor, FormatPlain(2, p.Budget.CoverageFactor)));
        node.Add(Line(kEffectiveDof, DegreesOfFreedomText(p.Budget.EffectiveDof)));
        // Without a deviation, the budget lines stay, but the tolerance and the two ΔT lines are
        // left out.
        if (!p.HasDeviation)
            return TreeUndetermined;
        node.Add(Line(kRtdTolerance, p.LimitDefined ? Plain(3, kCelsiusRtd, p.Limit) : undefined));
        node.Add(Line(kDeltaTUp, Plain(3, kCelsiusRtd, p.DeltaTUp)));
        node.Add(Line(kDeltaTDown, Plain(3, kCelsiusRtd, p.DeltaTDown)));
    } else {
        if (!p.HasDeviation)
            return TreeUndetermined;
        // The method chooses the lines. A limit that is not defined is shown as "?" in each case.
        switch (p.Method) {
        case TRtdMethod::TwoPointR0:
            node.Add(Line(kR0, Plain(3, kOhm, p.R0)));
            node.Add(Line(kDeltaR0, Plain(3, kOhm, p.DeltaR0)));
            node.Add(Line(kR0Tolerance, p.LimitDefined ? Plain(3, kOhm, p.Limit) : undefined));
            break;
        case TRtdMethod::TwoPointW100:
            // W100 and its minimum are ratios, so they are written with an empty unit.
            node.Add(Line(kW100, FormatPlainUnit(5, QString(), p.W100)));
            node.Add(Line(kW100Min, p.LimitDefined ? FormatPlainUnit(5, QString(), p.Limit) : undefined));
            break;
        case TRtdMethod::General:
            node.Add(Line(kRtdTemperature, Plain(3, kCelsiusRtd, p.Temperature)));
            node.Add(Line(kRtdDeltaT, Plain(3, kCelsiusRtd, p.DeltaT)));
            node.Add(Line(kRtdTolerance, p.LimitDefined ? Plain(3, kCelsiusRtd, p.Limit) : undefined));
            break;
        }
    }
    // Both paths end here. An undefined limit or an out-of-range point is undetermined even if
    // Passed is set.
    if (!p.LimitDefined || p.OutsideRange)
        return TreeUndetermined;
    return p.Passed ? TreePassed : TreeFailed;
}

using TPointValues = decltype(TPointEvaluation::Values);

// A point beyond the store's points, which the channel's evaluation leaves out, evaluated
// for its lines only; nothing when the metrology stops it.
TPointValues ValuesBeyondTheStore(const TCalibrator& process, int i, int k, TRtdChannelState& rtd, TTcChannelState& tc)
{
    // rtd and tc are made once per channel by AddVerification and passed to every call. The state
    // one point leaves is therefore seen by the next point of the same channel that goes through
    // here.
    try {
        switch (process.General.ProcessKind) {
        case Codes::UnifiedInput: {
            TSignalPoint p;
            EvaluateSignalPoint(process, i, k, p);
            return p;
        }
        case Codes::Thermocouple: {
            TTcPoint p;
            EvaluateTcPoint(process, i, k, tc, p);
            return p;
        }
        // Both RTD kinds and any kind not listed above are evaluated as RTD points.
        default: {
            TRtdPoint p;
            EvaluateRtdPoint(process, i, k, rtd, p);
            return p;
        }
        }
    } catch (const TMetrologyError&) {
        return {};
    }
}

// The lines of a point from what its evaluation computed, and its outcome; a point whose
// inputs were never entered shows none.
TTreeResultCode AddPointLines(TResultTreeNode& node, const TCalibrator& process, int i, bool inputsComplete,
                              const TPointValues& values)
{
    // Incomplete inputs give no lines, whatever values were passed in.
    if (!inputsComplete)
        return TreeUndetermined;
    // The values are dispatched on the type they hold. A value that is none of the three types is
    // undetermined.
    if (const TSignalPoint* p = std::get_if<TSignalPoint>(&values))
        return AddSignalPoint(node, process, i, *p);
    if (const TTcPoint* p = std::get_if<TTcPoint>(&values))
        return AddTcPoint(node, process, *p);
    if (const TRtdPoint* p = std::get_if<TRtdPoint>(&values))
        return AddRtdPoint(node, process, *p);
    return TreeUndetermined;
}

// The channels and points of a verification, from the evaluation the protocol prints
// (channel_evaluation), walked once per channel, so screen and paper agree: a point the
// evaluation left without a verdict shows its reason, and each channel ends with the
// evaluation's conclusion for it.
void AddVerification(TResultTree& tree, const TCalibrator& process)
{
    // Collects one "channel N: reason" text for each undetermined channel that has a reason, for
    // the process-level reason line.
    QStringList undetermined;
    for (size_t i = 0; i < process.Channels.size(); ++i) {
        const int ci = int(i);
        TResultTreeNode& channelNode = tree.Root.Add(StringFormat(StringId::kFmtChannel, {i + 1}));
        // The evaluation is computed once per channel. Its Points list may be shorter than
        // process.Points.
        const TChannelEvaluation evaluation = EvaluateChannelValues(process, ci);
        const int result = evaluation.Result;
        // A gap at channel level marks every point of the channel as incomplete.
        const bool channelComplete = ChannelInputGaps(process, ci).empty();
        // Each channel starts from fresh states, so the sequential evaluation never runs across
        // channels.
        TRtdChannelState rtd;
        TTcChannelState tc;
        for (size_t k = 0; k < process.Points.size(); ++k) {
            const int pk = int(k);
            TResultTreeNode& pointNode = channelNode.Add(StringFormat(kPointHeading, {k + 1}));
            const bool inputsComplete = channelComplete && PointInputGaps(process, ci, pk).empty();
            // Example: with 12 points and 10 evaluated ones, points 11 and 12 are evaluated here
            // if their inputs are complete. Such points carry no evaluation reason.
            const TPointEvaluation* evaluated = k < evaluation.Points.size() ? &evaluation.Points[k] : nullptr;
            const TPointValues beyond =
                !evaluated && inputsComplete ? ValuesBeyondTheStore(process, ci, pk, rtd, tc) : TPointValues();
            TTreeResultCode outcome =
                AddPointLines(pointNode, process, ci, inputsComplete, evaluated ? evaluated->Values : beyond);
            // A reason from the evaluation overrides the outcome of the lines. The lines already
            // written stay above it.
            const QString reason = evaluated ? JoinGapTexts(evaluated->Reasons) : QString();
            if (!reason.isEmpty()) {
                pointNode.Add(Line(ResultKey::Reason, reason));
                outcome = TreeUndetermined;
            }
            pointNode.Add(Line(kConclusion, VerdictText(outcome)));
        }
        const QString channelReason = JoinGapTexts(evaluation.Reasons);
        // The channel's reason is shown only when the channel itself is undetermined.
        if (result == ChannelUndetermined && !channelReason.isEmpty()) {
            channelNode.Add(Line(ResultKey::Reason, channelReason));
            undetermined.push_back(StringFormat(StringId::kFmtChannelPrefix, {i + 1}) + channelReason);
        }
        channelNode.Add(Line(kConclusion, ChannelVerdictText(result)));
        // One code for each channel, in channel order; the process conclusion below reads them.
        tree.ResultCodes.push_back(TreeCodeOf(result));
    }
    // The first channel that did not pass decides; no channel at all gives no conclusion.
    TTreeResultCode conclusion = tree.ResultCodes.empty() ? TreeUndetermined : TreePassed;
    // With no channels at all, the NoChannels gap text becomes the only reason.
    if (tree.ResultCodes.empty())
        undetermined.push_back(TInputGap{TInputGapKind::NoChannels}.Text());
    // Example: the codes passed, failed, undetermined give failed. The codes passed, undetermined,
    // failed give undetermined.
    for (uint8_t c : tree.ResultCodes) {
        if (c != TreePassed) {
            conclusion = TTreeResultCode(c);
            break;
        }
    }
    // Why the process has no conclusion, channel by channel, just above it.
    if (conclusion == TreeUndetermined && !undetermined.isEmpty())
        tree.Root.Add(Line(ResultKey::Reason, undetermined.join(QStringLiteral("; "))));
    // The root always ends with a conclusion line, even with no channels.
    tree.Root.Add(Line(kConclusion, VerdictText(conclusion)));
}

// One node per channel, numbered from 1 with the point heading format. Each node holds the serial,
// the date and time, the signal description and the mean of the first measure set.
void AddSeries(TResultTree& tree, const TCalibrator& process)
{
    for (size_t i = 0; i < process.Channels.size(); ++i) {
        const TMeasureChannel& channel = process.Channels[i];
        TResultTreeNode& node = tree.Root.Add(StringFormat(kPointHeading, {i + 1}));
        node.Add(Line(StringId::kLabelSensorSerial, channel.Serial));
        node.Add(Line(kDateTime, FromDayCount(channel.ChanDateTime).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))));
        // The decimals come from the signal kind, and only voltage changes them: VoltRange 0 or 1
        // gives 6, any higher range gives 4.
        int decimals = SignalDecimals(process.KindOf(channel));
        switch (process.KindOf(channel)) {
        case TSignalKind::Tc:
            node.Add(Line(StringId::kLabelTcType, Codes::Text(Codes::TcTypeBase, process.Meaning(channel).TcType)));
            break;
        case TSignalKind::Rtd:
            node.Add(Line(StringId::kLabelRtdType, Codes::Text(Codes::RtdTypeBase, channel.RtdType)));
            node.Add(Line(StringId::kLabelRtdNominal, Codes::NominalText(process.DeviceType, process.RtdNominal(channel))));
            break;
        case TSignalKind::Current:
            node.Add(Line(StringId::kLabelSignal, SignalTypeName(process.DeviceType, channel)));
            break;
        case TSignalKind::Voltage:
            node.Add(Line(StringId::kLabelSignal, SignalTypeName(process.DeviceType, channel)));
            node.Add(Line(kRange, Codes::Text(Codes::VoltRangeBase2, channel.VoltRange)));
            decimals = channel.VoltRange <= 1 ? 6 : 4;
            break;
        case TSignalKind::Resistance:
            node.Add(Line(StringId::kLabelSignal, SignalTypeName(process.DeviceType, channel)));
            node.Add(Line(kRange, Codes::Text(Codes::GenResistRangeBase, channel.ResistRange)));
            node.Add(Line(StringId::kLabelWireScheme, Codes::Text(Codes::WireSchemeBase, channel.WireScheme)));
            break;
        default: break;
        }
        QString value;
        // A TMetrologyError while reading the mean writes the "<нет>" text instead of a value.
        try {
            value = FormatPlainUnit(decimals, SignalUnitName(process.DeviceType, channel), SampleMean(MeasureSet(channel, 0)));
        } catch (const TMetrologyError&) {
            value = StringText(ResultText::None);
        }
        node.Add(Line(kMeasuredValue, value));
    }
}

} // namespace

// The returned reference points into Children. It should be used before the same node gets another
// child, because that child may reallocate Children.
TResultTreeNode& TResultTreeNode::Add(const QString& text)
{
    Children.push_back(TResultTreeNode{text, {}});
    return Children.back();
}

// Returns the first child in insertion order whose text starts with prefix, or nullptr if there is
// none. An empty prefix matches the first child.
const TResultTreeNode* TResultTreeNode::Child(const QString& prefix) const
{
    for (const TResultTreeNode& c : Children)
        if (c.Text.startsWith(prefix))
            return &c;
    return nullptr;
}

// Resets the root, the expanded flag and the codes, so a rebuild never appends to an old tree.
void TResultTree::Clear()
{
    Root = TResultTreeNode();
    Expanded = false;
    ResultCodes.clear();
}

void BuildResultTree(TResultTree& tree, TCalibrator& process)
{
    tree.Clear();
    // An archive source is marked opened here, so it always passes the opened check below.
    if (process.ArchiveSource)
        process.ArchiveOpened = 1;
    tree.Root.Text = StringText(kRoot);
    tree.Root.Add(StringText(StringId::kLabelProcessType) + Codes::Text(Codes::ProcessTypeBase, process.General.ProcessType));
    tree.Root.Add(StringText(StringId::kLabelProcessKind) + Codes::Text(Codes::ProcessKindBase, process.General.ProcessKind));

    // Results are built only if the device profile has results, a process type is set and the
    // archive is opened.
    const bool evaluated = DeviceProfileOf(process.DeviceType).HasResults && process.General.ProcessType != Codes::NoProcessType
                           && process.ArchiveOpened;
    if (evaluated) {
        // A process type other than verification or series leaves only the two header lines under
        // the root.
        if (process.General.ProcessType == Codes::Verification) {
            if (process.ArchiveSource)
                AddDescription(tree.Root, process);
            AddVerification(tree, process);
        } else if (process.General.ProcessType == Codes::Series) {
            AddSeries(tree, process);
        }
    }
    // The tree is marked expanded even when no results were added.
    tree.Expanded = true;
}
