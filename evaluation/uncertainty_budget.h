#pragma once
// Expanded uncertainty of the comparison of a resistance thermometer with the reference at
// one point (verification by ГОСТ 6651-2009). The deviation ± U must lie inside the
// permissible deviation for the point to pass.

#include "metrology/coverage.h"
#include "model/signal_kinds.h"

#include <QString>

#include <cstdint>

class TCalibrator;

// The sensitivity a virtual reference is given, Ω/°C: the meter terms divided by it vanish.
constexpr double kVirtualReferenceSensitivity = 10000.0;

// Inputs of the budget, numbered as the laboratory's procedure numbers them.
struct TUncertaintyBudgetInputs {
    uint8_t RtdType = 0;                // 1  type of the thermometer under test
    double NominalR0 = 0.0;             // 2  its R0, Ω
    float RefTemperature = 0.0f;        // 3  reference temperature Tэт, °C
    TSignalKind RefKind = TSignalKind::None;   // 4  signal of the reference (None: virtual)
    uint8_t RefRtdType = 0;             // 5  type of a thermometer used as reference channel
    double RefNominalR0 = 0.0;          // 6  its R0, Ω
    double RandomRtd = 0.0;             // 7  u(r lab2), Ω
    double RandomThermostat = 0.0;      // 8  u(r lab1), Ω
    double EtrSense = 0.0;              // 9  sensitivity of the reference thermometer, Ω/°C
    double EtrInstability = 0.0;        // 10 its instability over the interval, °C
    double EtrCalibrationU = 0.0;       // 11 its expanded calibration uncertainty, °C
    double ThermostatInstability = 0.0; // 12 °C
    double MeterErrorLimit = 0.0;       // 13 Ω
    double MeterResolution = 0.0;       // 14 Ω
    double VerticalGradient = 0.0;      // 15 °C
    double HorizontalGradient = 0.0;    // 16 °C
    // Degrees of freedom of the random effects 7 and 8: readings at the point − 1;
    // infinite when they were not estimated from readings.
    double RandomRtdDof = kInfiniteDof;
    double RandomThermostatDof = kInfiniteDof;
};

// The budget's components, in the order the result tree lists them.
struct TUncertaintyBudgetRec {
    double RandomRtd = 0.0;             // u(r lab2), Ω
    double ThermostatInstability = 0.0; // u(ts), °C
    double EtrCalibration = 0.0;        // u(d tc), °C
    double MeterError = 0.0;            // u(d rs), Ω
    double MeterResolution = 0.0;       // u(d r rs), Ω
    double EtrInstability = 0.0;        // u(d tT), °C
    double HorizontalGradient = 0.0;    // u(d tF2), °C
    double VerticalGradient = 0.0;      // u(d tF1), °C
    double EtrSensitivity = 0.0;        // Sэ, Ω/°C (left 0 without a reference signal)
    double RtdSensitivityOhm = 0.0;     // S, Ω/°C
    double CombinedTemperature = 0.0;   // uc(tx), °C
    double CombinedResistance = 0.0;    // uc(Rk), Ω
    double RandomThermostat = 0.0;      // u(r lab1), Ω
    double ExpandedUncertaintyC = 0.0;  // U / S, °C
    double RandomRtdDof = kInfiniteDof; // ν of u(r lab2)
    double RandomThermostatDof = kInfiniteDof; // ν of u(r lab1)
    double EffectiveDof = kInfiniteDof; // ν_eff of uc (Welch–Satterthwaite)
    double CoverageFactor = 2.0;        // k, Student t for ν_eff
};

// Degrees of freedom as the operator reads them: whole when whole, one decimal from
// Welch–Satterthwaite, "∞" when infinite.
QString DegreesOfFreedomText(double dof);

// Fills `budget` and returns U in Ω, computed in single precision. The coverage factor is
// the Student t for the effective degrees of freedom of the random effects (2 when they
// have infinitely many).
// Throws TMetrologyError when a sensitivity (S or Sэ) is zero.
double RtdUncertaintyBudget(const TUncertaintyBudgetInputs& inputs, TUncertaintyBudgetRec& budget);

// The budget inputs of point k of channel `channelIndex` at the reference temperature
// `refTemperature`, drawn from the channel, the point, its reference and the process.
// The reference thermometer's instability and calibration uncertainty come from the
// reference-thermometer channel's record, or, for the generation channel of an archive
// process, from the process's own reference-thermometer record as entered; 0 otherwise.
// Throws TMetrologyError when the reference channel or its reference record is missing.
TUncertaintyBudgetInputs PointBudgetInputs(const TCalibrator& process, int channelIndex, int pointIndex,
                                           float refTemperature);
