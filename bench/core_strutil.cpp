// intToStr writes three digits per step from a table; compare it with the standard library.
#include "core/strutil.h"

#include <benchmark/benchmark.h>
#include <string>

static void intToStr(benchmark::State& state)
{
    int value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(strutil::intToStr(value));
        value += 7919;
    }
}
BENCHMARK(intToStr);

static void stdToString(benchmark::State& state)
{
    int value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::to_string(value));
        value += 7919;
    }
}
BENCHMARK(stdToString);

