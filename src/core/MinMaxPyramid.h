#pragma once

#include <cstddef>
#include <vector>

// Smallest and largest of a run of values.
struct MinMax
{
    double min;
    double max;
};

// Min/max index over a column of doubles, for range queries in O(log n):
// level 0 holds the min and max of every block of 64 values, and every entry
// of a level above covers 32 entries of the level below, so an entry of level
// k covers 64 * 32^k values; the values themselves are the level below 0 and
// are not copied. The last block of a level may be partial. Level 0 is where
// the memory is: 16 bytes per 64 values, 1/32 of the data it covers. All the
// levels above add 1/31 of that (1/63 with a fanout of 64), so they take the
// narrower fanout, which halves what a query folds and what a hit test checks
// per node there. Appending keeps the index up to date in O(levels).
// The index does not own the values: every query is given the same column it
// was built from.
class MinMaxPyramid
{
public:
    static constexpr int BlockShift = 6;
    static constexpr int FanoutShift = 5;
    static constexpr std::size_t BlockSize = std::size_t(1) << BlockShift;
    static constexpr std::size_t Fanout = std::size_t(1) << FanoutShift;

    // log2 of span(level).
    static constexpr int spanShift(int level) { return BlockShift + FanoutShift * level; }
    // The values one entry of `level` covers.
    static constexpr std::size_t span(int level) { return std::size_t(1) << spanShift(level); }
    // What one entry of `level` is made of: values at level 0, entries of
    // level - 1 above.
    static constexpr std::size_t childrenPerNode(int level) { return level == 0 ? BlockSize : Fanout; }

    void build(const double *values, std::size_t count);
    // Extends the index by the value at position count - 1 (count = the new size).
    void append(double value, std::size_t count);
    void clear();
    void swap(MinMaxPyramid &other) noexcept { m_levels.swap(other.m_levels); }

    // Min and max of values[first, last); first < last.
    MinMax query(const double *values, std::size_t first, std::size_t last) const;

    int levelCount() const { return static_cast<int>(m_levels.size()); }
    const std::vector<MinMax> &level(int k) const { return m_levels[static_cast<std::size_t>(k)]; }
    bool isEmpty() const { return m_levels.empty(); }
    std::size_t memoryBytes() const;

private:
    void addLevelsAbove();

    std::vector<std::vector<MinMax>> m_levels;
};
