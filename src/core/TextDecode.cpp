/*
 * Validates UTF-8 strictly, decodes a table line to UTF-16 and converts UTF-16 or Latin-1 text
 * back to UTF-8. sequenceLength is the one validity rule: isValidUtf8 runs it over a whole line,
 * and decodeLine runs it again to decode once the line has passed. A line that fails anywhere is
 * decoded entirely as Latin-1, never partly as UTF-8. utf16ToUtf8 pairs nextCodePoint, which joins
 * surrogate pairs, with appendUtf8, which writes each code point.
 */
#include "TextDecode.h"

#include <cstdint>

namespace {

// Length of the UTF-8 sequence that starts at bytes[i], or 0 when it is not
// a valid one. The second-byte ranges exclude overlong forms (E0, F0),
// surrogates (ED) and code points above U+10FFFF (F4).
std::size_t sequenceLength(std::string_view bytes, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    // Only the second byte gets a narrowed range; later bytes just need the 10xxxxxx pattern. For
    // example, E0 80 80 fails because 80 is below A0.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the line end is invalid. i < size holds here, so the subtraction
    // cannot wrap.
    if (bytes.size() - i < length)
        return 0;
    if (byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

} // namespace

bool isValidUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t length = sequenceLength(bytes, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::u16string decodeLine(std::string_view bytes)
{
    std::u16string text;
    text.reserve(bytes.size());
    // In the Latin-1 fallback each byte becomes one code unit of the same value, so the
    // reservation is exact.
    if (!isValidUtf8(bytes)) {
        for (const char c : bytes)
            text.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
        return text;
    }
    std::size_t i = 0;
    while (i < bytes.size()) {
        // The line was validated, so length is 1 to 4 here, and the default branch is the 4-byte
        // form.
        const std::size_t length = sequenceLength(bytes, i);
        const auto byte = [&](std::size_t k) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + k]));
        };
        std::uint32_t code = 0;
        switch (length) {
        case 1: code = byte(0); break;
        case 2: code = ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F); break;
        case 3: code = ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F); break;
        default:
            code = ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6)
                   | (byte(3) & 0x3F);
            break;
        }
        // Code points from U+10000 up become a surrogate pair. U+1F600 leaves 0xF600, giving D800
        // + 0x3D = D83D and DC00 + 0x200 = DE00.
        if (code < 0x10000) {
            text.push_back(static_cast<char16_t>(code));
        } else {
            code -= 0x10000;
            text.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        }
        i += length;
    }
    return text;
}

std::string latin1ToUtf8(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            text.push_back(c);
        } else {
            // Bytes 80 to FF take two bytes with lead C2 or C3. For example, E9 gives C3 A9.
            text.push_back(static_cast<char>(0xC0 | (b >> 6)));
            text.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return text;
}

char32_t nextCodePoint(std::u16string_view text, std::size_t &i)
{
    const char32_t c = text[i++];
    // Only a high surrogate followed directly by a low one is joined; i then moves past both.
    if (c >= 0xD800 && c <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
        return 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
    // A low surrogate alone, or a high one without its partner, reads as U+FFFD and consumes one
    // unit.
    if (c >= 0xD800 && c <= 0xDFFF)
        return 0xFFFD;
    return c;
}

void appendUtf8(std::string &out, char32_t c)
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

std::string utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    // This reservation is a lower bound that holds for ASCII only; non-ASCII code points need two
    // to four bytes each.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
        appendUtf8(out, nextCodePoint(text, i));
    return out;
}
