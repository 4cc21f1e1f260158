#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

// The row grammar of the table reader, on raw bytes: how a line splits into
// fields, how many vectors line 2 announces, and how a run of whole lines is
// parsed into row-major values (see TableData for the rules). Nothing here
// reads a source, allocates columns or starts a thread.
namespace TableRowGrammar {

inline constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

inline const char *findByte(const char *first, const char *last, char c)
{
    return static_cast<const char *>(
        std::memchr(first, static_cast<unsigned char>(c), static_cast<std::size_t>(last - first)));
}

// The last `c` in [first, last), searched from the end: the last LF of a
// block is near its end.
inline const char *findLastByte(const char *first, const char *last, char c)
{
    while (last != first) {
        if (*--last == c)
            return last;
    }
    return nullptr;
}

inline const char *skipRun(const char *p, const char *last, char c)
{
    while (p != last && *p == c)
        ++p;
    return p;
}

// The field count of the program's field rules, on bytes: a run of
// separators counts once, separators at the start stand for one empty field,
// separators at the end add nothing.
std::size_t countFields(const char *first, const char *last, char separator);

// "," when the row holds a comma, else " " when it holds a blank, else 0.
inline char rowSeparator(const char *first, const char *last)
{
    if (findByte(first, last, ','))
        return ',';
    if (findByte(first, last, ' '))
        return ' ';
    return 0;
}

// The vector count that line 2 (without its line end) announces.
std::size_t vectorCountOf(std::string_view line2);

// Drops the line end: the LF at `last` (if any) was already excluded; a CR
// directly before it goes too.
inline const char *lineContentEnd(const char *first, const char *last, bool endedByLf)
{
    if (endedByLf && last != first && last[-1] == '\r')
        return last - 1;
    return last;
}

// NumberParseDetail::readNumber, the same end and value for every input,
// with a faster way for the plain forms a common row holds.
const char *readFieldNumber(const char *first, const char *last, double &value);

// The common row in one pass, without searching for its end first: numbers
// separated by single commas (blanks around them allowed), or by runs of
// blanks with no comma anywhere, ending in LF or CR LF, with exactly `width`
// fields. Writes the values to `row` and returns the start of the next line;
// returns nullptr, having decided nothing, for any other row (a leading
// blank, an empty or bad field, a tab, a CR inside the line, a mix of
// separators, another field count, the last line without LF), which then
// goes the general way. [first, last) is not empty.
const char *parseCommonRow(const char *first, const char *last, std::size_t width, double *row);

// What one thread made of one piece of a block: the accepted rows' values,
// row-major (x, then vectors 0..n-1), and the first failing field, if any.
// After a failure, the values of the failing row that come before the failing
// field follow the complete rows (they are not counted in `used`).
struct PieceResult
{
    std::vector<double> values;
    std::size_t used = 0;
    std::uint64_t rowsAccepted = 0;
    std::uint64_t rowsSkipped = 0;
    bool failed = false;
    std::size_t failedColumn = 0; // 0: the x field; f + 1: vector f
    std::string_view failedRow;
    std::string_view failedField;

    void reset()
    {
        used = 0;
        rowsAccepted = 0;
        rowsSkipped = 0;
        failed = false;
        failedColumn = 0;
        failedRow = {};
        failedField = {};
    }
};

// Parses the whole lines of [first, last) (the last one may lack its LF),
// piece `index` of a read, into `out`. `width` is n + 1. Returns early when a
// row fails, or when `firstFailedPiece` says a piece before this one failed
// (this piece's rows would be discarded anyway). The flag is only a hint to
// stop early, so it is read relaxed: the result does not depend on when a
// failure elsewhere becomes visible here.
void parsePiece(const char *first, const char *last, std::size_t width, std::size_t index,
                const std::atomic<std::size_t> &firstFailedPiece, PieceResult &out);

} // namespace TableRowGrammar
