// Fuzz target: the field functions against the literal field rules, and the
// line decoder against a plain UTF-8 reading.
//
// Input layout: byte 0 picks the separator (low 3 bits) and the opening mark
// (next 3 bits); byte 1 picks the closing mark (low 3 bits) and the length of
// the ReplaceBetween replacement (the rest); the other bytes are the text, one
// UTF-16 unit each: bytes below 0x80 as they are, 0x80-0xBF as U+0100-U+013F
// (units whose low byte looks like a comma, quote or blank), 0xC0-0xFF as
// U+C0C0-U+FFFF (surrogates among them). The whole input, as bytes, also
// feeds the line decoder.
//
// ExtractQuotedField is checked against the rule's own steps: quoted values
// are swapped for "%!%k" placeholders one at a time from the start of the
// line, then the line is split. A field that is exactly a placeholder at its
// own place yields its value; a field whose rest after "%!%" is not all digits
// must throw "'<rest>' is not a valid integer value"; a rest of other digits
// may throw or come back unchanged. Placeholders are tracked by position, so
// a "%!%" that was in the text before quoting is never taken for one. The
// step-by-step rule is only followed for opening marks that cannot occur in a
// placeholder (not '%', '!' or a digit); for the others the line-at-once
// QuotedFields is still checked against ExtractQuotedField.

#include "ConversionError.h"
#include "FuzzReference.h"
#include "PlotStrings.h"
#include "TextDecode.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using FuzzReference::check;
using FuzzReference::Span;

constexpr char16_t kSeparators[8] = {u',', u' ', u'\t', u'"', u'%', u'0', u'\u012C', u'\uFFFF'};
constexpr char16_t kOpenMarks[8] = {u'"', u'"', u'\'', u'(', u',', u' ', u'%', u'\u0122'};
constexpr char16_t kCloseMarks[8] = {u'"', u'"', u')', u'\'', u',', u'!', u'5', u'\u0122'};
constexpr std::u16string_view kMarker = u"%!%";

char16_t unitFrom(std::uint8_t b)
{
    if (b < 0x80)
        return b;
    if (b < 0xC0)
        return char16_t(0x100 + (b - 0x80));
    return char16_t((b << 8) | b);
}

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

std::u16string decimal(std::size_t value)
{
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

std::u16string trimBlanks(std::u16string text)
{
    while (!text.empty() && isBlank(text.front()))
        text.erase(text.begin());
    while (!text.empty() && isBlank(text.back()))
        text.pop_back();
    return text;
}

std::u16string textBetween(const std::u16string &text, char16_t open, char16_t close)
{
    const std::size_t opening = text.find(open);
    if (opening == std::u16string::npos)
        return {};
    const std::u16string rest = text.substr(opening + 1);
    const std::size_t closing = rest.find(close);
    if (closing == std::u16string::npos)
        return {};
    return trimBlanks(rest.substr(0, closing));
}

// Returns where the marks were, or nothing when the text stays as it is.
std::optional<std::pair<std::size_t, std::size_t>> replaceBetween(std::u16string &text, char16_t open,
                                                                   char16_t close,
                                                                   const std::u16string &replacement)
{
    const std::size_t opening = text.find(open);
    if (opening == std::u16string::npos)
        return std::nullopt;
    const std::size_t closing = text.find(close, opening + 1);
    if (closing == std::u16string::npos)
        return std::nullopt;
    text = text.substr(0, opening) + replacement + text.substr(closing + 1);
    return std::make_pair(opening, closing);
}

std::u16string fieldOf(const std::u16string &text, const std::vector<Span> &fields, int n)
{
    const std::size_t index = n <= 1 ? 0 : std::size_t(n - 1);
    if (index >= fields.size())
        return {};
    return text.substr(fields[index].start, fields[index].length);
}

bool isFileNameChar(char16_t c)
{
    static const std::u16string_view allowed =
        u"()+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
    return allowed.find(c) != std::u16string_view::npos;
}

// What a call of ExtractQuotedField (or QuotedFields::field) did.
struct Outcome
{
    bool threw = false;
    std::u16string value;
    std::string message;

    bool operator==(const Outcome &) const = default;
};

template<typename Call>
Outcome outcomeOf(Call call)
{
    Outcome outcome;
    try {
        outcome.value = call();
    } catch (const ConversionError &error) {
        outcome.threw = true;
        outcome.message = error.what();
    } catch (...) {
        FuzzReference::fail("a field function threw something other than ConversionError");
    }
    return outcome;
}

// The line after the quote protection, with the number of the placeholder
// that starts at each position (-1 elsewhere).
struct ProtectedLine
{
    std::u16string work;
    std::vector<int> placeholderAt;
    std::vector<std::u16string> values;
};

ProtectedLine protect(const std::u16string &text, char16_t open, char16_t close)
{
    ProtectedLine line{text, std::vector<int>(text.size(), -1), {}};
    for (;;) {
        const std::u16string value = textBetween(line.work, open, close);
        if (value.empty())
            break;
        const std::size_t k = line.values.size();
        const std::u16string placeholder = std::u16string(kMarker) + decimal(k);
        const auto marks = replaceBetween(line.work, open, close, placeholder);
        check(marks.has_value(), "reference: no marks around a value just found");
        std::vector<int> tags(placeholder.size(), -1);
        tags[0] = int(k);
        line.placeholderAt.erase(line.placeholderAt.begin() + std::ptrdiff_t(marks->first),
                                 line.placeholderAt.begin() + std::ptrdiff_t(marks->second + 1));
        line.placeholderAt.insert(line.placeholderAt.begin() + std::ptrdiff_t(marks->first), tags.begin(),
                                  tags.end());
        line.values.push_back(value);
    }
    return line;
}

void checkQuotedField(const std::u16string &text, const ProtectedLine *line, const std::vector<Span> &fields,
                      int n, char16_t separator, char16_t open, char16_t close)
{
    const Outcome got = outcomeOf([&] { return PlotStrings::ExtractQuotedField(n, text, separator, open, close); });
    const Outcome once = outcomeOf([&] { return PlotStrings::QuotedFields(text, separator, open, close).field(n); });
    check(got == once, "QuotedFields::field differs from ExtractQuotedField");
    if (!line)
        return;

    const std::u16string field = fieldOf(line->work, fields, n);
    if (field.substr(0, kMarker.size()) != kMarker) {
        check(!got.threw && got.value == field, "ExtractQuotedField: a plain field is not returned as it is");
        return;
    }
    const std::u16string rest = field.substr(kMarker.size());
    const std::size_t start = fields[n <= 1 ? 0 : std::size_t(n - 1)].start;
    const int k = line->placeholderAt[start];
    // The rest read as a decimal integer: leading zeros do not change it.
    bool restDigits = !rest.empty();
    for (const char16_t c : rest)
        restDigits = restDigits && c >= u'0' && c <= u'9';
    const std::size_t firstNonZero = rest.find_first_not_of(u'0');
    const std::u16string restNumber = firstNonZero == std::u16string::npos ? u"0" : rest.substr(firstNonZero);
    if (k >= 0 && restDigits && restNumber == decimal(std::size_t(k))) {
        check(!got.threw && got.value == line->values[std::size_t(k)],
              "ExtractQuotedField: a placeholder does not give its quoted value");
        return;
    }
    const std::string message = "'" + FuzzReference::utf16ToUtf8(rest) + "' is not a valid integer value";
    bool allDigits = !rest.empty();
    for (const char16_t c : rest)
        allDigits = allDigits && c >= u'0' && c <= u'9';
    if (allDigits && !got.threw) {
        check(got.value == field, "ExtractQuotedField: a foreign placeholder number neither throws nor "
                                  "comes back unchanged");
        return;
    }
    check(got.threw, "ExtractQuotedField: a placeholder with a rest that is no integer does not throw");
    // what() is a C string: the text ends at a NUL of the field.
    check(got.message == message.substr(0, message.find('\0')), "ExtractQuotedField: wrong conversion error text");
}

void checkFieldFunctions(const std::u16string &text, char16_t separator, char16_t open, char16_t close,
                         std::size_t replacementLength)
{
    check(PlotStrings::TrimBlanks(text) == trimBlanks(text), "TrimBlanks");

    std::u16string kept;
    for (const char16_t c : text) {
        if (isFileNameChar(c))
            kept += c;
    }
    check(PlotStrings::KeepFileNameChars(text) == kept, "KeepFileNameChars");

    const std::vector<Span> fields = FuzzReference::splitFields(std::u16string_view(text), separator);
    const int count = int(fields.size());
    check(PlotStrings::CountFields(text, separator) == count, "CountFields differs from the splitter");
    for (int n : {INT_MIN, -1, 0, count + 1, count + 2, INT_MAX})
        check(PlotStrings::ExtractField(n, text, separator) == fieldOf(text, fields, n),
              "ExtractField out of the field range");
    for (int n = 1; n <= count; ++n)
        check(PlotStrings::ExtractField(n, text, separator) == fieldOf(text, fields, n),
              "ExtractField(k) is not the k-th field");

    check(PlotStrings::TextBetween(text, open, close) == textBetween(text, open, close), "TextBetween");
    std::u16string replaced = text;
    std::u16string expected = text;
    const std::u16string replacement = text.substr(0, replacementLength);
    PlotStrings::ReplaceBetween(replaced, open, close, replacement);
    replaceBetween(expected, open, close, replacement);
    check(replaced == expected, "ReplaceBetween");

    const bool literal = kMarker.find(open) == std::u16string_view::npos && !(open >= u'0' && open <= u'9');
    std::optional<ProtectedLine> line;
    std::vector<Span> workFields;
    if (literal) {
        line = protect(text, open, close);
        workFields = FuzzReference::splitFields(std::u16string_view(line->work), separator);
    }
    const int workCount = literal ? int(workFields.size()) : count;
    for (int n : {INT_MIN, -1, 0, workCount + 1, INT_MAX})
        checkQuotedField(text, line ? &*line : nullptr, workFields, n, separator, open, close);
    for (int n = 1; n <= workCount; ++n)
        checkQuotedField(text, line ? &*line : nullptr, workFields, n, separator, open, close);
}

void checkDecoding(std::string_view bytes)
{
    std::u32string codePoints;
    const bool valid = FuzzReference::isValidUtf8(bytes, &codePoints);
    check(isValidUtf8(bytes) == valid, "isValidUtf8");

    std::u16string expected;
    if (valid) {
        for (const char32_t c : codePoints) {
            if (c < 0x10000) {
                expected += char16_t(c);
            } else {
                expected += char16_t(0xD800 + ((c - 0x10000) >> 10));
                expected += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
            }
        }
    } else {
        for (const char b : bytes)
            expected += char16_t(static_cast<unsigned char>(b));
    }
    check(decodeLine(bytes) == expected, "decodeLine");
    const std::string latin1 = FuzzReference::latin1ToUtf8(bytes);
    check(latin1ToUtf8(bytes) == latin1, "latin1ToUtf8");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    checkDecoding(std::string_view(reinterpret_cast<const char *>(data), size));
    if (size < 2)
        return 0;
    const char16_t separator = kSeparators[data[0] & 7];
    const char16_t open = kOpenMarks[(data[0] >> 3) & 7];
    const char16_t close = kCloseMarks[data[1] & 7];
    const std::size_t replacementLength = data[1] >> 3;
    std::u16string text;
    for (std::size_t i = 2; i < size; ++i)
        text += unitFrom(data[i]);
    checkFieldFunctions(text, separator, open, close, replacementLength);
    return 0;
}
