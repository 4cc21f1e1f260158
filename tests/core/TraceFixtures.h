#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

// Random-walk traces for the tests of the trace reduction and hit test: the
// same seed gives the same trace on every machine and run. The walk takes
// steps of a standard normal distribution from 0.

struct WalkTrace
{
    std::vector<double> x;
    std::vector<double> y;
};

// x of sample i of n that sweeps [0, 1] `passes` times, up and down in turn,
// as a scope in X-Y mode traces a triangle wave.
inline double sweepX(std::size_t i, std::size_t n, int passes)
{
    const double phase = std::fmod(passes * double(i) / double(n), 2.0);
    return phase < 1.0 ? phase : 2.0 - phase;
}

class RandomWalk
{
public:
    explicit RandomWalk(std::uint64_t seed)
        : m_engine(seed)
    {
    }

    // The next value of the walk.
    double next()
    {
        m_value += m_step(m_engine);
        return m_value;
    }

    // The walk's engine, for a test that draws more numbers of the same
    // sequence (noise, spikes, pointer positions).
    std::mt19937_64 &engine() { return m_engine; }

    // The next n values of the walk as y; x is the sample number, or sweeps
    // [0, 1] `passes` times when passes > 0.
    WalkTrace trace(std::size_t n, int passes = 0)
    {
        WalkTrace t;
        t.x.resize(n);
        t.y.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            t.y[i] = next();
            t.x[i] = passes > 0 ? sweepX(i, n, passes) : double(i);
        }
        return t;
    }

private:
    std::mt19937_64 m_engine;
    std::normal_distribution<double> m_step{0.0, 1.0};
    double m_value = 0.0;
};
