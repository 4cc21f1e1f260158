#include "TableGenerator.h"
#include "TableReader.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::uint64_t kRows = 1'000'000;
constexpr int kVectors = 8;
constexpr std::uint32_t kSeed = 1;

// The 1,000,000 x 8 table (about 150 MB), written once per run to a
// temporary file that is removed at exit.
class GeneratedTable
{
public:
    GeneratedTable()
    {
        m_path = (std::filesystem::temp_directory_path()
                  / ("zerlo-bm-readtable-" + std::to_string(::getpid()) + ".csv"))
                     .string();
        if (!TableGenerator(kRows, kVectors, kSeed).writeFile(m_path))
            m_path.clear();
        // The kernel writes the new file back while the first reads run and
        // slows them; have it written before anything is timed.
        if (const int fd = ::open(m_path.c_str(), O_RDONLY); fd >= 0) {
            ::fdatasync(fd);
            ::close(fd);
        }
    }
    ~GeneratedTable()
    {
        if (!m_path.empty())
            std::remove(m_path.c_str());
    }
    const std::string &path() const { return m_path; }
    std::uint64_t size() const { return m_path.empty() ? 0 : std::filesystem::file_size(m_path); }

    const std::string &bytes()
    {
        if (m_bytes.empty() && !m_path.empty()) {
            std::ifstream in(m_path, std::ios::binary);
            m_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return m_bytes;
    }

private:
    std::string m_path;
    std::string m_bytes;
};

GeneratedTable &table()
{
    static GeneratedTable generated;
    return generated;
}

// The floor for any strict reader: split at commas and line ends and hand
// every field to from_chars, nothing else (no grammar, no field count, no
// columns). The header line is skipped.
double sumFields(const char *first, const char *last)
{
    double sum = 0.0;
    const char *p = first;
    while (p < last) {
        const char *lineEnd = static_cast<const char *>(std::memchr(p, '\n', std::size_t(last - p)));
        if (!lineEnd)
            lineEnd = last;
        while (p < lineEnd) {
            const char *fieldEnd = static_cast<const char *>(std::memchr(p, ',', std::size_t(lineEnd - p)));
            if (!fieldEnd)
                fieldEnd = lineEnd;
            double value = 0.0;
            std::from_chars(p, fieldEnd, value);
            sum += value;
            p = fieldEnd + 1;
        }
        p = lineEnd + 1;
    }
    return sum;
}

// The reader on the default thread count (every core), or on the count given
// as the argument.
void BM_ReadTable(benchmark::State &state)
{
    if (table().path().empty()) {
        state.SkipWithError("cannot write the generated table");
        return;
    }
    ReadOptions options;
    if (state.range(0) > 0)
        options.threads = int(state.range(0));
    for (auto _ : state) {
        TableData data = readTableFile(table().path(), options);
        if (data.status != TableData::Status::Ok || data.x->size() != kRows) {
            state.SkipWithError("the generated table did not read back");
            return;
        }
        benchmark::DoNotOptimize(data.y.back()->data());
        state.PauseTiming();
        data = TableData();
        state.ResumeTiming();
    }
    state.counters["threads"] = options.threads;
    state.SetBytesProcessed(std::int64_t(state.iterations() * table().size()));
}
BENCHMARK(BM_ReadTable)->ArgName("threads")->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ReadTable)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// The bare pass on as many threads as the reader's default (or as the
// argument says), each on an equal share of the lines.
void BM_FromCharsLimit(benchmark::State &state)
{
    const std::string &bytes = table().bytes();
    if (bytes.empty()) {
        state.SkipWithError("cannot write the generated table");
        return;
    }
    const int threads = state.range(0) > 0 ? int(state.range(0)) : ReadOptions().threads;
    const char *first = bytes.data() + bytes.find('\n') + 1;
    const char *last = bytes.data() + bytes.size();
    std::vector<const char *> bounds{first};
    for (int k = 1; k < threads; ++k) {
        const char *target = first + (last - first) / threads * k;
        bounds.push_back(static_cast<const char *>(std::memchr(target, '\n', std::size_t(last - target))) + 1);
    }
    bounds.push_back(last);
    for (auto _ : state) {
        std::vector<double> sums(std::size_t(threads), 0.0);
        std::vector<std::thread> others;
        for (int k = 1; k < threads; ++k)
            others.emplace_back([&, k] { sums[std::size_t(k)] = sumFields(bounds[std::size_t(k)], bounds[std::size_t(k) + 1]); });
        sums[0] = sumFields(bounds[0], bounds[1]);
        for (std::thread &other : others)
            other.join();
        benchmark::DoNotOptimize(sums.data());
    }
    state.counters["threads"] = threads;
    state.SetBytesProcessed(std::int64_t(state.iterations() * bytes.size()));
}
BENCHMARK(BM_FromCharsLimit)->ArgName("threads")->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_FromCharsLimit)->ArgName("threads")->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
