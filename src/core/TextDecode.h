#pragma once

#include <string>
#include <string_view>

// Decoding of the raw bytes of one table line. A line that is valid UTF-8
// (RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF) is read
// as UTF-8; any other line is read as Latin-1, byte by byte, the whole line.
// Decoding never fails, and NUL bytes stay as U+0000 characters.

// True when `bytes` is valid UTF-8.
bool isValidUtf8(std::string_view bytes);

// The line as UTF-16 text.
std::u16string decodeLine(std::string_view bytes);

// `bytes` read as Latin-1, encoded as UTF-8 (for a part of a line that as a
// whole is not UTF-8).
std::string latin1ToUtf8(std::string_view bytes);

// The code point starting at text[i], advancing i past it; an unpaired
// surrogate reads as U+FFFD.
char32_t nextCodePoint(std::u16string_view text, std::size_t &i);

// Appends one code point as UTF-8.
void appendUtf8(std::string &out, char32_t c);

// UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view text);
