#pragma once

#include <cstdint>
#include <string>

// Writes a synthetic simulation output table the way a simulator does: the
// header "TIME,V(1),...,V(n)", then one comma-separated row per time step,
// every number in scientific notation with 9 significant digits and an upper
// case exponent (1.23456789E-09). The time column rises in steps of about
// 1 ns; the vectors are random values of random magnitude (1e-12 to 1e3) and
// sign. A given seed always gives the same bytes. About 15 bytes per value.
class TableGenerator
{
public:
    TableGenerator(std::uint64_t rows, int vectors, std::uint32_t seed);

    // Writes the table to `path`, streaming, so any size fits; false when the
    // file cannot be written.
    bool writeFile(const std::string &path) const;

    // The whole table in memory.
    std::string text() const;

private:
    template <typename Sink>
    void generate(Sink &&sink) const;

    std::uint64_t m_rows;
    int m_vectors;
    std::uint32_t m_seed;
};
