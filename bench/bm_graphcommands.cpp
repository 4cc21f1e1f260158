// Reverse, combine and separate on large loaded tables, through the window.
#include "TForm1.h"

#include "TableReader.h"
#include "bench_app.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>

namespace {

// A loaded table of `vectors` traces of `rows` samples sharing one x column,
// built in memory so the benchmark measures the commands, not the reader.
TableData syntheticTable(int vectors, std::size_t rows)
{
    TableData data;
    data.headerRead = true;
    data.vectorCount = vectors;
    data.line1 = "time";
    auto x = std::make_shared<std::vector<double>>(rows);
    for (std::size_t i = 0; i < rows; ++i)
        (*x)[i] = double(i) * 1e-9;
    data.x = x;
    for (int v = 0; v < vectors; ++v) {
        data.line1 += ",v" + std::to_string(v);
        auto y = std::make_shared<std::vector<double>>(rows);
        for (std::size_t i = 0; i < rows; ++i)
            (*y)[i] = std::sin(double(i) * 1e-4 * (v + 1)) + 0.01 * double(v);
        data.y.push_back(y);
    }
    return data;
}

std::unique_ptr<TForm1> loadedForm(int vectors, std::size_t rows)
{
    auto form = std::make_unique<TForm1>();
    form->setErrorShower([](QWidget *, const QString &) {});
    form->FormCreate(QStringList());
    form->resize(1024, 768);
    form->LoadSimulationFile(syntheticTable(vectors, rows));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return form;
}

double residentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * 4096.0 / (1024.0 * 1024.0);
}

void BM_ReverseChart(benchmark::State &state)
{
    benchApp();
    auto form = loadedForm(1, std::size_t(state.range(0)));
    const double before = residentMiB();
    form->ReverseChart(0);
    const double growth = residentMiB() - before;
    for (auto _ : state)
        form->ReverseChart(0);
    state.counters["rss_growth_MiB"] = growth;
    state.counters["column_MiB"] = double(state.range(0)) * 8.0 / (1024.0 * 1024.0);
}
BENCHMARK(BM_ReverseChart)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

// Combine then separate, timed separately, 50 traces of 1e6 samples.
void BM_CombineSeparate(benchmark::State &state)
{
    benchApp();
    auto form = loadedForm(50, 1'000'000);
    double combineMs = 0, separateMs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        form->MenuItemGraphCombineClick();
        auto t1 = std::chrono::steady_clock::now();
        form->MenuItemGraphSeparateClick();
        auto t2 = std::chrono::steady_clock::now();
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
        combineMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        separateMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    state.counters["combine_ms"] = combineMs / double(state.iterations());
    state.counters["separate_ms"] = separateMs / double(state.iterations());
}
BENCHMARK(BM_CombineSeparate)->Unit(benchmark::kMillisecond)->Iterations(5);


// Graph|Separate and Graph|Combine of a table as wide as the widest real
// output seen: 47,895 vectors of one sample, named by one 862 KB header line
// without a comma (so every panel's title and x axis carry that line). The
// window is shown off screen and every command runs to its painted end:
// the panels laid out and drawn, the freed ones deleted.
TableData wideTable(int vectors)
{
    TableData data;
    data.headerRead = true;
    data.vectorCount = vectors;
    data.line1 = "Index";
    for (int v = 0; v < vectors; ++v)
        data.line1 += "   V(N" + std::to_string(v) + ")";
    data.x = std::make_shared<std::vector<double>>(1, 0.0);
    for (int v = 0; v < vectors; ++v)
        data.y.push_back(std::make_shared<std::vector<double>>(1, double(v)));
    return data;
}

// As the event loop would: posted events in order, then the deletions, then
// the painting of the window.
void settle(TForm1 &form)
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    form.clientArea()->grab();
}

void BM_SeparateMany(benchmark::State &state)
{
    benchApp();
    const int vectors = int(state.range(0));
    auto form = std::make_unique<TForm1>();
    form->setErrorShower([](QWidget *, const QString &) {});
    form->FormCreate(QStringList());
    form->setAttribute(Qt::WA_DontShowOnScreen);
    form->resize(672, 540);
    form->show();
    form->LoadSimulationFile(wideTable(vectors));
    settle(*form);
    const double before = residentMiB();
    double separateMs = 0, combineMs = 0, peak = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        form->MenuItemGraphSeparateClick();
        settle(*form);
        auto t1 = std::chrono::steady_clock::now();
        peak = std::max(peak, residentMiB());
        form->MenuItemGraphCombineClick();
        settle(*form);
        auto t2 = std::chrono::steady_clock::now();
        peak = std::max(peak, residentMiB());
        separateMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        combineMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    state.counters["separate_ms"] = separateMs / double(state.iterations());
    state.counters["combine_ms"] = combineMs / double(state.iterations());
    state.counters["rss_MiB"] = peak;
    state.counters["rss_growth_MiB"] = peak - before;
}
BENCHMARK(BM_SeparateMany)->Arg(8000)->Arg(47895)->Unit(benchmark::kMillisecond)->Iterations(1);

}
