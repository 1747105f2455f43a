#include "evaluation/uncertainty_budget.h"

#include "evaluation/point_evaluation.h"
#include "metrology/metrology_error.h"
#include "metrology/reference_texts.h"
#include "metrology/resistance_thermometer.h"
#include "metrology/signal_scaling.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/device_profile.h"

#include <cmath>

namespace {

// Signal codes of a reference thermometer and of a resistance thermometer used as the
// reference, by device family.
struct TFamilyCodes {
    uint8_t RefRtd;
    uint8_t Rtd;
};
TFamilyCodes FamilyCodes(uint8_t family)
{
    // A family without channel lists reads the codes of the family the budget is made for.
    const TDeviceProfile& own = DeviceProfileOf(family);
    const TDeviceProfile& profile = own.Slot == TChannelSlot::None ? DeviceProfileOf(Codes::DeviceFerida) : own;
    return {profile.RefRtdSignal, profile.RtdSignal};
}

float Divide(float numerator, float denominator)
{
    return float(CheckedDivide(numerator, denominator));
}

float Square(float v)
{
    return v * v;
}

} // namespace

double RtdUncertaintyBudget(const TUncertaintyBudgetInputs& in, TUncertaintyBudgetRec& budget)
{
    const float sqrt3 = std::sqrt(3.0f);
    const TFamilyCodes codes = FamilyCodes(in.DeviceFamily);
    const bool refThermometer = in.RefSignal == codes.RefRtd;

    // The reference thermometer's own terms count only when it is the reference.
    const float a = refThermometer ? float(in.EtrCalibrationU) : 0.0f;
    const float b = refThermometer ? float(in.EtrInstability) : 0.0f;

    // Sensitivity of the reference, Ω/°C: a virtual reference has none, and the meter
    // terms divided by 10000 vanish.
    float refSensitivity = 0.0f;
    if (in.RefSignal == 0)
        refSensitivity = 10000.0f;
    else if (in.RefSignal == codes.Rtd)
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
    if (in.RefSignal != 0)
        budget.EtrSensitivity = refSensitivity;
    budget.RtdSensitivityOhm = s;
    budget.RandomThermostat = uLab1;

    const float combinedT = std::sqrt(Square(Divide(uLab1, refSensitivity)) + Square(uTs) + Square(0.5f * a)
                                      + Square(Divide(uRs, refSensitivity)) + Square(Divide(uRrs, refSensitivity))
                                      + Square(b / sqrt3));
    const float combinedR = std::sqrt(Square(uRs) + Square(uLab2) + Square(uRrs) + Square(s * uTf1) + Square(s * uTf2));
    const float expanded = 2.0f * std::sqrt(Square(s * combinedT) + Square(combinedR));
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
    in.NominalR0 = NominalR0(channel.RtdNominal1);
    in.RefTemperature = refTemperature;
    in.RandomRtd = point.SluchEffRtd;
    in.RandomThermostat = point.SluchEffThermo;
    in.EtrSense = point.EtrSense;
    in.ThermostatInstability = u[UThermostatInstability];
    in.MeterErrorLimit = u[UMeterErrorLimit];
    in.MeterResolution = u[UMeterResolution];
    in.VerticalGradient = u[UVerticalDifference];
    in.HorizontalGradient = u[UHorizontalDifference];
    in.DeviceFamily = process.DeviceType;

    switch (PointReferenceKind(process, pointIndex)) {
    case TReferenceKind::Measuring: {
        const size_t r = point.EtalonChannel;
        if (r >= process.Channels.size())
            throw TMetrologyError(TMetrologyError::TKind::InvalidOperation);
        const TMeasureChannel& reference = process.Channels[r];
        in.RefSignal = reference.Signal1;
        in.RefRtdType = reference.RtdType;
        in.RefNominalR0 = NominalR0(reference.RtdNominal1);
        if (reference.Signal1 == Codes::Sig1RefRtd) {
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
        in.RefSignal = process.ArchiveSource ? Codes::Sig1RefRtd : 0;
        if (process.ArchiveSource && !process.Etalons.empty()) {
            const TRefThermistorRec& own = process.Etalons.front().Thermistor;
            in.EtrInstability = own.Coeffs[CoeffInstability];
            in.EtrCalibrationU = own.Coeffs[CoeffGraduationU];
        }
        break;
    case TReferenceKind::Virtual:
    case TReferenceKind::Unknown:
        in.RefSignal = 0;
        break;
    }
    return in;
}
