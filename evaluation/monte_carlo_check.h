#pragma once
// The Monte Carlo check of a channel's uncertainties: the budget of every point with a
// budget (the deviation ΔT and its interval) and the individual characteristic's
// coefficients fitted from the points, each propagated by drawing the budget's inputs from
// their distributions, beside the law-of-propagation result and its verdict.
//
// The budget's inputs: stated limits and gradients are rectangular, the reference
// thermometer's calibration and the meter's error normal, the random effects Student t with
// their degrees of freedom. The points of the characteristic share the draws of the terms
// they share (one reference thermometer, one calibrator) and are fitted trial by trial.

#include "evaluation/channel_data.h"
#include "metrology/monte_carlo.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TCalibrator;

// One quantity checked: the law-of-propagation estimate y, u and U = k·u, and the Monte
// Carlo result with the verdict of the comparison.
struct TMonteCarloQuantity {
    QString Name;               // for the operator: "ΔT в точке 2, °C", "R0, Ом", "A"
    bool Coefficient = false;   // printed with an exponent
    double Value = 0.0;
    double StandardU = 0.0;
    double CoverageFactor = 2.0;
    double ExpandedU = 0.0;
    TMonteCarloOutput MonteCarlo;
    TMonteCarloValidation Validation;
};

struct TChannelMonteCarlo {
    int ChannelIndex = -1;
    bool Cancelled = false;
    QString Reason;             // why there is nothing to check; empty when checked
    int64_t Trials = 0;         // of the largest run
    bool Converged = true;      // every adaptive run reached its tolerance
    std::vector<TMonteCarloQuantity> Quantities;
};

// Checks channel i of an evaluated process. `progress` gets the share of the channel done
// and stops the check by returning false.
TChannelMonteCarlo CheckChannelByMonteCarlo(const TCalibrator& process, int channelIndex, const TChannelDataRec& record,
                                            const TMonteCarloOptions& options = {},
                                            const std::function<bool(double share)>& progress = {});

// The check as lines for the screen and the command line.
QStringList MonteCarloLines(const TChannelMonteCarlo& check);

// "согласуется" / "не согласуется".
QString MonteCarloVerdictText(bool agrees);
