// Cost of the string-table lookups that the evaluation and the reports make per key.
#include "model/codes.h"
#include "model/string_table.h"

#include <benchmark/benchmark.h>

static void BM_StringText(benchmark::State& state)
{
    int id = 920;
    for (auto _ : state) {
        benchmark::DoNotOptimize(StringText(id));
        id = id == 1169 ? 920 : id + 1;
    }
}
BENCHMARK(BM_StringText);

static void BM_StringFormat(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(StringFormat(397, {3, QStringLiteral("Прибор"), QStringLiteral("Ток")}));
}
BENCHMARK(BM_StringFormat);
