#include "MinMaxPyramid.h"

#include <algorithm>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

void reduceBlock(const MinMax *src, std::size_t n, MinMax &out)
{
    MinMax acc = src[0];
    for (std::size_t i = 1; i < n; ++i) {
        acc.min = std::min(acc.min, src[i].min);
        acc.max = std::max(acc.max, src[i].max);
    }
    out = acc;
}

// The min and max of values[a, b) or of blocks[a, b) into `acc`. The
// unaligned ends of a query are up to 2 x 63 values and then up to 2 x 31
// blocks at each level, the bulk of what a frame's reduction executes, so
// they are folded two lanes at a time in independent chains (one chain would
// wait on each comparison before the next). Every step keeps `acc` unless the
// value is smaller (larger), as std::min/std::max do, so a NaN value is passed
// over exactly as in a plain loop; taking a value twice changes nothing, which
// lets the last step of a fold overlap the one before instead of a scalar
// tail.
#if defined(__SSE2__)

inline double lowLane(__m128d v)
{
    return _mm_cvtsd_f64(v);
}

// Four independent min chains and four max chains, eight doubles a step.
class FourChains
{
public:
    FourChains(__m128d lo, __m128d hi) : m_lo{lo, lo, lo, lo}, m_hi{hi, hi, hi, hi} {}

    void step(const double *q)
    {
        for (int k = 0; k < 4; ++k) {
            const __m128d v = _mm_loadu_pd(q + 2 * k);
            m_lo[k] = _mm_min_pd(v, m_lo[k]);
            m_hi[k] = _mm_max_pd(v, m_hi[k]);
        }
    }

    void finish(__m128d &lo, __m128d &hi) const
    {
        lo = _mm_min_pd(_mm_min_pd(m_lo[0], m_lo[1]), _mm_min_pd(m_lo[2], m_lo[3]));
        hi = _mm_max_pd(_mm_max_pd(m_hi[0], m_hi[1]), _mm_max_pd(m_hi[2], m_hi[3]));
    }

private:
    __m128d m_lo[4];
    __m128d m_hi[4];
};

void takeValues(const double *values, std::size_t a, std::size_t b, MinMax &acc)
{
    const std::size_t n = b - a;
    if (n < 2) {
        if (n == 1) {
            acc.min = std::min(acc.min, values[a]);
            acc.max = std::max(acc.max, values[a]);
        }
        return;
    }
    const double *p = values + a;
    // _mm_min_pd(v, m) is v < m ? v : m, which is std::min(m, v).
    __m128d lo0 = _mm_set1_pd(acc.min);
    __m128d hi0 = _mm_set1_pd(acc.max);
    if (n < 8) {
        for (std::size_t i = 0; i + 2 <= n; i += 2) {
            const __m128d v = _mm_loadu_pd(p + i);
            lo0 = _mm_min_pd(v, lo0);
            hi0 = _mm_max_pd(v, hi0);
        }
        if (n % 2 != 0) {
            const __m128d v = _mm_loadu_pd(p + n - 2);
            lo0 = _mm_min_pd(v, lo0);
            hi0 = _mm_max_pd(v, hi0);
        }
    } else {
        FourChains chains(lo0, hi0);
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8)
            chains.step(p + i);
        if (i < n)
            chains.step(p + n - 8);
        chains.finish(lo0, hi0);
    }
    acc.min = std::min(lowLane(lo0), lowLane(_mm_unpackhi_pd(lo0, lo0)));
    acc.max = std::max(lowLane(hi0), lowLane(_mm_unpackhi_pd(hi0, hi0)));
}

// A block is one 16-byte load of {min, max}: the low lane of the min chain
// and the high lane of the max chain are the ones that count.
void takeBlocks(const MinMax *blocks, std::size_t a, std::size_t b, MinMax &acc)
{
    static_assert(sizeof(MinMax) == 2 * sizeof(double));
    const std::size_t n = b - a;
    if (n == 0)
        return;
    const double *p = &blocks[a].min;
    __m128d lo0 = _mm_set1_pd(acc.min);
    __m128d hi0 = _mm_set1_pd(acc.max);
    if (n < 4) {
        for (std::size_t i = 0; i < n; ++i) {
            const __m128d v = _mm_loadu_pd(p + 2 * i);
            lo0 = _mm_min_pd(v, lo0);
            hi0 = _mm_max_pd(v, hi0);
        }
    } else {
        FourChains chains(lo0, hi0);
        std::size_t i = 0;
        for (; i + 4 <= n; i += 4)
            chains.step(p + 2 * i);
        if (i < n)
            chains.step(p + 2 * (n - 4));
        chains.finish(lo0, hi0);
    }
    acc.min = lowLane(lo0);
    acc.max = lowLane(_mm_unpackhi_pd(hi0, hi0));
}

#else

void takeValues(const double *values, std::size_t a, std::size_t b, MinMax &acc)
{
    for (std::size_t i = a; i < b; ++i) {
        acc.min = std::min(acc.min, values[i]);
        acc.max = std::max(acc.max, values[i]);
    }
}

void takeBlocks(const MinMax *blocks, std::size_t a, std::size_t b, MinMax &acc)
{
    for (std::size_t i = a; i < b; ++i) {
        acc.min = std::min(acc.min, blocks[i].min);
        acc.max = std::max(acc.max, blocks[i].max);
    }
}

#endif

}

void MinMaxPyramid::build(const double *values, std::size_t count)
{
    m_levels.clear();
    if (count == 0)
        return;
    std::vector<MinMax> level0((count + BlockSize - 1) / BlockSize);
    for (std::size_t b = 0; b < level0.size(); ++b) {
        const std::size_t first = b * BlockSize;
        const std::size_t last = std::min(first + BlockSize, count);
        double lo = values[first];
        double hi = values[first];
        for (std::size_t i = first + 1; i < last; ++i) {
            lo = std::min(lo, values[i]);
            hi = std::max(hi, values[i]);
        }
        level0[b] = {lo, hi};
    }
    m_levels.push_back(std::move(level0));
    addLevelsAbove();
}

// Stacks levels on the top one until a single entry covers everything.
void MinMaxPyramid::addLevelsAbove()
{
    while (m_levels.back().size() > 1) {
        const std::vector<MinMax> &below = m_levels.back();
        std::vector<MinMax> up((below.size() + Fanout - 1) / Fanout);
        for (std::size_t b = 0; b < up.size(); ++b) {
            const std::size_t first = b * Fanout;
            reduceBlock(below.data() + first, std::min(Fanout, below.size() - first), up[b]);
        }
        m_levels.push_back(std::move(up));
    }
}

void MinMaxPyramid::append(double value, std::size_t count)
{
    const std::size_t index = count - 1;
    for (std::size_t k = 0; k < m_levels.size(); ++k) {
        const std::size_t block = index >> spanShift(int(k));
        std::vector<MinMax> &level = m_levels[k];
        if (block == level.size()) {
            level.push_back({value, value});
        } else {
            level[block].min = std::min(level[block].min, value);
            level[block].max = std::max(level[block].max, value);
        }
    }
    if (m_levels.empty())
        m_levels.push_back({{value, value}});
    // A top level that grew a second block gets a level above it.
    addLevelsAbove();
}

void MinMaxPyramid::clear()
{
    m_levels.clear();
}

// Bottom-up: take the unaligned ends of the range one by one at the current
// level, then step up with the aligned middle, whose blocks are all full.
MinMax MinMaxPyramid::query(const double *values, std::size_t first, std::size_t last) const
{
    MinMax acc{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    auto roundUp = [](std::size_t v, std::size_t to) { return (v + to - 1) & ~(to - 1); };
    auto roundDown = [](std::size_t v, std::size_t to) { return v & ~(to - 1); };

    if (m_levels.empty() || last - first <= 2 * BlockSize) {
        takeValues(values, first, last, acc);
        return acc;
    }
    std::size_t a = roundUp(first, BlockSize);
    std::size_t b = roundDown(last, BlockSize);
    takeValues(values, first, a, acc);
    takeValues(values, b, last, acc);
    std::size_t lo = a >> BlockShift;
    std::size_t hi = b >> BlockShift;
    for (std::size_t k = 0; lo < hi; ++k) {
        const std::vector<MinMax> &level = m_levels[k];
        if (k + 1 == m_levels.size() || hi - lo <= 2 * Fanout) {
            takeBlocks(level.data(), lo, hi, acc);
            break;
        }
        a = roundUp(lo, Fanout);
        b = roundDown(hi, Fanout);
        takeBlocks(level.data(), lo, a, acc);
        takeBlocks(level.data(), b, hi, acc);
        lo = a >> FanoutShift;
        hi = b >> FanoutShift;
    }
    return acc;
}

std::size_t MinMaxPyramid::memoryBytes() const
{
    std::size_t bytes = m_levels.capacity() * sizeof(std::vector<MinMax>);
    for (const auto &level : m_levels)
        bytes += level.capacity() * sizeof(MinMax);
    return bytes;
}
