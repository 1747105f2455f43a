/*
 * Implements the draws and the adaptive Monte Carlo run. RunMonteCarlo calls the model once per
 * trial, stores every output value and keeps running sums of squares. After each block it
 * summarizes that block alone and appends the block's mean, standard deviation and interval ends.
 * It stops once twice the standard deviation of the average of every such list is within δ of the
 * overall standard uncertainty. Summarize then gives the final estimates from all stored values,
 * and ValidateAgainstMonteCarlo compares a y ± U interval with the resulting ends.
 */
#include "metrology/monte_carlo.h"

#include <algorithm>
#include <array>
#include <cmath>

double TDraw::Rectangular(double u)
{
    // 53 random bits to [−1, 1)
    const double unit = double(Engine() >> 11) * 0x1.0p-53;
    return u * std::sqrt(3.0) * (2.0 * unit - 1.0);
}

double TDraw::StudentT(double u, double dof)
{
    if (!std::isfinite(dof))
        return Normal(u);
    // ν is truncated and held at least 1, as in StudentCoverageFactor.
    const double nu = std::max(1.0, std::floor(dof));
    std::chi_squared_distribution<double> chi2(nu);
    // A normal over √(χ²_ν/ν) is t-distributed with ν degrees of freedom; the χ² distribution is
    // built anew on each call and draws from the same engine.
    return u * Gauss(Engine) / std::sqrt(chi2(Engine) / nu);
}

double NumericalTolerance(double u, int digits)
{
    // Zero, negative, NaN and infinite u all give zero tolerance.
    if (!(u > 0) || !std::isfinite(u))
        return 0.0;
    // u = c·10^l with c an integer of `digits` digits
    const int l = int(std::floor(std::log10(u))) - (digits - 1);
    return 0.5 * std::pow(10.0, l);
}

namespace {

struct TSummary {
    double Mean = 0.0, Std = 0.0, Low = 0.0, High = 0.0;
};

// Mean, standard deviation and the symmetric coverage interval of values (reordered).
TSummary Summarize(std::vector<double>& values, double probability)
{
    TSummary s;
    const size_t n = values.size();
    if (n == 0)
        return s;
    long double sum = 0;
    for (double v : values)
        sum += v;
    s.Mean = double(sum / n);
    long double sq = 0;
    for (double v : values)
        sq += (v - s.Mean) * (v - s.Mean);
    s.Std = n > 1 ? double(std::sqrt(sq / (n - 1))) : 0.0;
    // the ends at the order statistics of the tails (1 − p)/2 · n from either side
    const double tail = (1.0 - probability) / 2.0;
    const auto at = [&](size_t r) {
        r = std::min(r, n - 1);
        // nth_element only partly reorders the vector, which is why the caller's values come back
        // reordered.
        std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(r), values.end());
        return values[r];
    };
    // With p = 0.9545 and n = 10000: tail ≈ 0.02275, lowRank = 227, so the ends are the 228th
    // smallest and the 228th largest values.
    const size_t lowRank = size_t(std::floor(tail * double(n)));
    s.Low = at(lowRank);
    s.High = at(n - 1 - lowRank);
    return s;
}

double StdOfAverage(const std::vector<double>& blocks)
{
    const size_t h = blocks.size();
    // Fewer than two blocks give infinity, so the stability test cannot pass after the first
    // block.
    if (h < 2)
        return INFINITY;
    long double mean = 0;
    for (double b : blocks)
        mean += b;
    mean /= h;
    long double sq = 0;
    for (double b : blocks)
        sq += (b - mean) * (b - mean);
    // The standard deviation of the mean of h block estimates: √(Σ(b − mean)² / (h(h − 1))).
    return double(std::sqrt(sq / (h * (h - 1.0L))));
}

} // namespace

TMonteCarloResult RunMonteCarlo(const TMonteCarloModel& model, size_t outputCount, const TMonteCarloOptions& options,
                                const std::function<bool(double)>& progress)
{
    TMonteCarloResult result;
    TRandomEngine engine(options.Seed);
    TDraw draw(engine);
    const int64_t block = std::max<int64_t>(options.BlockSize, 1);
    // An adaptive run is allowed at least two blocks, since one block gives no spread of block
    // averages.
    const int64_t limit = options.FixedTrials > 0 ? options.FixedTrials : std::max(options.MaxTrials, 2 * block);
    std::vector<std::vector<double>> values(outputCount);
    // per output: the block estimates of y, u, low, high
    std::vector<std::array<std::vector<double>, 4>> blocks(outputCount);
    std::vector<double> trial(outputCount);
    std::vector<double> scratch;
    // running sums for u(y) of all trials so far, about the first trial against cancellation
    std::vector<long double> sum(outputCount, 0.0L), sumSquares(outputCount, 0.0L);
    std::vector<double> origin;
    // Only a fixed trial count lets the storage be sized in advance.
    if (options.FixedTrials > 0)
        for (auto& v : values)
            v.reserve(size_t(limit));
    while (result.Trials < limit) {
        const int64_t count = std::min(block, limit - result.Trials);
        for (int64_t t = 0; t < count; ++t) {
            model(draw, trial.data());
            // The origin is set once, from the first trial, and is subtracted from every value
            // including that first one.
            if (origin.empty())
                origin = trial;
            for (size_t o = 0; o < outputCount; ++o) {
                values[o].push_back(trial[o]);
                const long double d = trial[o] - origin[o];
                sum[o] += d;
                sumSquares[o] += d * d;
            }
        }
        result.Trials += count;
        // Cancelling after a block returns at once with Trials set but no Outputs.
        if (progress && !progress(double(result.Trials) / double(limit))) {
            result.Cancelled = true;
            return result;
        }
        if (options.FixedTrials > 0)
            continue;
        // the block's own estimates, then whether their averages are stable to δ
        bool stable = true;
        for (size_t o = 0; o < outputCount; ++o) {
            // Summarizing a copy of the last count values keeps the reordering inside Summarize
            // away from the stored values.
            scratch.assign(values[o].end() - count, values[o].end());
            const TSummary s = Summarize(scratch, options.Probability);
            blocks[o][0].push_back(s.Mean);
            blocks[o][1].push_back(s.Std);
            blocks[o][2].push_back(s.Low);
            blocks[o][3].push_back(s.High);
            const long double n = result.Trials;
            // The variance of all trials so far, from the shifted sums: (Σd² − (Σd)²/n)/(n − 1).
            const long double variance = (sumSquares[o] - sum[o] * sum[o] / n) / (n - 1);
            const double delta = NumericalTolerance(double(std::sqrt(std::max(0.0L, variance))), options.SignificantDigits);
            for (const auto& estimates : blocks[o])
                stable = stable && 2.0 * StdOfAverage(estimates) <= delta;
        }
        if (stable) {
            result.Converged = true;
            break;
        }
    }
    // Reached on convergence or at the trial limit; Converged stays false when the limit ends the
    // run.
    for (size_t o = 0; o < outputCount; ++o) {
        const TSummary s = Summarize(values[o], options.Probability);
        result.Outputs.push_back({s.Mean, s.Std, s.Low, s.High, NumericalTolerance(s.Std, options.SignificantDigits)});
    }
    return result;
}

TMonteCarloValidation ValidateAgainstMonteCarlo(double y, double standardU, double expandedU,
                                                const TMonteCarloOutput& mc, int digits)
{
    TMonteCarloValidation v;
    // With y = 10 and U = 0.2, Monte Carlo ends 9.79 and 10.21 give deltas of 0.01; u = 0.1 at two
    // digits gives δ = 0.005, so the two do not agree.
    v.DeltaLow = std::fabs(y - expandedU - mc.Low);
    v.DeltaHigh = std::fabs(y + expandedU - mc.High);
    v.Tolerance = NumericalTolerance(standardU, digits);
    v.Agrees = v.DeltaLow <= v.Tolerance && v.DeltaHigh <= v.Tolerance;
    return v;
}
