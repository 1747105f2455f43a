#pragma once
// The evaluation of one point of one channel, for each process kind: the quantities the
// result keys and the result tree both show. Each function fills its record stage by
// stage; when the metrology fails inside a point the record keeps what was computed
// before, is marked Failed, and the caller decides what to show.

#include "evaluation/uncertainty_budget.h"
#include "model/calibrator.h"

#include <cstdint>
#include <functional>

// Where the reference value of a point comes from.
enum class TReferenceKind : uint8_t { Measuring = 0, Generation = 1, Virtual = 2, Unknown = 255 };

// The process's reference mode, or the point's own reference type in the per-point mode.
TReferenceKind PointReferenceKind(const TCalibrator& process, int pointIndex);

// Whether a channel with this signal is evaluated in a process of this kind: current,
// voltage or resistance for kind 1, thermocouples for kind 2, resistance thermometers for
// kinds 3 and 4; nothing for the other kinds.
bool SignalSuitsKind(uint8_t processKind, TSignalKind signal);

// Whether the points of a unified-signal verification are an up-run followed by the same
// set values going down (point k and point n − k − 1 alike): only then does a point of
// the second half have a reverse run and a variation.
bool IsUpAndDownRun(const TCalibrator& process);

// Kind 3 with exactly two points set at 0 °C and 100 °C checks R0 and W100 instead of
// the deviation at each point.
bool UsesTwoPointMethod(const TCalibrator& process);

// Measurement set k of a channel. Throws TMetrologyError (EmptySet) when the channel has
// no set at that position.
const TMIRTMeasure& MeasureSet(const TMeasureChannel& channel, int pointIndex);

// ---------------------------------------------------------------------------------------
// Resistance thermometers

// Resistance and temperature of a thermometer from one measurement set: the samples are
// resistances, or temperatures when the process was read from the calibrator's archive.
struct TRtdReading {
    double Resistance = 0.0;    // Ω
    double Temperature = 0.0;   // °C
};
TRtdReading RtdReading(const TCalibrator& process, const TMeasureChannel& channel, const TMIRTMeasure& set);

// What carries over from one point of a channel to the next.
struct TRtdChannelState {
    double RefTemperature = 0.0;    // Tэт of the last point evaluated
    double R0 = 0.0;                // from point 0 of the two-point method
};

enum class TRtdMethod : uint8_t { General, TwoPointR0, TwoPointW100 };

struct TRtdPoint {
    TRtdMethod Method = TRtdMethod::General;
    bool HasReading = false;        // RefTemperature, Resistance, Temperature, DeltaT
    bool HasBudget = false;         // kind 4: Budget, U, Rnsh, DeltaTUp, DeltaTDown
    bool HasDeviation = false;      // the method's values and its limit
    bool Failed = false;            // the metrology failed; later stages are missing
    // Tэт came from a thermocouple channel's EMF beyond its published inverse function:
    // the point has values but no verdict.
    bool OutsideRange = false;

    double RefTemperature = 0.0;    // Tэт, °C
    double Resistance = 0.0;        // Rпов, Ω
    double Temperature = 0.0;       // Tпов, °C

    // two-point method, Ω and ratios
    double R0 = 0.0, DeltaR0 = 0.0, DeltaR100 = 0.0, R100 = 0.0, W100 = 0.0;
    // general method, °C
    double DeltaT = 0.0;

    // The permissible value of the method: ΔR0доп (Ω), W100мин or ΔTдоп (°C).
    bool LimitDefined = false;
    double Limit = 0.0;
    bool Passed = false;

    // kind 4
    TSignalKind RefKind = TSignalKind::None;   // input 4 of the budget
    TUncertaintyBudgetRec Budget;
    double U = 0.0, Rnsh = 0.0, DeltaTUp = 0.0, DeltaTDown = 0.0;
    double UTemperature = 0.0;      // U in °C, the unit of Δt it is judged with
};

// Point k of channel i of a kind-3 or kind-4 verification. The steps: the reference
// temperature, the thermometer's reading, for kind 4 the budget, then the method's
// judgement. Only `state` and `point` are written.
void EvaluateRtdPoint(const TCalibrator& process, int channelIndex, int pointIndex, TRtdChannelState& state,
                      TRtdPoint& point);

// ---------------------------------------------------------------------------------------
// Thermocouples (EMF in mV, temperatures in °C)

// EMF and temperature of a thermocouple from one measurement set: the samples are EMFs
// in volts, or temperatures when the process was read from the calibrator's archive.
struct TTcReading {
    double Emf = 0.0;               // Eпов
    double ColdJunction = 0.0;      // Tхс пов
    double ReducedEmf = 0.0;        // Eпр пов, cold junction at 0 °C
    double Temperature = 0.0;       // Tпов
    bool OutsideRange = false;      // the EMF lies beyond the type's inverse function
};
TTcReading TcReading(const TCalibrator& process, const TMeasureChannel& channel, const TMIRTMeasure& set);

struct TTcChannelState {
    double RefTemperature = 0.0;    // Tэт of the last point evaluated
};

struct TTcPoint {
    bool Complete = false;          // every quantity up to ΔT is computed
    bool Failed = false;
    // Tпов or Tэт came from an EMF beyond the type's inverse function: no verdict.
    bool OutsideRange = false;
    TTcReading Reading;
    bool HasRefEmf = true;          // false for a virtual or reference-thermometer reference
    double RefEmf = 0.0;            // Eэт
    double ReducedRefEmf = 0.0;     // Eпр эт
    double RefTemperature = 0.0;    // Tэт
    double NominalEmf = 0.0;        // Eнсх at Tэт
    double DeltaE = 0.0;
    double DeltaT = 0.0;
    bool ToleranceDefined = false;
    double Tolerance = 0.0;         // ΔTдоп
    bool Passed = false;
};

// Point k of channel i of a kind-2 verification.
void EvaluateTcPoint(const TCalibrator& process, int channelIndex, int pointIndex, TTcChannelState& state,
                     TTcPoint& point);

// ---------------------------------------------------------------------------------------
// Unified signals

struct TSignalPoint {
    bool Complete = false;          // reference, mean, expected signal and error
    bool VariationDue = false;      // a point of the second half of the list
    bool HasVariation = false;
    bool Failed = false;
    double Reference = 0.0;         // in the measured quantity
    int ReferenceDecimals = 4;      // decimals of a raw signal text with unit
    uint8_t ReferenceMeasureType = 1;   // measurement type of the reference channel (1 otherwise)
    double Mean = 0.0;              // mean measured signal
    double Expected = 0.0;          // signal expected at the reference
    double Error = 0.0;             // (mean − expected) in % of the signal span
    double Variation = 0.0;         // |mirror mean − mean| in % of the signal span
    bool Passed = false;
};

// Point k of channel i of a kind-1 verification.
void EvaluateSignalPoint(const TCalibrator& process, int channelIndex, int pointIndex, TSignalPoint& point);
