// Cost of the Monte Carlo check of one channel: a 2009 verification of five points read
// from the calibrator's archive (its own reference thermometer shared by all points), each
// point's budget and the characteristic's fit run with 10⁶ trials each.
#include "evaluation/channel_evaluation.h"
#include "evaluation/monte_carlo_check.h"
#include "support/shared_reference_process.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Arg: 0 all points' budgets and the fit, 10⁶ trials each; the counter gives trials per second.
void BM_MonteCarloChannel(benchmark::State& state)
{
    const auto process = SharedReferenceProcess({-50.0, 0.0, 100.0, 200.0, 300.0});
    auto store = std::make_unique<TChannelDataStore>();
    EvaluateProcess(*process, *store);
    TMonteCarloOptions options;
    options.FixedTrials = 1'000'000;
    int64_t trials = 0;
    for (auto _ : state) {
        const TChannelMonteCarlo check = CheckChannelByMonteCarlo(*process, 0, (*store)[0], options);
        benchmark::DoNotOptimize(check.Quantities.data());
        trials += int64_t(check.Quantities.size() > 0 ? 6 : 0) * options.FixedTrials;
    }
    state.counters["trials/s"] = benchmark::Counter(double(trials), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MonteCarloChannel)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
