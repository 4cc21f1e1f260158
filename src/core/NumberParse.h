#pragma once

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

// Strict reading of one number from a table field.
//
// Accepted: optional leading blanks (U+0020 only), an optional sign "+" or
// "-", decimal digits with an optional "." and fraction (at least one digit in
// all), an optional exponent "E" or "e" with an optional sign and at least one
// digit, optional trailing blanks, and nothing else. The decimal separator is
// always "."; no locale is consulted. Tabs, digit grouping, a decimal comma,
// hexadecimal forms, inf and nan are not numbers.
//
// The value is the double nearest to the decimal text. A magnitude beyond the
// double range is not a number; one too small for a normal double reads as
// the nearest subnormal or as zero, keeping the sign ("-1e-400" gives -0.0).
// None of these functions allocates.

// Reads the whole of [first, last) as one number. Returns false, leaving
// `value` unchanged, when the text is not a number.
bool parseNumber(const char *first, const char *last, double &value);

// Reads the field that starts at `first` and ends before the first
// `separator` at or after `first`, or at `last`. Returns the end of that
// field, whether or not it holds a number; `ok` tells whether it does and
// `value` then holds the number (it is left unchanged otherwise). An empty
// field (first == last, or *first == separator) is not a number. The
// separator must not be a character of a number (digit, sign, point, e, E).
//
// This is parseNumber() fused with the search for the field's end, so a table
// row is scanned once; it is inline because the table reader calls it for
// every field.
inline const char *parseNumberField(const char *first, const char *last, char separator,
                                    double &value, bool &ok);

namespace NumberParseDetail {

constexpr char kBlank = ' ';

inline bool isDigit(char c)
{
    return static_cast<unsigned char>(c - '0') < 10;
}

// Decimal exponent of the leading significant digit of a number text without
// sign that has a non-zero digit (negative below 1).
long long leadingDigitExponent(const char *first, const char *last);

// Reads the number at the start of [first, last) after optional leading
// blanks and returns the end of the number (trailing blanks not consumed), or
// nullptr when there is none. from_chars alone would accept inf, nan and a
// leading "-" only, so the sign is taken here and a digit or point must
// follow; from there on from_chars' general format is exactly the grammar
// (digits, optional point and fraction, optional complete exponent), and the
// caller checks what follows the number. from_chars reports overflow and
// underflow alike as result_out_of_range (a subnormal result is ok); the side
// of 1 on which the magnitude lies tells them apart, and an underflow reads
// as zero, the nearest double.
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
    if (ec == std::errc::result_out_of_range) [[unlikely]] {
        if (leadingDigitExponent(p, end) >= 0)
            return nullptr;
        parsed = 0.0;
    } else if (ec != std::errc()) {
        return nullptr;
    }
    if (!std::isfinite(parsed)) [[unlikely]]
        return nullptr;
    value = negative ? -parsed : parsed;
    return end;
}

} // namespace NumberParseDetail

inline const char *parseNumberField(const char *first, const char *last, char separator,
                                    double &value, bool &ok)
{
    using namespace NumberParseDetail;
    ok = false;
    if (first == last || *first == separator)
        return first;
    double parsed = 0.0;
    const char *p = readNumber(first, last, parsed);
    if (p) [[likely]] {
        if (p == last || *p == separator) [[likely]] {
            value = parsed;
            ok = true;
            return p;
        }
        while (p != last && *p == kBlank)
            ++p;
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
