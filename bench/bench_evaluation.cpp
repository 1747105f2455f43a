// Cost of rebuilding the result store for a full process: 128 channels × 128 points × 10
// readings, each channel cleared, its parameters filled, evaluated and concluded, as the
// report preparation does before every protocol.
#include "evaluation/channel_evaluation.h"
#include "model/calibrator.h"
#include "model/codes.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Each point gets this many readings. With integer division kReadings / 2 is 5, so n - 5 runs from
// -5 to 4 and the offsets run from -0.5·spread to +0.4·spread. For spread 0.01 that is -0.005 up
// to +0.004.
constexpr int kReadings = 10;

// Readings around `value`, spread by ±`spread`.
TMIRTMeasure Readings(float value, float spread)
{
    TMIRTMeasure set;
    for (int n = 0; n < kReadings; ++n)
        set.Samples.push_back({value + spread * float(n - kReadings / 2) / kReadings, 0});
    return set;
}

// Builds one verification process of the given kind with kMaxResultPoints points and
// kMaxResultChannels channels. The channels' signal settings and readings are chosen by the same
// kind in both switches.
std::unique_ptr<TCalibrator> FullProcess(uint8_t kind)
{
    auto process = std::make_unique<TCalibrator>();
    process->DeviceType = Codes::DeviceFerida;
    process->General.ProcessType = Codes::Verification;
    process->General.ProcessKind = kind;
    process->General.Uncertainty = {0.02, 0.001, 0.001, 0.0, 0.01};
    process->CommonEtalon = Codes::EtalonGeneration;
    for (int k = 0; k < kMaxResultPoints; ++k) {
        TTemperPointSettings point;
        point.TargetValue = float(k % 64) * 5.0f;       // an up-run and a down-run of 0..315 °C
        process->Points.push_back(point);
    }
    for (int i = 0; i < kMaxResultChannels; ++i) {
        TMeasureChannel ch;
        switch (kind) {
        case Codes::UnifiedInput:
            ch.SignalCode = Codes::Sig1Current;
            ch.LowSignal = 4.0;
            ch.HighSignal = 20.0;
            ch.HighMeasure = 400.0;
            break;
        case Codes::Thermocouple:
            ch.SignalCode = Codes::Sig1Tc;
            ch.TcTypeCode = 4;
            ch.TcClass = 1;
            break;
        // Every kind other than the two above, Rtd2009 among them, gets the resistance-thermometer
        // settings.
        default:
            ch.SignalCode = Codes::Sig1Rtd;
            ch.RtdType = 6;
            ch.RtdClass = 2;
            ch.NominalCode = 2;
            break;
        }
        for (const TTemperPointSettings& point : process->Points) {
            const float t = point.TargetValue;
            switch (kind) {
            // The simulated readings follow each point's target t. Unified input scales linearly
            // onto 4–20 mA over 0..400, so t = 100 gives 8 mA. The thermocouple reads 0.000041·t,
            // so t = 315 gives about 0.0129. The RTD reads 100 + 0.385·t, so t = 100 gives 138.5.
            case Codes::UnifiedInput: ch.Measures.push_back(Readings(4.0f + 16.0f * t / 400.0f, 0.01f)); break;
            case Codes::Thermocouple: ch.Measures.push_back(Readings(0.000041f * t, 0.000002f)); break;
            default: ch.Measures.push_back(Readings(100.0f + 0.385f * t, 0.02f)); break;
            }
        }
        process->Channels.push_back(std::move(ch));
    }
    return process;
}

void BM_EvaluateProcess(benchmark::State& state)
{
    // The process and the store are built once, outside the timed loop. Each iteration therefore
    // measures only EvaluateProcess refilling the same store.
    auto process = FullProcess(uint8_t(state.range(0)));
    auto store = std::make_unique<TChannelDataStore>();
    for (auto _ : state) {
        TProcessEvaluation result = EvaluateProcess(*process, *store);
        benchmark::DoNotOptimize(result);
    }
    // Items are channel points, kMaxResultChannels × kMaxResultPoints per evaluation.
    state.SetItemsProcessed(state.iterations() * kMaxResultChannels * kMaxResultPoints);
}

} // namespace

// The argument is the process kind, narrowed to uint8_t in BM_EvaluateProcess.
BENCHMARK(BM_EvaluateProcess)->Arg(Codes::UnifiedInput)->Arg(Codes::Thermocouple)->Arg(Codes::Rtd2009)
    ->Unit(benchmark::kMillisecond);
