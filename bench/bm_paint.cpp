#include "bench_app.h"
#include "bench_traces.h"

#include "ChartPanel.h"
#include "LineSeries.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using benchtraces::Column;
using benchtraces::evenTimes;
using benchtraces::randomWalk;

// x sweeps up and down its range ten times, as in a swept or reversed trace.
Column sweep(std::size_t n)
{
    Column x(n);
    const double period = double(n) / 10.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double phase = std::fmod(double(i) / period, 1.0) * 2.0;
        x[i] = phase < 1.0 ? phase : 2.0 - phase;
    }
    return x;
}

// One repaint of a panel of the first tiled size into an image of the given
// device pixel ratio (a ratio-2 image has four times the pixels, and the
// traces are reduced per device pixel column: twice the columns).
void paintBench(benchmark::State &state, bool backAndForth, qreal ratio)
{
    benchApp();
    const auto n = std::size_t(state.range(0));
    auto x = std::make_shared<const Column>(backAndForth ? sweep(n) : evenTimes(n));
    auto y = std::make_shared<const Column>(randomWalk(n, 42));
    ChartPanel panel;
    panel.resize(671, 510);
    panel.Title().addLine(QStringLiteral("V(1) vs time"));
    panel.LeftAxis().Title().setCaption(QStringLiteral("V(1)"));
    panel.BottomAxis().Title().setCaption(QStringLiteral("time"));
    // Declared after the panel, so it goes first: a panel only shows its series.
    const auto series = std::make_unique<LineSeries>();
    series->setData(x, y, n);
    series->setShowInLegend(false);
    panel.AddSeries(series.get());
    QImage image(panel.size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    panel.render(&image); // lays out once, outside the timing
    for (auto _ : state) {
        panel.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["samples"] = double(n);
}

void BM_PaintMonotonic(benchmark::State &state)
{
    paintBench(state, false, 1.0);
}

void BM_PaintMonotonicRatio2(benchmark::State &state)
{
    paintBench(state, false, 2.0);
}

void BM_PaintBackForth(benchmark::State &state)
{
    paintBench(state, true, 1.0);
}

// A combined panel of tens of thousands of short traces, all listed in the
// legend, under a title of a megabyte (one header field of a real file held
// that much): a layout alone, or a layout and a repaint, per iteration. Only the legend rows that
// fit and a screenful of the title are measured and drawn.
void hugeLegendBench(benchmark::State &state, bool paint)
{
    benchApp();
    const auto count = int(state.range(0));
    auto x = std::make_shared<const Column>(Column{0.0, 1.0});
    ChartPanel panel;
    panel.resize(671, 510);
    panel.Title().addLine(QString(1 << 20, QLatin1Char('T')) + QStringLiteral(" vs time"));
    panel.LeftAxis().Title().setCaption(QString(1 << 20, QLatin1Char('V')));
    panel.BottomAxis().Title().setCaption(QStringLiteral("time"));
    std::vector<std::unique_ptr<LineSeries>> owned;
    for (int i = 0; i < count; ++i) {
        auto &series = owned.emplace_back(std::make_unique<LineSeries>());
        series->setData(x, std::make_shared<const Column>(Column{double(i), double(i + 1)}), 2);
        series->setLegendTitle(QStringLiteral("V(n%1)").arg(i));
        series->setShowInLegend(true);
        panel.AddSeries(series.get());
    }
    QImage image(panel.size(), QImage::Format_RGB32);
    panel.render(&image);
    for (auto _ : state) {
        panel.invalidateLayout();
        if (paint)
            panel.render(&image);
        else
            panel.ensureLayout();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["series"] = double(count);
}

void BM_LayoutHugeLegend(benchmark::State &state)
{
    hugeLegendBench(state, false);
}

void BM_LayoutPaintHugeLegend(benchmark::State &state)
{
    hugeLegendBench(state, true);
}

}

BENCHMARK(BM_LayoutHugeLegend)->Arg(1'000)->Arg(50'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutPaintHugeLegend)->Arg(1'000)->Arg(50'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintMonotonic)->Arg(10'000)->Arg(1'000'000)->Arg(10'000'000)->Arg(100'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintMonotonicRatio2)->Name("BM_PaintMonotonic/dpr:2")->Arg(10'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintBackForth)->Arg(10'000)->Arg(1'000'000)->Arg(10'000'000)->Arg(100'000'000)->Unit(benchmark::kMillisecond);
