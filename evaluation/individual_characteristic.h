#pragma once
// The individual characteristic of a channel, fitted from the results of its points as the
// evaluation left them in the channel's result record: for a resistance thermometer the
// Callendar–Van Dusen coefficients from the reference temperatures and the measured
// resistances, for a thermocouple the deviation of its EMF from the reference function as
// a polynomial in the reference temperature. Published to the result record under the
// "ИХ …" keys, so templates print it like any other result.

#include "evaluation/channel_data.h"
#include "metrology/characteristic_fit.h"

#include <QString>
#include <QStringList>
#include <vector>

class TCalibrator;

enum class TCharacteristicKind { None, Rtd, Thermocouple };

// A plain result, free of the program's types, for the windows, the reports and exports.
struct TIndividualCharacteristic {
    TCharacteristicKind Kind = TCharacteristicKind::None;
    int ChannelIndex = -1;
    std::vector<int> PointIndexes;      // positions of the points used, in order
    std::vector<double> Temperatures;   // their reference temperatures, °C
    TCvdFit Rtd;                        // Kind Rtd
    std::vector<TRtdFitPoint> RtdPoints;    // and the points and options it was fitted from
    TCvdFitOptions RtdOptions;
    TPolyFit Tc;                        // Kind Thermocouple: ΔE in mV over t in °C
    QString Reason;                     // why there is no characteristic; empty when fitted

    bool Ok() const
    {
        return Kind == TCharacteristicKind::Rtd ? Rtd.Ok() : Kind == TCharacteristicKind::Thermocouple && Tc.Ok();
    }
};

// The errors a point of the characteristic shares with other points, as standard
// uncertainties of the resistance, Ω: the reference thermometer's calibration and
// instability (shared by the points of one reference record) and, for the calibrator's
// built-in reference, its measuring error on the reference side (shared by all the points
// it generates).
constexpr int64_t kCalibratorReferenceGroup = -2;
struct TPointSharedTerms {
    int64_t ReferenceGroup = -1;    // the reference record's id, kCalibratorReferenceGroup; −1 none
    double Calibration = 0.0;
    double Instability = 0.0;
    bool Generation = false;
    double Calibrator = 0.0;
};
TPointSharedTerms SharedTerms(const TCalibrator& process, int pointIndex, const TPointBudgetResult& budget);

// The covariance of the resistances at the points given, Ω²: each point's combined
// uncertainty on the diagonal, the shared terms off it. Empty when a point has no budget.
TCovarianceMatrix PointCovariance(const TCalibrator& process, const TChannelDataRec& record,
                                  const std::vector<int>& pointIndexes);

// Fits the characteristic of channel i from its evaluated record. A kind-4 point's budget
// weighs the point with its combined standard uncertainty, and the terms points share
// (one reference thermometer, one calibrator) correlate them in a generalized fit.
TIndividualCharacteristic FitChannelCharacteristic(const TCalibrator& process, int channelIndex,
                                                   const TChannelDataRec& record);

// Writes the "ИХ …" keys: coefficients and their standard uncertainties into the channel
// map (each as a number and a text, and all of them as the lines "ИХ Коэффициенты" a
// protocol prints: "A = 0,003 908 8 1/°C; u(A) = 0,000 001 3 1/°C", or the value and why
// its uncertainty is not given), the residual of each point used into its point map; the
// reason when not fitted.
void PublishCharacteristic(const TIndividualCharacteristic& characteristic, TChannelDataRec& record);

// For every channel of an evaluated store (at most the store's size): fit and publish.
void PublishCharacteristics(const TCalibrator& process, TChannelDataStore& store);

// The key names published into the channel map and into the point maps, in the order a
// report designer offers them.
QStringList CharacteristicChannelFields();
QStringList CharacteristicPointFields();

// The characteristic as lines for the screen: the form, the coefficients with their
// uncertainties, the residual of each point; or the reason.
QStringList CharacteristicLines(const TIndividualCharacteristic& characteristic);

// A coefficient beside its Monte Carlo check: six significant digits, the locale's decimal
// separator, an exponent for small numbers ("3,90830E-03"). The protocols and the
// characteristic's own lines state a coefficient with its uncertainty in fixed notation
// (FormatWithUncertainty, the "ИХ …Т" keys and "ИХ Коэффициенты").
QString CoefficientText(double value);
