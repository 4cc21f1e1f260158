#include "MinMaxPyramid.h"

#include <algorithm>
#include <limits>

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

// The min and max of values[a, b) or of blocks[a, b) into `acc`, in four
// independent chains: the unaligned ends of a query are up to 2 x 63 values
// and then up to 2 x 31 blocks at each level, and one chain of min/max would
// wait on each comparison before the next.
void takeValues(const double *values, std::size_t a, std::size_t b, MinMax &acc)
{
    double lo[4] = {acc.min, acc.min, acc.min, acc.min};
    double hi[4] = {acc.max, acc.max, acc.max, acc.max};
    std::size_t i = a;
    for (; i + 4 <= b; i += 4) {
        for (int k = 0; k < 4; ++k) {
            lo[k] = std::min(lo[k], values[i + std::size_t(k)]);
            hi[k] = std::max(hi[k], values[i + std::size_t(k)]);
        }
    }
    for (; i < b; ++i) {
        lo[0] = std::min(lo[0], values[i]);
        hi[0] = std::max(hi[0], values[i]);
    }
    acc.min = std::min(std::min(lo[0], lo[1]), std::min(lo[2], lo[3]));
    acc.max = std::max(std::max(hi[0], hi[1]), std::max(hi[2], hi[3]));
}

void takeBlocks(const MinMax *blocks, std::size_t a, std::size_t b, MinMax &acc)
{
    double lo[4] = {acc.min, acc.min, acc.min, acc.min};
    double hi[4] = {acc.max, acc.max, acc.max, acc.max};
    std::size_t i = a;
    for (; i + 4 <= b; i += 4) {
        for (int k = 0; k < 4; ++k) {
            lo[k] = std::min(lo[k], blocks[i + std::size_t(k)].min);
            hi[k] = std::max(hi[k], blocks[i + std::size_t(k)].max);
        }
    }
    for (; i < b; ++i) {
        lo[0] = std::min(lo[0], blocks[i].min);
        hi[0] = std::max(hi[0], blocks[i].max);
    }
    acc.min = std::min(std::min(lo[0], lo[1]), std::min(lo[2], lo[3]));
    acc.max = std::max(std::max(hi[0], hi[1]), std::max(hi[2], hi[3]));
}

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
