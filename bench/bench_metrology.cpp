// Cost per call of the sensor characteristics that the evaluation runs for every point
// of every channel, and of the number format every result key passes through.
#include "metrology/number_format.h"
#include "metrology/resistance_thermometer.h"
#include "metrology/signal_scaling.h"
#include "metrology/thermocouple.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Arguments spread over the whole range of each table, so that every polynomial range is
// taken and nothing folds into a constant.
constexpr int kArguments = 256;

template <typename TMake>
std::vector<float> Spread(TMake make)
{
    std::vector<float> values(kArguments);
    for (int i = 0; i < kArguments; ++i)
        values[size_t(i)] = make(double(i) / (kArguments - 1));
    return values;
}

// One call per iteration, the arguments taken in turn.
template <typename TCall>
void CallInTurn(benchmark::State& state, const std::vector<float>& arguments, TCall call)
{
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(call(arguments[i]));
        i = (i + 1) % arguments.size();
    }
}

void BM_TcEmf(benchmark::State& state)
{
    const auto code = uint8_t(state.range(0));
    const auto temperatures = Spread([](double f) { return float(-200 + 1600 * f); });
    CallInTurn(state, temperatures, [&](float x) { return TcEmf(code, x); });
}
// K (with its exponential term), T (the longest polynomial), S (three ranges).
BENCHMARK(BM_TcEmf)->Arg(6)->Arg(4)->Arg(1);

void BM_TcTemperature(benchmark::State& state)
{
    const auto code = uint8_t(state.range(0));
    const auto emfs = Spread([code](double f) { return TcEmf(code, float(-200 + 1600 * f)); });
    CallInTurn(state, emfs, [&](float x) { return TcTemperature(code, x); });
}
BENCHMARK(BM_TcTemperature)->Arg(6)->Arg(4)->Arg(1);

void BM_RtdRatio(benchmark::State& state)
{
    const auto type = uint8_t(state.range(0));
    const auto temperatures = Spread([](double f) { return float(-200 + 1050 * f); });
    CallInTurn(state, temperatures, [&](float x) { return RtdRatio(type, x); });
}
BENCHMARK(BM_RtdRatio)->Arg(1)->Arg(6);

void BM_RtdTemperature(benchmark::State& state)
{
    // Type 1 goes through its inverse table, type 6 through the closed form.
    const auto type = uint8_t(state.range(0));
    const auto ratios = Spread([type](double f) { return RtdRatio(type, float(-200 + 1050 * f)); });
    CallInTurn(state, ratios, [&](float x) { return RtdTemperature(type, x); });
}
BENCHMARK(BM_RtdTemperature)->Arg(1)->Arg(6);

void BM_RefPrtTemperature(benchmark::State& state)
{
    TRefThermistorRec thermometer;
    thermometer.Coeffs = {25.4571, -2.1e-4, 3.5e-5, -1e-6, 7e-5, 0.01, 0.02};
    // Both sides of the triple point: the function D above, the function B below.
    const auto resistances = Spread([](double f) { return float(25.4571 * (0.2 + 4.0 * f)); });
    CallInTurn(state, resistances, [&](float x) { return RefPrtTemperature(thermometer, x); });
}
BENCHMARK(BM_RefPrtTemperature);

void BM_SampleMean(benchmark::State& state)
{
    TMIRTMeasure measure;
    for (int i = 0; i < 10; ++i)
        measure.Samples.push_back({100.0f + 0.01f * float(i), 0});
    for (auto _ : state)
        benchmark::DoNotOptimize(SampleMean(measure));
}
BENCHMARK(BM_SampleMean);

void BM_FormatValue(benchmark::State& state)
{
    const auto values = Spread([](double f) { return float(-200 + 1600 * f); });
    CallInTurn(state, values, [&](float x) { return FormatValue(6, x); });
}
BENCHMARK(BM_FormatValue);

} // namespace
