#pragma once

#include <cstdint>
#include <vector>

// Reproducible traces for the chart benchmarks, cheap enough for 1e8 samples.
namespace benchtraces {

using Column = std::vector<double>;

// A random walk of steps in [-1, 1].
inline Column randomWalk(std::size_t n, std::uint64_t seed)
{
    Column y(n);
    std::uint64_t state = seed;
    double v = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        v += double(std::int64_t(state >> 11) % 2001 - 1000) * 1e-3;
        y[i] = v;
    }
    return y;
}

// Times 1 ns apart, as a simulator writes them.
inline Column evenTimes(std::size_t n)
{
    Column x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = double(i) * 1e-9;
    return x;
}

} // namespace benchtraces
