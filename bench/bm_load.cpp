// The whole program on a large table: from the command-line load to the first
// painted frame of every panel, offscreen.
#include "TForm1.h"

#include "TableGenerator.h"
#include "bench_app.h"

#include <benchmark/benchmark.h>

#include <QWidget>

#include <cstdio>
#include <memory>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// The 1,000,000 x 8 table (about 150 MB), written once per run and removed at exit.
struct LoadTable
{
    std::string path;
    LoadTable()
    {
        path = (std::filesystem::temp_directory_path()
                / ("zerlo-bm-load-" + std::to_string(::getpid()) + ".csv"))
                   .string();
        if (!TableGenerator(1'000'000, 8, 1).writeFile(path))
            path.clear();
    }
    ~LoadTable()
    {
        if (!path.empty())
            std::remove(path.c_str());
    }
};

void BM_WholeProgramLoad(benchmark::State &state)
{
    benchApp();
    static LoadTable table;
    if (table.path.empty()) {
        state.SkipWithError("could not write the table");
        return;
    }
    for (auto _ : state) {
        auto form = std::make_unique<TForm1>();
        form->setOutputLineWriter([](const QString &) {});
        form->setErrorShower([](QWidget *, const QString &) {});
        form->FormCreate({QString::fromStdString(table.path)});
        form->show();
        QImage frame = form->grab().toImage();
        benchmark::DoNotOptimize(frame.constBits());
        state.PauseTiming();
        form.reset(); // freeing the data is not part of the load
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(std::filesystem::file_size(table.path)));
}
BENCHMARK(BM_WholeProgramLoad)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}
