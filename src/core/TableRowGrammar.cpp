#include "TableRowGrammar.h"

#include "NumberParse.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// The powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

inline bool isDigit(char c)
{
    return static_cast<unsigned char>(c - '0') < 10;
}

inline std::uint64_t loadEight(const char *p)
{
    std::uint64_t bytes;
    std::memcpy(&bytes, p, sizeof bytes);
    return bytes;
}

// Whether all eight bytes are '0' to '9' (each byte's high nibble is 3 and
// adding 6 keeps it there).
inline bool areEightDigits(std::uint64_t bytes)
{
    return ((bytes & 0xF0F0F0F0F0F0F0F0) | (((bytes + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4))
        == 0x3333333333333333;
}

// The value of eight decimal digits, the first in the lowest byte: pairs,
// then quadruples, then the whole, by multiplication.
inline std::uint32_t eightDigitsValue(std::uint64_t bytes)
{
    constexpr std::uint64_t mask = 0x000000FF000000FF;
    constexpr std::uint64_t mul1 = 0x000F424000000064; // 100 + (1000000 << 32)
    constexpr std::uint64_t mul2 = 0x0000271000000001; // 1 + (10000 << 32)
    bytes -= 0x3030303030303030;
    bytes = bytes * 10 + (bytes >> 8);
    bytes = (((bytes & mask) * mul1) + (((bytes >> 16) & mask) * mul2)) >> 32;
    return static_cast<std::uint32_t>(bytes);
}

// The number of a common row field in one pass, for the forms simulators
// write: [sign] digits [. digits] [(e|E) [sign] digits], at most 19
// significant digits, followed by a separator or line end. When the digits
// as an integer m fit 53 bits and the decimal exponent k lies within 22, m and
// 10^|k| are exact doubles and one multiplication or division rounds the
// exact quotient once, so the result is the nearest double, as from_chars
// gives (Clinger's fast path). Returns nullptr, having decided nothing, for
// anything else.
inline const char *readPlainNumber(const char *p, const char *last, double &value)
{
    bool negative = false;
    if (p != last && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    std::uint64_t mantissa = 0;
    int significant = 0; // digits from the first non-zero one on
    const char *q = p;
    while (q != last && isDigit(*q)) {
        mantissa = mantissa * 10 + static_cast<unsigned>(*q - '0');
        significant += mantissa != 0;
        ++q;
    }
    std::ptrdiff_t digits = q - p;
    int scale = 0;
    if (q != last && *q == '.') {
        const char *fraction = ++q;
        if constexpr (std::endian::native == std::endian::little) {
            // Eight fraction digits at a time once a significant digit was
            // seen (so each of them counts): the usual case of a simulator's
            // output.
            std::uint64_t eight = 0;
            while (mantissa != 0 && last - q >= 8 && areEightDigits(eight = loadEight(q))) {
                mantissa = mantissa * 100000000 + eightDigitsValue(eight);
                significant += 8;
                q += 8;
            }
        }
        while (q != last && isDigit(*q)) {
            mantissa = mantissa * 10 + static_cast<unsigned>(*q - '0');
            significant += mantissa != 0;
            ++q;
        }
        scale = static_cast<int>(std::min<std::ptrdiff_t>(q - fraction, 1000));
        digits += q - fraction;
    }
    if (digits == 0 || significant > 19)
        return nullptr;
    int exponent = 0;
    if (q != last && (*q == 'e' || *q == 'E')) {
        ++q;
        bool negativeExponent = false;
        if (q != last && (*q == '-' || *q == '+')) {
            negativeExponent = *q == '-';
            ++q;
        }
        const char *first = q;
        while (q != last && isDigit(*q) && q - first < 4) {
            exponent = exponent * 10 + (*q - '0');
            ++q;
        }
        if (q == first || (q != last && isDigit(*q)))
            return nullptr;
        if (negativeExponent)
            exponent = -exponent;
    }
    if (q == last || !(*q == ',' || *q == ' ' || *q == '\n' || *q == '\r'))
        return nullptr;
    const int k = exponent - scale;
    if (mantissa > (std::uint64_t(1) << 53) || k < -22 || k > 22)
        return nullptr;
    double result = static_cast<double>(mantissa);
    result = k < 0 ? result / kExactPowersOfTen[-k] : result * kExactPowersOfTen[k];
    value = negative ? -result : result;
    return q;
}

} // namespace

namespace TableRowGrammar {

const char *readFieldNumber(const char *first, const char *last, double &value)
{
    if (const char *end = readPlainNumber(first, last, value))
        return end;
    return NumberParseDetail::readNumber(first, last, value);
}

std::size_t countFields(const char *first, const char *last, char separator)
{
    if (first == last)
        return 0;
    const char *p = first;
    std::size_t count = 0;
    if (*p == separator) {
        count = 1;
        p = skipRun(p, last, separator);
    }
    while (p != last) {
        ++count;
        p = findByte(p, last, separator);
        if (!p)
            break;
        p = skipRun(p, last, separator);
    }
    return count;
}

std::size_t vectorCountOf(std::string_view line2)
{
    const char *first = line2.data();
    const char *last = first + line2.size();
    const char separator = rowSeparator(first, last);
    return separator ? countFields(first, last, separator) - 1 : 0;
}

const char *parseCommonRow(const char *first, const char *last, std::size_t width, double *row)
{
    using NumberParseDetail::readNumber;
    if (*first == ' ' || *first == ',')
        return nullptr;
    char separator = 0;
    std::size_t count = 0;
    const char *q = first;
    for (;;) {
        if (count == width)
            return nullptr;
        const char *end = readPlainNumber(q, last, row[count]);
        if (!end) [[unlikely]] {
            end = readNumber(q, last, row[count]);
            if (!end)
                return nullptr;
        }
        ++count;
        if (end != last && *end == ' ') {
            end = skipRun(end, last, ' ');
            if (end != last && *end != ',' && *end != '\n' && *end != '\r') {
                if (separator == ',')
                    return nullptr; // a blank inside a comma-separated field
                separator = ' ';
                q = end;
                continue;
            }
        }
        if (end == last)
            return nullptr;
        if (*end == ',') {
            if (separator == ' ')
                return nullptr;
            separator = ',';
            q = end + 1;
            if (q == last || *q == ',' || *q == '\n' || *q == '\r')
                return nullptr;
            continue;
        }
        const char *lf = end;
        if (*lf == '\r')
            ++lf;
        if (lf == last || *lf != '\n' || separator == 0 || count != width)
            return nullptr;
        return lf + 1;
    }
}

void parsePiece(const char *first, const char *last, std::size_t width, std::size_t index,
                const std::atomic<std::size_t> &firstFailedPiece, PieceResult &out)
{
    const char *p = first;
    while (p != last) {
        if (firstFailedPiece.load(std::memory_order_relaxed) < index)
            return;
        if (width > 1) {
            if (out.values.size() - out.used < width)
                out.values.resize(std::max({out.values.size() * 2, out.used + width, std::size_t(1024)}));
            if (const char *next = parseCommonRow(p, last, width, out.values.data() + out.used)) {
                out.used += width;
                ++out.rowsAccepted;
                p = next;
                continue;
            }
        }
        const char *lf = findByte(p, last, '\n');
        const char *next = lf ? lf + 1 : last;
        const char *rowEnd = lineContentEnd(p, lf ? lf : last, lf != nullptr);
        const char *rowBegin = p;
        p = next;

        const char separator = rowSeparator(rowBegin, rowEnd);
        if (!separator) {
            ++out.rowsSkipped;
            continue;
        }
        if (width == 1) {
            // No vectors: an accepted row converts nothing.
            if (countFields(rowBegin, rowEnd, separator) == 1)
                ++out.rowsAccepted;
            else
                ++out.rowsSkipped;
            continue;
        }
        double *row = out.values.data() + out.used;

        // One pass converts and counts; whether the row is accepted is only
        // known at its end, so a bad field is remembered, not reported yet.
        std::size_t count = 0;
        std::size_t badColumn = kNone;
        const char *badBegin = nullptr;
        const char *badEnd = nullptr;
        const char *q = rowBegin;
        if (*q == separator) {
            badColumn = 0;
            badBegin = badEnd = q;
            count = 1;
            q = skipRun(q, rowEnd, separator);
        }
        bool tooMany = false;
        while (q != rowEnd) {
            if (count == width) {
                tooMany = true;
                break;
            }
            const char *fieldEnd;
            if (badColumn == kNone) {
                bool ok = false;
                fieldEnd = parseNumberField(q, rowEnd, separator, row[count], ok);
                if (!ok) {
                    badColumn = count;
                    badBegin = q;
                    badEnd = fieldEnd;
                }
            } else {
                fieldEnd = findByte(q, rowEnd, separator);
                if (!fieldEnd)
                    fieldEnd = rowEnd;
            }
            ++count;
            q = skipRun(fieldEnd, rowEnd, separator);
        }
        if (tooMany || count != width) {
            ++out.rowsSkipped;
            continue;
        }
        if (badColumn == kNone) {
            out.used += width;
            ++out.rowsAccepted;
            continue;
        }
        out.failed = true;
        out.failedColumn = badColumn;
        out.failedRow = std::string_view(rowBegin, static_cast<std::size_t>(rowEnd - rowBegin));
        out.failedField = std::string_view(badBegin, static_cast<std::size_t>(badEnd - badBegin));
        return;
    }
}

} // namespace TableRowGrammar
