#include "FormatGeneral.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kMinPrecision = 2;
constexpr int kMaxPrecision = 17;
constexpr int kMaxExponentDigits = 4;
// Above this precision the scaled value no longer has a fractional part with
// enough resolution to decide the rounding in double arithmetic.
constexpr int kMaxFastPrecision = 15;

// 10^0 .. 10^22 are exactly representable as doubles.
constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxExactPow10 = 22;

constexpr std::uint64_t kPow10U64[] = {1ULL,
                                       10ULL,
                                       100ULL,
                                       1000ULL,
                                       10000ULL,
                                       100000ULL,
                                       1000000ULL,
                                       10000000ULL,
                                       100000000ULL,
                                       1000000000ULL,
                                       10000000000ULL,
                                       100000000000ULL,
                                       1000000000000ULL,
                                       10000000000000ULL,
                                       100000000000000ULL,
                                       1000000000000000ULL,
                                       10000000000000000ULL,
                                       100000000000000000ULL,
                                       1000000000000000000ULL};

// The magnitude rounded to `precision` significant digits: `digits` is the
// integer formed by those digits (exactly `precision` of them, the first not
// 0), and the value equals 0.d1d2...dP x 10^exponent.
struct RoundedDecimal
{
    std::uint64_t digits;
    int exponent;
};

// True when the positive finite double `a` is exactly t x 10^s, for an odd t.
// Both sides are split into odd part and power of two, which must agree.
bool equalsDecimalExactly(double a, std::uint64_t t, int s)
{
    const auto bits = std::bit_cast<std::uint64_t>(a);
    const int biased = int((bits >> 52) & 0x7ff);
    std::uint64_t m = bits & ((std::uint64_t(1) << 52) - 1);
    int e;
    if (biased == 0) {
        e = -1074;
    } else {
        m |= std::uint64_t(1) << 52;
        e = biased - 1075;
    }
    if (m == 0)
        return false;
    const int zeros = std::countr_zero(m);
    m >>= zeros;
    e += zeros;

    // t x 10^s = (t x 5^s) x 2^s; for s < 0 the odd part is t / 5^-s and
    // exists only when 5^-s divides t.
    if (e != s)
        return false;
    std::uint64_t odd = t;
    if (s >= 0) {
        for (int i = 0; i < s; ++i) {
            if (odd > m / 5)
                return false;
            odd *= 5;
        }
    } else {
        for (int i = 0; i < -s; ++i) {
            if (odd % 5 != 0)
                return false;
            odd /= 5;
        }
    }
    return odd == m;
}

// Rounding through the library's exact conversion. It is correctly rounded
// but breaks exact ties toward an even digit (as printf does), so a value
// that lies exactly half way above the result is moved up here: ties go away
// from zero.
RoundedDecimal roundExactly(double a, int precision)
{
    char buffer[48];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, a,
                                      std::chars_format::scientific, precision - 1);
    // "d.ddd...e+XX"
    const char *p = buffer;
    std::uint64_t digits = std::uint64_t(*p++ - '0');
    ++p; // '.'
    for (int i = 1; i < precision; ++i)
        digits = digits * 10 + std::uint64_t(*p++ - '0');
    ++p; // 'e'
    const bool negativeExponent = *p++ == '-';
    int exponent = 0;
    while (p < result.ptr)
        exponent = exponent * 10 + (*p++ - '0');
    if (negativeExponent)
        exponent = -exponent;

    // digits x 10^(exponent - precision + 1) is the rounded value; the tie
    // above it is (10 x digits + 5) x 10^(exponent - precision).
    if (equalsDecimalExactly(a, digits * 10 + 5, exponent - precision)) {
        ++digits;
        if (digits == kPow10U64[precision]) {
            digits = kPow10U64[precision - 1];
            ++exponent;
        }
    }
    return {digits, exponent + 1};
}

// Scales the magnitude to [10^(P-1), 10^P) with one correctly rounded
// multiplication or division by an exact power of ten. Correct rounding is
// monotonic and every j + 1/2 below 2^52 is a double, so the scaled value lies
// on the same side of each half-way point as the exact product, or exactly on
// it. Only that last case (a tie, or a value within half an ulp of one) needs
// the exact path, as do exponents outside the table of exact powers.
bool roundFast(double a, int precision, RoundedDecimal &rounded)
{
    const auto bits = std::bit_cast<std::uint64_t>(a);
    const int biased = int((bits >> 52) & 0x7ff);
    if (biased == 0)
        return false;
    const int binaryExponent = biased - 1023;
    // floor(binaryExponent x log10(2)) + 1: the decimal exponent or one less.
    int exponent = ((binaryExponent * 78913) >> 18) + 1;

    const double lower = kExactPow10[precision - 1];
    const double upper = kExactPow10[precision];
    double scaled = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int shift = precision - exponent;
        if (shift > kMaxExactPow10 || shift < -kMaxExactPow10)
            return false;
        scaled = shift >= 0 ? a * kExactPow10[shift] : a / kExactPow10[-shift];
        if (scaled >= upper)
            ++exponent;
        else if (scaled < lower)
            --exponent;
        else
            break;
    }
    if (scaled < lower || scaled >= upper)
        return false;

    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (fraction == 0.5)
        return false;

    std::uint64_t digits = std::uint64_t(whole) + (fraction > 0.5 ? 1 : 0);
    if (digits == kPow10U64[precision]) {
        digits = kPow10U64[precision - 1];
        ++exponent;
    }
    rounded = {digits, exponent};
    return true;
}

char *writeText(char *out, const char *text)
{
    const std::size_t length = std::strlen(text);
    std::memcpy(out, text, length);
    return out + length;
}

} // namespace

char *formatGeneralTo(char *out, double value, int precision, int exponentDigits)
{
    if (precision < kMinPrecision)
        precision = kMinPrecision;
    else if (precision > kMaxPrecision)
        precision = kMaxPrecision;
    if (exponentDigits > kMaxExponentDigits || exponentDigits < 0)
        exponentDigits = 0;

    if (std::isnan(value))
        return writeText(out, "NAN");
    if (std::isinf(value))
        return writeText(out, value > 0 ? "INF" : "-INF");
    if (value == 0) {
        *out = '0';
        return out + 1;
    }

    char *p = out;
    if (value < 0) {
        *p++ = '-';
        value = -value;
    }

    RoundedDecimal rounded;
    if (precision > kMaxFastPrecision || !roundFast(value, precision, rounded))
        rounded = roundExactly(value, precision);

    // The significant digits without trailing zeros.
    std::uint64_t digits = rounded.digits;
    int count = precision;
    while (digits % 10 == 0) {
        digits /= 10;
        --count;
    }
    char text[kMaxPrecision] = {};
    for (int i = count - 1; i >= 0; --i) {
        text[i] = char('0' + digits % 10);
        digits /= 10;
    }

    const int exponent = rounded.exponent;
    if (exponent > precision || exponent < -3) {
        *p++ = text[0];
        if (count > 1) {
            *p++ = '.';
            std::memcpy(p, text + 1, std::size_t(count - 1));
            p += count - 1;
        }
        *p++ = 'E';
        int shown = exponent - 1;
        if (shown < 0) {
            *p++ = '-';
            shown = -shown;
        }
        char exponentText[8];
        int length = 0;
        do {
            exponentText[length++] = char('0' + shown % 10);
            shown /= 10;
        } while (shown != 0);
        for (int i = length; i < exponentDigits; ++i)
            *p++ = '0';
        while (length > 0)
            *p++ = exponentText[--length];
    } else if (exponent <= 0) {
        *p++ = '0';
        *p++ = '.';
        for (int i = 0; i < -exponent; ++i)
            *p++ = '0';
        std::memcpy(p, text, std::size_t(count));
        p += count;
    } else if (count <= exponent) {
        std::memcpy(p, text, std::size_t(count));
        p += count;
        for (int i = count; i < exponent; ++i)
            *p++ = '0';
    } else {
        std::memcpy(p, text, std::size_t(exponent));
        p += exponent;
        *p++ = '.';
        std::memcpy(p, text + exponent, std::size_t(count - exponent));
        p += count - exponent;
    }
    return p;
}

void appendFormatGeneral(std::string &out, double value, int precision, int exponentDigits)
{
    char buffer[kFormatGeneralBufferSize];
    char *end = formatGeneralTo(buffer, value, precision, exponentDigits);
    out.append(buffer, std::size_t(end - buffer));
}

std::u16string FormatGeneral(double value, int precision, int exponentDigits)
{
    char buffer[kFormatGeneralBufferSize];
    const char *end = formatGeneralTo(buffer, value, precision, exponentDigits);
    return std::u16string(static_cast<const char *>(buffer), end);
}
