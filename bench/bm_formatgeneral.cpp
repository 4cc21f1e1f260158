// The general number format against the C library's "%G" at the precisions
// the program uses (2: aspect-ratio label, 3: SVG ticks, 5: SVG points and
// viewBox, 6: hover read-out), over a fixed mix of simulation-like values.

#include "FormatGeneral.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr std::size_t kValueCount = 4096; // a power of two: index by mask

const std::vector<double> &benchValues()
{
    static const std::vector<double> values = [] {
        std::mt19937_64 random(7);
        std::uniform_real_distribution<double> mantissa(1.0, 10.0);
        std::uniform_int_distribution<int> decade(-12, 6);
        std::vector<double> v;
        v.reserve(kValueCount);
        for (std::size_t i = 0; i < kValueCount; ++i) {
            double x = mantissa(random) * std::pow(10.0, decade(random));
            if (i % 3 == 1)
                x = -x;
            if (i % 64 == 0)
                x = 0.0;
            if (i % 16 == 5)
                x = std::round(x * 1000.0) / 8.0; // exact binary fractions, ties included
            v.push_back(x);
        }
        return v;
    }();
    return values;
}

int exponentDigitsFor(int precision)
{
    return precision == 6 ? 6 : 2;
}

void BM_FormatGeneral(benchmark::State &state)
{
    const int precision = int(state.range(0));
    const int exponentDigits = exponentDigitsFor(precision);
    const std::vector<double> &values = benchValues();
    char buffer[kFormatGeneralBufferSize];
    std::size_t i = 0;
    for (auto _ : state) {
        char *end = formatGeneralTo(buffer, values[i++ & (kValueCount - 1)], precision, exponentDigits);
        benchmark::DoNotOptimize(end);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatGeneral)->Arg(2)->Arg(3)->Arg(5)->Arg(6);

void BM_SnprintfG(benchmark::State &state)
{
    const int precision = int(state.range(0));
    const std::vector<double> &values = benchValues();
    char buffer[kFormatGeneralBufferSize];
    std::size_t i = 0;
    for (auto _ : state) {
        int length = std::snprintf(buffer, sizeof buffer, "%.*G", precision, values[i++ & (kValueCount - 1)]);
        benchmark::DoNotOptimize(length);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SnprintfG)->Arg(2)->Arg(3)->Arg(5)->Arg(6);

} // namespace
