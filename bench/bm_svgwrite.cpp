// SVG text of one chart holding one series of ten million samples, the size of
// a long transient simulation: measures bytes of SVG text per second.

#include "SvgChartText.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kSampleCount = 10'000'000;

// A damped oscillation with noise over 0..1 microsecond, like a node voltage.
struct SimulatedSeries
{
    std::vector<double> time;
    std::vector<double> value;

    SimulatedSeries()
    {
        std::mt19937_64 random(3);
        std::normal_distribution<double> noise(0.0, 1e-3);
        time.resize(kSampleCount);
        value.resize(kSampleCount);
        for (std::size_t i = 0; i < kSampleCount; ++i) {
            const double t = 1e-6 * double(i) / double(kSampleCount - 1);
            time[i] = t;
            value[i] = 3.3 * std::exp(-t * 2e6) * std::sin(t * 6.2831853e7) + noise(random);
        }
    }
};

void BM_SvgWrite(benchmark::State &state)
{
    static const SimulatedSeries series;
    SvgChartInput input;
    input.title = u"V(out) vs time";
    input.xMinimum = 0;
    input.xMaximum = 1e-6;
    input.yMinimum = -3.5;
    input.yMaximum = 3.5;
    input.yTicks = {-3, -2, -1, 0, 1, 2, 3};
    input.xTicks = {0, 2e-7, 4e-7, 6e-7, 8e-7, 1e-6};
    input.series = {SvgSeriesPoints{series.time.data(), series.value.data(), kSampleCount}};
    input.aspectRatio = 0.6;

    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out; // a fresh text per chart, as the export makes
        writeSvgChart(out, input);
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(bytes));
    state.counters["points"] = double(kSampleCount);
}
BENCHMARK(BM_SvgWrite)->Unit(benchmark::kMillisecond);

} // namespace
