#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Text functions with which the reader splits the lines of a simulation
// output table into fields, and the filter that turns a chart title into part
// of a file name. Texts are UTF-16 code units compared exactly; separators
// and quote marks are single code units; field numbers count from 1.
//
// The field rules are deliberately not those of RFC 4180: a run of
// separators counts as one, separators at the start of a line stand for one
// empty first field, separators at the end add no field, and fields are not
// trimmed. Quoting is a separate layer (ExtractQuotedField).
namespace PlotStrings {

// The text without leading and trailing blanks (U+0020) and tabs (U+0009);
// no other character counts as blank.
std::u16string TrimBlanks(std::u16string_view text);

// The number of fields: 0 for an empty text, 1 for a text without separator.
int CountFields(std::u16string_view text, char16_t separator);

// Field `n` (from 1; 0 or less counts as 1), or an empty text beyond the last.
std::u16string ExtractField(int n, std::u16string_view text, char16_t separator);

// The trimmed text between the first `open` and the next `close` after it,
// or an empty text when either is missing.
std::u16string TextBetween(std::u16string_view text, char16_t open, char16_t close);

// Replaces the first `open`, the next `close` after it and everything between
// them by `replacement`. The text stays unchanged when `open` does not occur
// or no `close` follows it.
void ReplaceBetween(std::u16string &text, char16_t open, char16_t close,
                    std::u16string_view replacement);

// Field `n` of a line whose values may be quoted between `open` and `close`:
// a field that is exactly one quoted value yields that value, without its
// marks and trimmed, and a separator inside quotes does not split. Throws
// ConversionError when the field starts with a quoted value followed by more
// text in the same field (see the implementation for the exact rule).
std::u16string ExtractQuotedField(int n, std::u16string_view text, char16_t separator,
                                  char16_t open, char16_t close);

// The fields of one line as ExtractQuotedField gives them, with the quote
// protection done once for the whole line: field(n) equals
// ExtractQuotedField(n, text, ...) and throws where it throws.
class QuotedFields
{
public:
    QuotedFields(std::u16string_view text, char16_t separator, char16_t open, char16_t close);
    std::u16string field(int n) const;

private:
    std::u16string m_work;
    std::vector<std::u16string> m_values;
    std::vector<std::size_t> m_placeholderStarts;
    std::vector<std::pair<std::size_t, std::size_t>> m_fieldSpans;
};

// The text with every character removed except ( ) + - 0-9 A-Z _ a-z.
std::u16string KeepFileNameChars(std::u16string_view text);

} // namespace PlotStrings
