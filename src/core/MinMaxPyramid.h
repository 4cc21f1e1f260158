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
// level 0 holds the min and max of every block of 64 values, level k of every
// block of 64^(k+1); the values themselves are the level below 0 and are not
// copied. The last block of a level may be partial. With 16 bytes per 64
// values the index costs 1/32 of the data it covers (blocks of 32 cost twice
// that, for a query a few dozen comparisons shorter: nothing a frame or a
// hit test measurably gains); appending keeps it up to date in O(levels). The index does not own the values: every query is given
// the same column it was built from.
class MinMaxPyramid
{
public:
    static constexpr int Shift = 6;
    static constexpr std::size_t Fanout = std::size_t(1) << Shift;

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
    std::vector<std::vector<MinMax>> m_levels;
};
