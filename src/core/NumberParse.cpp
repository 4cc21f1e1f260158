#include "NumberParse.h"

namespace {

// Exponent digits beyond this no longer change the outcome; stopping here
// keeps the arithmetic far from overflow for any length of text.
constexpr long long kExponentCap = 1'000'000'000'000'000LL;

} // namespace

// A double covers about 1e-324 to 1e308, so an out-of-range text lies far
// from 1 on one side: the position of its first significant digit relative to
// the point, plus the written exponent, tells which side.
long long NumberParseDetail::leadingDigitExponent(const char *first, const char *last)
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

bool parseNumber(const char *first, const char *last, double &value)
{
    using namespace NumberParseDetail;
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
