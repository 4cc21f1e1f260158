/*
 * Produces a reproducible CSV table from a seeded generator and hands it to a sink in pieces.
 * generate is the only producer: writeFile passes a sink that appends each piece to a file, and
 * text passes one that joins the pieces into a string. A sink returns false to stop generation
 * early.
 */
#include "TableGenerator.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>

namespace {

constexpr std::size_t kFlushSize = 1 << 20;

void appendNumber(std::string &out, double value)
{
    char buffer[32];
    // Scientific form with precision 8 gives nine significant digits, e.g. 1.23456789e-09, and 32
    // bytes hold any such double.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 8);
    for (char *p = buffer; p != result.ptr; ++p) {
        if (*p == 'e')
            *p = 'E';
    }
    out.append(buffer, result.ptr);
}

} // namespace

TableGenerator::TableGenerator(std::uint64_t rows, int vectors, std::uint32_t seed)
    : m_rows(rows), m_vectors(vectors < 0 ? 0 : vectors), m_seed(seed)
{
}

// The table is produced in pieces of about kFlushSize bytes handed to `sink`.
template <typename Sink>
void TableGenerator::generate(Sink &&sink) const
{
    std::mt19937_64 random(m_seed);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-12, 3);
    std::uniform_real_distribution<double> jitter(0.5, 1.5);

    std::string out = "TIME";
    for (int v = 1; v <= m_vectors; ++v)
        out += ",V(" + std::to_string(v) + ")";
    out += '\n';
    double time = 0.0;
    for (std::uint64_t row = 0; row < m_rows; ++row) {
        appendNumber(out, time);
        for (int v = 0; v < m_vectors; ++v) {
            out += ',';
            // Each value draws its mantissa, then its exponent, then a sign bit, in that order;
            // reordering the draws changes the bytes a seed gives.
            double value = mantissa(random) * std::pow(10.0, exponent(random));
            if (random() & 1)
                value = -value;
            appendNumber(out, value);
        }
        out += '\n';
        time += 1e-9 * jitter(random);
        // Pieces go out once they reach about 1 MiB, and out is emptied after each flush, so the
        // final call may pass an empty piece.
        if (out.size() >= kFlushSize) {
            if (!sink(out))
                return;
            out.clear();
        }
    }
    sink(out);
}

bool TableGenerator::writeFile(const std::string &path) const
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = true;
    generate([&](const std::string &piece) {
        ok = std::fwrite(piece.data(), 1, piece.size(), file) == piece.size();
        return ok;
    });
    return std::fclose(file) == 0 && ok;
}

std::string TableGenerator::text() const
{
    std::string all;
    generate([&](const std::string &piece) {
        all += piece;
        return true;
    });
    return all;
}
