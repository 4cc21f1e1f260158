// Fuzz target: the strict number reader against the plain reading of the
// number rule in FuzzReference.h.
//
// The whole input is one text. parseNumber() must accept exactly what the
// rule accepts, give the same double bit for bit (sign of zero included) and
// leave `value` untouched when it refuses. parseNumberField() is then run
// from the start of every field of the input, taken as a row split at "," and
// at " ": it must stop at the field's end and agree with parseNumber() on the
// field alone. Each piece is copied into a heap block of its own size, so a
// read past its end is caught.

#include "FuzzReference.h"
#include "NumberParse.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

namespace {

using FuzzReference::check;
using FuzzReference::sameBits;

// A NaN with a payload no parse can produce: any write to `value` shows.
const double kUntouched = [] {
    const std::uint64_t bits = 0x7ff4'dead'beef'1234ULL;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}();

void checkWhole(std::string_view text)
{
    const std::unique_ptr<char[]> copy(new char[text.size() + 1]);
    std::memcpy(copy.get(), text.data(), text.size());
    double value = kUntouched;
    const bool ok = parseNumber(copy.get(), copy.get() + text.size(), value);
    double expected = 0;
    const bool expectedOk = FuzzReference::parseNumber(text, expected);
    check(ok == expectedOk, "parseNumber accepts what the rule refuses, or refuses what it accepts");
    if (ok)
        check(sameBits(value, expected), "parseNumber gives another double than strtod");
    else
        check(sameBits(value, kUntouched), "parseNumber changed value on a refused text");
}

// Runs parseNumberField() from `start` on a private copy of [start, end of
// text) and checks where it stops and what it reads.
void checkField(std::string_view text, std::size_t start, char separator)
{
    const std::string_view rest = text.substr(start);
    const std::unique_ptr<char[]> copy(new char[rest.size() + 1]);
    std::memcpy(copy.get(), rest.data(), rest.size());
    const char *first = copy.get();
    const char *last = first + rest.size();

    double value = kUntouched;
    bool ok = true; // must be cleared when the field is no number
    const char *end = parseNumberField(first, last, separator, value, ok);

    const std::size_t fieldLength = std::min(rest.find(separator), rest.size());
    check(end == first + fieldLength, "parseNumberField stops elsewhere than at the field's end");
    double expected = 0;
    const bool expectedOk = FuzzReference::parseNumber(rest.substr(0, fieldLength), expected);
    check(ok == expectedOk, "parseNumberField disagrees with the rule on the field alone");
    if (ok)
        check(sameBits(value, expected), "parseNumberField gives another double than strtod");
}

void checkFields(std::string_view text, char separator)
{
    checkField(text, 0, separator);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == separator)
            checkField(text, i + 1, separator);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    checkWhole(text);
    checkFields(text, ',');
    checkFields(text, ' ');
    return 0;
}
