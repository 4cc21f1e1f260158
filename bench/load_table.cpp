// zerlo-loadtable FILE [THREADS]: loads a table with the core reader and
// prints what was read, the load time and the resident memory after the
// load, for comparison with the peak that /usr/bin/time reports.
#include "TableReader.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

long residentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: zerlo-loadtable FILE [THREADS]\n");
        return 2;
    }
    ReadOptions options;
    if (argc == 3)
        options.threads = std::atoi(argv[2]);
    const auto start = std::chrono::steady_clock::now();
    const TableData table = readTableFile(argv[1], options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::size_t values = table.x->size();
    for (const auto &column : table.y)
        values += column->size();
    std::printf("status %d, %d vectors, %zu rows, %llu bytes\n", int(table.status), table.vectorCount,
                table.x->size(), static_cast<unsigned long long>(table.bytesRead));
    if (table.conversionError)
        std::printf("error: %s\n", table.conversionError->c_str());
    std::printf("load time %.3f s, %.1f MB/s\n", seconds, double(table.bytesRead) / 1e6 / seconds);
    std::printf("values %zu (%.1f MB of doubles)\n", values, double(values) * 8.0 / 1e6);
    std::printf("resident after load: %ld kB\n", residentKilobytes());
    return table.status == TableData::Status::Ok ? 0 : 1;
}
