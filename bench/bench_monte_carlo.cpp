// Cost of the Monte Carlo check of one channel: a 2009 verification of five points read
// from the calibrator's archive (its own reference thermometer shared by all points), each
// point's budget and the characteristic's fit run with 10⁶ trials each.
#include "evaluation/channel_evaluation.h"
#include "evaluation/monte_carlo_check.h"
#include "model/calibrator.h"
#include "model/codes.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

std::unique_ptr<TCalibrator> ArchiveChannel()
{
    auto process = std::make_unique<TCalibrator>();
    process->DeviceType = Codes::DeviceFerida;
    process->General.ProcessType = Codes::Verification;
    process->General.ProcessKind = Codes::Rtd2009;
    process->CommonEtalon = Codes::EtalonGeneration;
    process->ArchiveSource = 1;
    process->General.Uncertainty = {0.02, 0.003, 0.001, 0.0, 0.01};
    TEtalon etalon;
    etalon.Thermistor.Coeffs[CoeffInstability] = 0.01;
    etalon.Thermistor.Coeffs[CoeffGraduationU] = 0.02;
    process->Etalons.push_back(etalon);
    TMeasureChannel channel;
    channel.SignalCode = Codes::Sig1Rtd;
    channel.RtdType = 6;
    channel.NominalCode = 2;
    channel.RtdClass = 1;
    for (float t : {-50.0f, 0.0f, 100.0f, 200.0f, 300.0f}) {
        TTemperPointSettings point;
        point.TargetValue = t;
        point.ReferenceValue = t;
        point.EtrSense = 0.1;
        point.SluchEffRtd = 0.0;
        point.SluchEffThermo = 0.0;
        process->Points.push_back(point);
        TMIRTMeasure set;
        set.Samples.push_back({t + 0.01f, 0});
        channel.Measures.push_back(set);
    }
    process->Channels.push_back(channel);
    return process;
}

// Arg: 0 all points' budgets and the fit, 10⁶ trials each; the counter gives trials per second.
void BM_MonteCarloChannel(benchmark::State& state)
{
    const auto process = ArchiveChannel();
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
