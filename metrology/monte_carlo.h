#pragma once
// Propagation of distributions by the Monte Carlo method: a model draws its inputs from their
// distributions and computes its outputs, many times; the outputs' mean, standard deviation
// and coverage interval estimate the measurand's. The adaptive procedure runs blocks of
// 10⁴ trials until the averages of the block estimates are stable to the numerical tolerance
// δ of the standard uncertainty (given to two significant digits), and the result is then
// compared with the law-of-propagation one: they agree when both ends of the intervals lie
// within δ of each other. A fixed seed makes every run give the same numbers.

#include "metrology/coverage.h"

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

using TRandomEngine = std::mt19937_64;

// Draws of the distributions a budget uses; all centred on 0.
class TDraw {
public:
    explicit TDraw(TRandomEngine& engine) : Engine(engine) {}
    // Normal with standard deviation u.
    double Normal(double u) { return u * Gauss(Engine); }
    // Rectangular with standard deviation u (half-width √3·u).
    double Rectangular(double u);
    // The scaled and shifted t of a Type A evaluation: scale u, ν degrees of freedom;
    // normal when ν is infinite.
    double StudentT(double u, double dof);

private:
    TRandomEngine& Engine;
    std::normal_distribution<double> Gauss;
};

// One trial: fills one value per output.
using TMonteCarloModel = std::function<void(TDraw& draw, double* outputs)>;

struct TMonteCarloOptions {
    uint64_t Seed = 20091;
    int64_t FixedTrials = 0;            // > 0: exactly this many trials, no adaptation
    int64_t MaxTrials = 4'000'000;      // the adaptive procedure stops here at the latest
    int64_t BlockSize = 10'000;
    int SignificantDigits = 2;          // of u(y) for the numerical tolerance
    double Probability = kCoverageProbability;
};

// What a run found for one output.
struct TMonteCarloOutput {
    double Mean = 0.0;
    double StdUncertainty = 0.0;
    double Low = 0.0, High = 0.0;       // probabilistically symmetric coverage interval
    double Tolerance = 0.0;             // δ of StdUncertainty
};

struct TMonteCarloResult {
    bool Cancelled = false;
    bool Converged = false;             // the adaptive procedure reached its tolerance
    int64_t Trials = 0;
    std::vector<TMonteCarloOutput> Outputs;
};

// The numerical tolerance of a standard uncertainty u given to `digits` significant digits:
// half a unit of its last digit.
double NumericalTolerance(double u, int digits = 2);

// Runs `model` with `outputCount` outputs. `progress` (may be empty) is told the share done
// after every block and stops the run by returning false; a stopped run is Cancelled.
TMonteCarloResult RunMonteCarlo(const TMonteCarloModel& model, size_t outputCount, const TMonteCarloOptions& options,
                                const std::function<bool(double share)>& progress = {});

// The comparison of a law-of-propagation interval y ± U with the Monte Carlo one.
struct TMonteCarloValidation {
    double DeltaLow = 0.0;              // |y − U − low|
    double DeltaHigh = 0.0;             // |y + U − high|
    double Tolerance = 0.0;             // δ of the law-of-propagation u
    bool Agrees = false;
};
TMonteCarloValidation ValidateAgainstMonteCarlo(double y, double standardU, double expandedU,
                                                const TMonteCarloOutput& mc, int digits = 2);
