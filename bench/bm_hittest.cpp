#include "bench_app.h"
#include "bench_traces.h"

#include "ChartPanel.h"
#include "LineSeries.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using benchtraces::Column;
using benchtraces::evenTimes;
using benchtraces::randomWalk;

// GetCursorValueIndex with every sample in view, at pointers spread over the
// plot: half of them on the trace (at a sample's pixel, or beside it), half
// anywhere.
void BM_HitTest(benchmark::State &state)
{
    benchApp();
    const auto n = std::size_t(state.range(0));
    ChartPanel panel;
    panel.resize(671, 510);
    // Declared after the panel, so it goes first: a panel only shows its series.
    const auto owned = std::make_unique<LineSeries>();
    LineSeries *series = owned.get();
    series->setData(std::make_shared<const Column>(evenTimes(n)), std::make_shared<const Column>(randomWalk(n, 7)), n);
    panel.AddSeries(series);
    const QRect plot = panel.plotRect();
    const ScaleMap &xm = panel.BottomAxis().scaleMap();
    const ScaleMap &ym = panel.LeftAxis().scaleMap();
    std::vector<QPoint> pointers;
    std::uint64_t state64 = 99;
    for (int k = 0; k < 256; ++k) {
        state64 = state64 * 6364136223846793005ULL + 1442695040888963407ULL;
        const std::uint64_t r = state64 >> 16;
        if (k % 2 == 0) {
            const std::size_t i = r % n;
            pointers.emplace_back(int(xm.snap(series->x(i))), int(ym.snap(series->y(i))) + int(r % 3) - 1);
        } else {
            pointers.emplace_back(plot.left() + int(r % std::uint64_t(plot.width())),
                                  plot.top() + int((r >> 20) % std::uint64_t(plot.height())));
        }
    }
    std::size_t k = 0;
    std::int64_t hits = 0;
    for (auto _ : state) {
        const std::ptrdiff_t index = series->GetCursorValueIndex(pointers[k++ % pointers.size()]);
        hits += index >= 0;
        benchmark::DoNotOptimize(index);
    }
    state.counters["hit_share"] = double(hits) / double(state.iterations());
}

// Eight vectors of one file on one panel, sharing the x column: bytes held per
// sample of a series and per stored value (x once, y eight times), index included.
void BM_SeriesMemory(benchmark::State &state)
{
    benchApp();
    const auto n = std::size_t(state.range(0));
    constexpr int SeriesCount = 8;
    ChartPanel panel;
    std::vector<std::unique_ptr<LineSeries>> owned;
    {
        const auto x = std::make_shared<const Column>(evenTimes(n));
        for (int s = 0; s < SeriesCount; ++s) {
            auto &series = owned.emplace_back(std::make_unique<LineSeries>());
            series->setData(x, std::make_shared<const Column>(randomWalk(n, std::uint64_t(s + 1))), n);
            panel.AddSeries(series.get());
        }
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (int s = 0; s < panel.SeriesCount(); ++s)
            bytes += panel.Series(s)->memoryBytes();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes_per_sample"] = double(bytes) / double(n * SeriesCount);
    state.counters["bytes_per_value"] = double(bytes) / double(n * (SeriesCount + 1));
    state.counters["MiB"] = double(bytes) / (1024.0 * 1024.0);
}

}

BENCHMARK(BM_HitTest)->Arg(10'000)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SeriesMemory)->Arg(10'000'000)->Iterations(1);
