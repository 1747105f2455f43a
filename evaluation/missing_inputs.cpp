#include "evaluation/missing_inputs.h"

#include "evaluation/point_evaluation.h"
#include "metrology/reference_texts.h"
#include "metrology/signal_scaling.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/device_profile.h"
#include "model/string_ids.h"
#include "model/string_table.h"

#include <QStringList>

#include <algorithm>

namespace {


constexpr int kAtPoint = 1719;          // " в точке %u"

// Codes that were never entered: the calibrator's archive leaves 255 for a class and −1
// for a tolerance; anything beyond the known codes is no class or type at all.
constexpr uint8_t kTcClassCount = 3;
constexpr uint8_t kRtdClassCount = 4;
constexpr uint8_t kTcTypeCount = 13;
constexpr uint8_t kRtdTypeCount = 9;
constexpr uint8_t kTransferFunctionCount = 3;
constexpr uint8_t kFirstRtd2009Type = 5;

void Add(TInputGapVector& gaps, const TInputGap& gap)
{
    if (std::find(gaps.begin(), gaps.end(), gap) == gaps.end())
        gaps.push_back(gap);
}

void Add(TInputGapVector& gaps, TInputGapKind kind, int channel, int point = -1)
{
    Add(gaps, TInputGap{kind, channel, point});
}

bool NamesChannelInText(TInputGapKind kind)
{
    return kind == TInputGapKind::EtrRecord || kind == TInputGapKind::EtcRecord
           || kind == TInputGapKind::ReferenceNoTemperature || kind == TInputGapKind::ReferenceSensor;
}

// What a measuring channel of a thermometer or thermocouple verification needs to give
// the reference temperature of a point: a reference instrument (checked by the caller) or
// the nominal characteristic of its own sensor, as a measured channel of that kind.
void AddReferenceSensorGaps(const TCalibrator& process, TInputGapVector& gaps, const TMeasureChannel& reference, int r)
{
    switch (process.KindOf(reference)) {
    case TSignalKind::Rtd:
        if (reference.RtdType >= kRtdTypeCount || process.Meaning(reference).NominalR0 <= 0.0)
            Add(gaps, TInputGapKind::ReferenceSensor, r);
        break;
    case TSignalKind::Tc:
        if (process.Meaning(reference).TcType >= kTcTypeCount)
            Add(gaps, TInputGapKind::ReferenceSensor, r);
        break;
    case TSignalKind::RefRtd:
    case TSignalKind::RefTc:
        break;
    default:
        Add(gaps, TInputGapKind::ReferenceNoTemperature, r);
        break;
    }
}

// The signal code of the reference in the budget of a kind-4 point, as the budget reads it.
bool BudgetNeedsEtrSense(const TCalibrator& process, int pointIndex)
{
    switch (PointReferenceKind(process, pointIndex)) {
    case TReferenceKind::Measuring: {
        const size_t r = process.Points[size_t(pointIndex)].EtalonChannel;
        // a resistance thermometer as reference brings its own sensitivity
        return r < process.Channels.size() && process.KindOf(process.Channels[r]) != TSignalKind::Rtd;
    }
    case TReferenceKind::Generation:
        // the calibrator's built-in reference thermometer of an archive record
        return process.ArchiveSource != 0;
    default: return false;
    }
}

bool HasGenerationReference(const TCalibrator& process)
{
    for (size_t k = 0; k < process.Points.size(); ++k)
        if (PointReferenceKind(process, int(k)) == TReferenceKind::Generation)
            return true;
    return false;
}

} // namespace

QString TInputGap::Text() const
{
    if (Kind == TInputGapKind::Rtd1994Type)
        return StringFormat(int(Kind), {Codes::Text(Codes::RtdTypeBase, Code)});
    if (NamesChannelInText(Kind))
        return StringFormat(int(Kind), {Channel + 1});
    QString text = StringText(int(Kind));
    if (Point >= 0)
        text += StringFormat(kAtPoint, {Point + 1});
    return text;
}

QString TInputGap::ListText() const
{
    if (Channel < 0 || NamesChannelInText(Kind))
        return Text();
    return StringFormat(StringId::kFmtChannelPrefix, {Channel + 1}) + Text();
}

TInputGapVector ChannelInputGaps(const TCalibrator& process, int i)
{
    TInputGapVector gaps;
    if (i < 0 || size_t(i) >= process.Channels.size())
        return gaps;
    const TMeasureChannel& channel = process.Channels[size_t(i)];
    const uint8_t kind = process.General.ProcessKind;
    const uint8_t type = process.General.ProcessType;
    if (type != Codes::Verification && type != Codes::Series) {
        Add(gaps, TInputGapKind::NoCriterion, -1);
        return gaps;
    }
    if (process.KindOf(channel) == TSignalKind::None) {
        Add(gaps, TInputGapKind::NoSignal, i);
        return gaps;
    }
    if (kind == Codes::NoProcessKind) {
        Add(gaps, TInputGapKind::ProcessKind, -1);
        return gaps;
    }
    // a multi-function instrument is read, never judged
    if (kind == Codes::MultiFunction) {
        Add(gaps, TInputGapKind::NoCriterion, -1);
        return gaps;
    }
    if (type == Codes::Verification && process.Points.empty())
        Add(gaps, TInputGapKind::NoPoints, -1);
    if (!SignalSuitsKind(kind, process.KindOf(channel))) {
        Add(gaps, TInputGapKind::SignalKind, i);
        return gaps;
    }
    // a series lists readings: nothing of a criterion is needed
    if (type == Codes::Series)
        return gaps;
    switch (kind) {
    case Codes::UnifiedInput:
        // a tolerance of 0 would fail every reading that is not exact
        if (channel.MaxError < 0.0)
            Add(gaps, TInputGapKind::Tolerance, i);
        else if (channel.MaxError == 0.0)
            Add(gaps, TInputGapKind::ToleranceZero, i);
        if (channel.TransferFunction >= kTransferFunctionCount)
            Add(gaps, TInputGapKind::TransferFunction, i);
        if (channel.HighSignal == channel.LowSignal)
            Add(gaps, TInputGapKind::SignalRange, i);
        if (channel.HighMeasure == channel.LowMeasure)
            Add(gaps, TInputGapKind::MeasureRange, i);
        break;
    case Codes::Thermocouple:
        if (process.Meaning(channel).TcType >= kTcTypeCount)
            Add(gaps, TInputGapKind::TcType, i);
        if (channel.TcClass >= kTcClassCount)
            Add(gaps, TInputGapKind::TcClass, i);
        break;
    case Codes::Rtd1994:
    case Codes::Rtd2009:
        if (channel.RtdType >= kRtdTypeCount)
            Add(gaps, TInputGapKind::RtdType, i);
        // the budget needs the sensitivity of a 2009 characteristic
        else if (kind == Codes::Rtd2009 && channel.RtdType < kFirstRtd2009Type)
            Add(gaps, TInputGap{TInputGapKind::Rtd1994Type, i, -1, channel.RtdType});
        if (channel.RtdClass >= kRtdClassCount)
            Add(gaps, TInputGapKind::RtdClass, i);
        if (process.Meaning(channel).NominalR0 <= 0.0)
            Add(gaps, TInputGapKind::RtdNominal, i);
        // The laboratory's inputs of the budget of an archive record compared with the
        // calibrator: an error limit of 0 was never entered (the wizard refuses one on a
        // process set up here).
        if (kind == Codes::Rtd2009 && process.ArchiveSource && process.General.Uncertainty[UMeterErrorLimit] <= 0.0
            && HasGenerationReference(process))
            Add(gaps, TInputGapKind::MeterErrorLimit, -1);
        break;
    default: break;
    }
    return gaps;
}

TInputGapVector PointInputGaps(const TCalibrator& process, int i, int k)
{
    TInputGapVector gaps;
    if (i < 0 || size_t(i) >= process.Channels.size() || k < 0 || size_t(k) >= process.Points.size())
        return gaps;
    const uint8_t kind = process.General.ProcessKind;
    if (process.General.ProcessType != Codes::Verification || !SignalSuitsKind(kind, process.KindOf(process.Channels[size_t(i)])))
        return gaps;
    const TMeasureChannel& channel = process.Channels[size_t(i)];
    if (size_t(k) >= channel.Measures.size() || channel.Measures[size_t(k)].Samples.empty())
        Add(gaps, TInputGapKind::NoReadings, i, k);

    if (PointReferenceKind(process, k) == TReferenceKind::Measuring) {
        const size_t r = process.Points[size_t(k)].EtalonChannel;
        if (r >= process.Channels.size()) {
            Add(gaps, TInputGapKind::ReferenceChannel, i, k);
        } else {
            const TMeasureChannel& reference = process.Channels[r];
            // Only temperatures come from a reference instrument; a unified-signal
            // reference is read as it is.
            if (kind != Codes::UnifiedInput && process.KindOf(reference) == TSignalKind::RefRtd) {
                const TEtalon* etalon = FindEtrById(process, reference.EtalonRef);
                if (!etalon || etalon->Thermistor.Coeffs[CoeffRttw] == 0.0)
                    Add(gaps, TInputGapKind::EtrRecord, int(r));
            } else if (kind != Codes::UnifiedInput && process.KindOf(reference) == TSignalKind::RefTc) {
                const TEtalon* etalon = FindEtcById(process, reference.EtalonNumber);
                if (!etalon || etalon->Thermocouple.PointCount == 0)
                    Add(gaps, TInputGapKind::EtcRecord, int(r));
            } else if (kind != Codes::UnifiedInput) {
                AddReferenceSensorGaps(process, gaps, reference, int(r));
            }
            if (size_t(k) >= reference.Measures.size() || reference.Measures[size_t(k)].Samples.empty())
                Add(gaps, TInputGapKind::NoReadings, int(r), k);
        }
    }
    if (kind == Codes::Rtd2009 && BudgetNeedsEtrSense(process, k) && process.Points[size_t(k)].EtrSense <= 0.0)
        Add(gaps, TInputGapKind::EtrSense, -1, k);
    return gaps;
}

TInputGapVector ProcessInputGaps(const TCalibrator& process)
{
    TInputGapVector gaps;
    if (!DeviceProfileOf(process.DeviceType).HasResults || process.General.ProcessType != Codes::Verification)
        return gaps;
    for (size_t i = 0; i < process.Channels.size(); ++i) {
        for (const TInputGap& gap : ChannelInputGaps(process, int(i)))
            Add(gaps, gap);
        for (size_t k = 0; k < process.Points.size(); ++k)
            for (const TInputGap& gap : PointInputGaps(process, int(i), int(k)))
                Add(gaps, gap);
    }
    return gaps;
}

QString JoinGapTexts(const TInputGapVector& gaps)
{
    QStringList texts;
    for (const TInputGap& gap : gaps) {
        const QString text = gap.Text();
        if (!texts.contains(text))
            texts.push_back(text);
    }
    return texts.join(QStringLiteral("; "));
}
