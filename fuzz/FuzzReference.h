#pragma once

// Slow, plain readings of the program's text and number rules, written from
// the rules themselves rather than from the fast code, for the fuzz targets
// to check the fast code against. Nothing here is meant to be quick.

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <string_view>
#include <vector>

namespace FuzzReference {

// Stops the run so libFuzzer saves the input; `what` says which rule broke.
[[noreturn]] inline void fail(const char *what)
{
    std::fprintf(stderr, "\n*** fuzz check failed: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

inline void check(bool condition, const char *what)
{
    if (!condition)
        fail(what);
}

inline bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

inline bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The number rule of a table field: optional blanks, an optional sign,
// digits with an optional point and fraction (at least one digit in all), an
// optional exponent with an optional sign and at least one digit, optional
// blanks, nothing else; the value is the C library's correctly rounded one in
// the "C" locale, and a magnitude that overflows to infinity is no number. A
// result too small for a double reads as the C library gives it (zero or a
// subnormal, with the sign).
inline bool parseNumber(std::string_view text, double &value)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    const std::size_t start = i;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t mantissaDigits = 0;
    while (i < n && isAsciiDigit(text[i])) {
        ++i;
        ++mantissaDigits;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && isAsciiDigit(text[i])) {
            ++i;
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        std::size_t exponentDigits = 0;
        while (i < n && isAsciiDigit(text[i])) {
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return false;
    }
    const std::size_t end = i;
    while (i < n && text[i] == ' ')
        ++i;
    if (i != n)
        return false;

    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const std::string number(text.substr(start, end - start));
    char *stop = nullptr;
    errno = 0;
    const double parsed = strtod_l(number.c_str(), &stop, cLocale);
    check(stop == number.c_str() + number.size(), "reference: strtod stopped inside a number");
    if (std::isinf(parsed))
        return false;
    value = parsed;
    return true;
}

// Fields of `text` at `separator` by the program's rules, as spans into
// `text`: the text is cut at every separator, the first piece is always a
// field (empty when the text starts with a separator), later empty pieces
// vanish; an empty text has no field.
struct Span
{
    std::size_t start;
    std::size_t length;
};

template<typename Char>
std::vector<Span> splitFields(std::basic_string_view<Char> text, Char separator)
{
    std::vector<Span> fields;
    if (text.empty())
        return fields;
    std::size_t pieceStart = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == separator) {
            if (pieceStart == 0 || i > pieceStart)
                fields.push_back({pieceStart, i - pieceStart});
            pieceStart = i + 1;
        }
    }
    return fields;
}

// UTF-8 by RFC 3629, decoded value by value: no overlong form, no surrogate,
// nothing above U+10FFFF.
inline bool isValidUtf8(std::string_view bytes, std::u32string *decoded = nullptr)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned lead = static_cast<unsigned char>(bytes[i]);
        std::size_t extra;
        char32_t c;
        char32_t least;
        if (lead < 0x80) {
            extra = 0;
            c = lead;
            least = 0;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            c = lead & 0x1F;
            least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            c = lead & 0x0F;
            least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            c = lead & 0x07;
            least = 0x10000;
        } else {
            return false;
        }
        if (bytes.size() - i - 1 < extra)
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const unsigned next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3F);
        }
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        if (decoded)
            decoded->push_back(c);
        i += extra + 1;
    }
    return true;
}

inline void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

inline std::string latin1ToUtf8(std::string_view bytes)
{
    std::string out;
    for (const char b : bytes)
        appendUtf8(out, static_cast<unsigned char>(b));
    return out;
}

// UTF-16 to UTF-8 for messages; an unpaired surrogate becomes U+FFFD.
inline std::string utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const bool high = c >= 0xD800 && c <= 0xDBFF;
        const bool low = c >= 0xDC00 && c <= 0xDFFF;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
            ++i;
        } else if (high || low) {
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, c);
        }
    }
    return out;
}

} // namespace FuzzReference
