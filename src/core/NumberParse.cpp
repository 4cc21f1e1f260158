#include "NumberParse.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace {

constexpr char kBlank = ' ';

// Exponent digits beyond this no longer change the outcome; stopping here
// keeps the arithmetic far from overflow for any length of text.
constexpr long long kExponentCap = 1'000'000'000'000'000LL;

inline bool isDigit(char c)
{
    return static_cast<unsigned char>(c - '0') < 10;
}

// Decimal exponent of the leading significant digit of [first, last), a
// number text without sign (digits, optional point and fraction, optional
// exponent) that has at least one non-zero digit. from_chars reports both
// overflow and underflow as result_out_of_range; the side of 1 the magnitude
// lies on tells them apart, since a double covers 1e-323 to 1e308.
long long leadingDigitExponent(const char *first, const char *last)
{
    const char *p = first;
    bool seenNonZero = false;
    long long integerDigits = 0;
    long long fractionZeros = 0;
    while (p != last && isDigit(*p)) {
        if (seenNonZero || *p != '0') {
            seenNonZero = true;
            ++integerDigits;
        }
        ++p;
    }
    if (p != last && *p == '.') {
        ++p;
        while (p != last && isDigit(*p)) {
            if (!seenNonZero) {
                if (*p == '0')
                    ++fractionZeros;
                else
                    seenNonZero = true;
            }
            ++p;
        }
    }
    long long exponent = 0;
    if (p != last && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negative = false;
        if (p != last && (*p == '+' || *p == '-')) {
            negative = *p == '-';
            ++p;
        }
        while (p != last && isDigit(*p)) {
            if (exponent < kExponentCap)
                exponent = exponent * 10 + (*p - '0');
            ++p;
        }
        if (negative)
            exponent = -exponent;
    }
    const long long position = integerDigits > 0 ? integerDigits - 1 : -(fractionZeros + 1);
    return position + exponent;
}

// Reads the number at the start of [first, last) after optional leading
// blanks and returns the end of the number (trailing blanks not consumed), or
// nullptr when there is none. from_chars alone would accept inf, nan and a
// leading "-" only, so the sign is taken here and a digit or point must
// follow; from there on from_chars' general format is exactly the grammar
// (digits, optional point and fraction, optional complete exponent), and the
// caller checks what follows the number.
inline const char *readNumber(const char *first, const char *last, double &value)
{
    const char *p = first;
    while (p != last && *p == kBlank)
        ++p;
    bool negative = false;
    if (p != last && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p == last || !(isDigit(*p) || *p == '.'))
        return nullptr;
    double parsed = 0.0;
    const auto [end, ec] = std::from_chars(p, last, parsed);
    if (ec == std::errc::result_out_of_range) {
        // from_chars reports a subnormal result as ok; out of range below 1
        // means the nearest double is zero.
        if (leadingDigitExponent(p, end) >= 0)
            return nullptr;
        parsed = 0.0;
    } else if (ec != std::errc()) {
        return nullptr;
    }
    if (!std::isfinite(parsed))
        return nullptr;
    value = negative ? -parsed : parsed;
    return end;
}

} // namespace

bool parseNumber(const char *first, const char *last, double &value)
{
    double parsed = 0.0;
    const char *p = readNumber(first, last, parsed);
    if (!p)
        return false;
    while (p != last && *p == kBlank)
        ++p;
    if (p != last)
        return false;
    value = parsed;
    return true;
}

const char *parseNumberField(const char *first, const char *last, char separator,
                             double &value, bool &ok)
{
    ok = false;
    if (first == last || *first == separator)
        return first;
    double parsed = 0.0;
    const char *p = readNumber(first, last, parsed);
    if (p) {
        if (p != last && *p != separator) {
            while (p != last && *p == kBlank)
                ++p;
        }
        if (p == last || *p == separator) {
            value = parsed;
            ok = true;
            return p;
        }
    } else {
        p = first;
    }
    const void *sep = std::memchr(p, static_cast<unsigned char>(separator),
                                  static_cast<std::size_t>(last - p));
    return sep ? static_cast<const char *>(sep) : last;
}
