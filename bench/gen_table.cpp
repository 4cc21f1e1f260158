// zerlo-gentable ROWS VECTORS SEED OUT: writes a synthetic simulation output
// table (see TableGenerator) for load tests.
#include "TableGenerator.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Accepts only when the whole text parses as T, so "12x", an empty string or an out-of-range
// number is rejected.
template <typename T>
bool parseArgument(const char *text, T &value)
{
    const char *last = text + std::strlen(text);
    const auto result = std::from_chars(text, last, value);
    return result.ec == std::errc() && result.ptr == last;
}

} // namespace

int main(int argc, char **argv)
{
    std::uint64_t rows = 0;
    int vectors = 0;
    std::uint32_t seed = 0;
    // A negative vector count is rejected here, while TableGenerator itself would clamp it to
    // zero.
    if (argc != 5 || !parseArgument(argv[1], rows) || !parseArgument(argv[2], vectors) || vectors < 0
        || !parseArgument(argv[3], seed)) {
        std::fprintf(stderr, "usage: zerlo-gentable ROWS VECTORS SEED OUT\n");
        // Exit status 2 marks bad arguments and 1 a failed write.
        return 2;
    }
    if (!TableGenerator(rows, vectors, seed).writeFile(argv[4])) {
        std::fprintf(stderr, "zerlo-gentable: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
