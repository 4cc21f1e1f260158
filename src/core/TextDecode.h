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

// The same text as decodeLine(), encoded as UTF-8: valid UTF-8 comes back
// unchanged, anything else is re-encoded from Latin-1.
std::string decodeLineToUtf8(std::string_view bytes);

// `bytes` read as Latin-1, encoded as UTF-8 (for a part of a line that as a
// whole is not UTF-8).
std::string latin1ToUtf8(std::string_view bytes);
