#pragma once
// The results of every channel and point of a loaded process as a JSON document: the same
// evaluation the protocol is prepared from, read back from the result store.

#include "metrology/monte_carlo.h"

#include <QJsonObject>
#include <QStringList>
#include <optional>

class TCalibrator;

// For each channel: number, serial, verdict ("Годен", "Не годен", "не определено"),
// reason (why undetermined; empty otherwise) and its points with index (from 1), target,
// reference, measured, deviation, tolerance, uncertainty (kind ТС (ГОСТ 6651-2009) only),
// verdict and reason. A value the evaluation did not reach is null.
// A kind ТС (ГОСТ 6651-2009) point adds the coverage factor k and the effective degrees of
// freedom nu_eff of its uncertainty (null: infinitely many). The characteristic gives its
// coefficients (a C held at its nominal value with "held": true), their correlations, the
// degrees of freedom and k. With Monte Carlo options, each channel adds "monte_carlo".
QJsonObject EvaluationJson(const TCalibrator& process, const std::optional<TMonteCarloOptions>& monteCarlo = {});

// The Monte Carlo check of every channel as text lines, channel by channel.
QStringList MonteCarloReport(const TCalibrator& process, const TMonteCarloOptions& options);
