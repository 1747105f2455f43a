#include "evaluation/uncertainty_budget.h"

#include "evaluation/point_evaluation.h"
#include "metrology/metrology_error.h"
#include "metrology/number_format.h"
#include "metrology/reference_texts.h"
#include "metrology/resistance_thermometer.h"
#include "metrology/signal_scaling.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/string_table.h"

#include "metrology/coverage.h"

#include <algorithm>
#include <cmath>

namespace {

float Divide(float numerator, float denominator)
{
    return float(CheckedDivide(numerator, denominator));
}

float Square(float v)
{
    return v * v;
}

// Degrees of freedom of a random effect seen in the readings of a channel at a point: one
// fewer than the readings; infinite with fewer than two (the value is then the
// laboratory's stated one, not an estimate from these readings).
double ReadingsDof(const TMeasureChannel& channel, int pointIndex)
{
    if (pointIndex < 0 || size_t(pointIndex) >= channel.Measures.size())
        return kInfiniteDof;
    const auto& samples = channel.Measures[size_t(pointIndex)].Samples;
    const auto n = std::count_if(samples.begin(), samples.end(), [](const TMIRTMeasureRec& r) { return r.Empty == 0; });
    return n >= 2 ? double(n - 1) : kInfiniteDof;
}

} // namespace

double RtdUncertaintyBudget(const TUncertaintyBudgetInputs& in, TUncertaintyBudgetRec& budget)
{
    const float sqrt3 = std::sqrt(3.0f);
    const bool refThermometer = in.RefKind == TSignalKind::RefRtd;

    // The reference thermometer's own terms count only when it is the reference.
    const float a = refThermometer ? float(in.EtrCalibrationU) : 0.0f;
    const float b = refThermometer ? float(in.EtrInstability) : 0.0f;

    // Sensitivity of the reference, Ω/°C: a virtual reference has none, and the meter
    // terms divided by 10000 vanish.
    float refSensitivity = 0.0f;
    if (in.RefKind == TSignalKind::None)
        refSensitivity = float(kVirtualReferenceSensitivity);
    else if (in.RefKind == TSignalKind::Rtd)
        refSensitivity = RtdSensitivity(in.RefRtdType, in.RefTemperature) * float(in.RefNominalR0);
    else
        refSensitivity = float(in.EtrSense);

    const float uLab2 = float(in.RandomRtd);
    const float uLab1 = float(in.RandomThermostat);
    const float uTs = float(in.ThermostatInstability) / sqrt3;
    // the meter's error limit is divided by 3, the other limits and gradients by √3
    // (rectangular); the calibration uncertainty, an expanded value, is halved below
    const float uRs = float(in.MeterErrorLimit) / 3.0f;
    const float uRrs = float(in.MeterResolution) / sqrt3;
    const float uTf2 = float(in.HorizontalGradient) / sqrt3;
    const float uTf1 = float(in.VerticalGradient) / sqrt3;
    const float s = RtdSensitivity(in.RtdType, in.RefTemperature) * float(in.NominalR0);

    budget = TUncertaintyBudgetRec();
    budget.RandomRtd = uLab2;
    budget.ThermostatInstability = uTs;
    budget.EtrCalibration = 0.5f * a;
    budget.MeterError = uRs;
    budget.MeterResolution = uRrs;
    budget.EtrInstability = b / sqrt3;
    budget.HorizontalGradient = uTf2;
    budget.VerticalGradient = uTf1;
    if (in.RefKind != TSignalKind::None)
        budget.EtrSensitivity = refSensitivity;
    budget.RtdSensitivityOhm = s;
    budget.RandomThermostat = uLab1;

    const float combinedT = std::sqrt(Square(Divide(uLab1, refSensitivity)) + Square(uTs) + Square(0.5f * a)
                                      + Square(Divide(uRs, refSensitivity)) + Square(Divide(uRrs, refSensitivity))
                                      + Square(b / sqrt3));
    const float combinedR = std::sqrt(Square(uRs) + Square(uLab2) + Square(uRrs) + Square(s * uTf1) + Square(s * uTf2));
    // Only the two random effects have finite degrees of freedom; all other terms are
    // stated limits or a certificate.
    const float uc = std::sqrt(Square(s * combinedT) + Square(combinedR));
    const double randomThermostat = double(std::fabs(s * Divide(uLab1, refSensitivity)));
    const double nu = EffectiveDof(double(uc), {{double(uLab2), in.RandomRtdDof},
                                                {randomThermostat, in.RandomThermostatDof}});
    budget.RandomRtdDof = in.RandomRtdDof;
    budget.RandomThermostatDof = in.RandomThermostatDof;
    budget.EffectiveDof = nu;
    budget.CoverageFactor = StudentCoverageFactor(nu);
    const float expanded = float(budget.CoverageFactor) * uc;
    budget.CombinedTemperature = combinedT;
    budget.CombinedResistance = combinedR;
    budget.ExpandedUncertaintyC = Divide(expanded, s);
    return expanded;
}

TUncertaintyBudgetInputs PointBudgetInputs(const TCalibrator& process, int channelIndex, int pointIndex,
                                           float refTemperature)
{
    const TMeasureChannel& channel = process.Channels[size_t(channelIndex)];
    const TTemperPointSettings& point = process.Points[size_t(pointIndex)];
    const auto& u = process.General.Uncertainty;

    TUncertaintyBudgetInputs in;
    in.RtdType = channel.RtdType;
    in.NominalR0 = process.Meaning(channel).NominalR0;
    in.RefTemperature = refTemperature;
    in.RandomRtd = point.SluchEffRtd;
    in.RandomThermostat = point.SluchEffThermo;
    in.EtrSense = point.EtrSense;
    in.ThermostatInstability = u[UThermostatInstability];
    in.MeterErrorLimit = u[UMeterErrorLimit];
    in.MeterResolution = u[UMeterResolution];
    in.VerticalGradient = u[UVerticalDifference];
    in.HorizontalGradient = u[UHorizontalDifference];
    // The thermometer's random effect shows in its own readings, the thermostat's in the
    // reference's; without a measuring reference in the thermometer's readings as well.
    in.RandomRtdDof = ReadingsDof(channel, pointIndex);
    in.RandomThermostatDof = in.RandomRtdDof;

    switch (PointReferenceKind(process, pointIndex)) {
    case TReferenceKind::Measuring: {
        const size_t r = point.EtalonChannel;
        if (r >= process.Channels.size())
            throw TMetrologyError(TMetrologyError::TKind::InvalidOperation);
        const TMeasureChannel& reference = process.Channels[r];
        in.RefKind = process.KindOf(reference);
        in.RefRtdType = reference.RtdType;
        in.RefNominalR0 = process.Meaning(reference).NominalR0;
        in.RandomThermostatDof = ReadingsDof(reference, pointIndex);
        if (process.KindOf(reference) == TSignalKind::RefRtd) {
            // the reference channel's own record, by its database id: the one its
            // temperature came from
            const TEtalon* etalon = FindEtrById(process, reference.EtalonRef);
            if (!etalon)
                throw TMetrologyError(TMetrologyError::TKind::InvalidOperation);
            in.EtrInstability = etalon->Thermistor.Coeffs[CoeffInstability];
            in.EtrCalibrationU = etalon->Thermistor.Coeffs[CoeffGraduationU];
        }
        break;
    }
    case TReferenceKind::Generation:
        // The calibrator's archive names its built-in reference thermometer: its
        // sensitivity is the point's. Its instability and calibration uncertainty are
        // those the operator entered into the process's own reference-thermometer record
        // (the first of Etalons); never entered, they are 0 and their terms vanish.
        in.RefKind = process.ArchiveSource ? TSignalKind::RefRtd : TSignalKind::None;
        if (process.ArchiveSource && !process.Etalons.empty()) {
            const TRefThermistorRec& own = process.Etalons.front().Thermistor;
            in.EtrInstability = own.Coeffs[CoeffInstability];
            in.EtrCalibrationU = own.Coeffs[CoeffGraduationU];
        }
        break;
    case TReferenceKind::Virtual:
    case TReferenceKind::Unknown:
        in.RefKind = TSignalKind::None;
        break;
    }
    return in;
}

QString DegreesOfFreedomText(double dof)
{
    constexpr int kInfinityText = 1992;   // "∞"
    if (!std::isfinite(dof))
        return StringText(kInfinityText);
    return FormatPlain(dof == std::round(dof) ? 0 : 1, dof);
}
