#include "PlotStrings.h"

#include "ConversionError.h"
#include "TextDecode.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

constexpr std::u16string_view kPlaceholderMarker = u"%!%";

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// Start and length of a field inside the text it was taken from.
struct FieldSpan
{
    std::size_t start = 0;
    std::size_t length = 0;
};

FieldSpan findField(int n, std::u16string_view text, char16_t separator)
{
    std::size_t start = 0;
    for (int i = 1; i < n; ++i) {
        const std::size_t found = text.find(separator, start);
        if (found == std::u16string_view::npos)
            return {};
        start = found + 1;
        while (start < text.size() && text[start] == separator)
            ++start;
        if (start == text.size())
            return {};
    }
    const std::size_t end = text.find(separator, start);
    return {start, (end == std::u16string_view::npos ? text.size() : end) - start};
}

std::u16string decimalText(std::size_t value)
{
    std::u16string text;
    do {
        text.insert(text.begin(), char16_t(u'0' + value % 10));
        value /= 10;
    } while (value != 0);
    return text;
}

bool isFileNameChar(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')
        || c == u'(' || c == u')' || c == u'+' || c == u'-' || c == u'_';
}

} // namespace

namespace PlotStrings {

std::u16string TrimBlanks(std::u16string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return std::u16string(text.substr(begin, end - begin));
}

int CountFields(std::u16string_view text, char16_t separator)
{
    if (text.empty())
        return 0;
    int count = 0;
    std::size_t rest = 0;
    for (std::size_t found = text.find(separator); found != std::u16string_view::npos;
         found = text.find(separator, rest)) {
        ++count;
        rest = found + 1;
        while (rest < text.size() && text[rest] == separator)
            ++rest;
    }
    if (rest < text.size())
        ++count;
    return count;
}

std::u16string ExtractField(int n, std::u16string_view text, char16_t separator)
{
    const FieldSpan field = findField(n, text, separator);
    return std::u16string(text.substr(field.start, field.length));
}

std::u16string TextBetween(std::u16string_view text, char16_t open, char16_t close)
{
    const std::size_t opening = text.find(open);
    if (opening == std::u16string_view::npos)
        return {};
    const std::size_t closing = text.find(close, opening + 1);
    if (closing == std::u16string_view::npos)
        return {};
    return TrimBlanks(text.substr(opening + 1, closing - opening - 1));
}

void ReplaceBetween(std::u16string &text, char16_t open, char16_t close,
                    std::u16string_view replacement)
{
    const std::size_t opening = text.find(open);
    if (opening == std::u16string::npos)
        return;
    const std::size_t closing = text.find(close, opening + 1);
    if (closing == std::u16string::npos)
        return;
    text.replace(opening, closing - opening + 1, replacement);
}

// Each quoted value is replaced by the placeholder "%!%" + its number before
// the line is split, so separators inside quotes do not split; an empty quoted
// value ends the protection. The search for the next quote continues after
// the last placeholder: the same quote is found as by searching from the
// start (no opening mark is left before it), and marks that could occur in a
// placeholder ('%', '!', digits) cannot make the loop run forever. The
// protected line is built in one pass and split once, so a header of tens of
// thousands of names costs no more than reading it.
QuotedFields::QuotedFields(std::u16string_view text, char16_t separator, char16_t open, char16_t close)
{
    m_work.reserve(text.size());
    std::size_t pos = 0;
    for (;;) {
        const std::size_t opening = text.find(open, pos);
        if (opening == std::u16string_view::npos)
            break;
        const std::size_t closing = text.find(close, opening + 1);
        if (closing == std::u16string_view::npos)
            break;
        std::u16string value = TrimBlanks(text.substr(opening + 1, closing - opening - 1));
        if (value.empty())
            break;
        m_work.append(text.substr(pos, opening - pos));
        m_placeholderStarts.push_back(m_work.size());
        m_work.append(kPlaceholderMarker);
        m_work.append(decimalText(m_values.size()));
        m_values.push_back(std::move(value));
        pos = closing + 1;
    }
    m_work.append(text.substr(pos));

    // The same fields as ExtractField finds: runs of separators count once.
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = m_work.find(separator, start);
        m_fieldSpans.emplace_back(start, (end == std::u16string::npos ? m_work.size() : end) - start);
        if (end == std::u16string::npos)
            break;
        start = end + 1;
        while (start < m_work.size() && m_work[start] == separator)
            ++start;
        if (start == m_work.size())
            break;
    }
}

// A field that starts with "%!%" is accepted only when it starts with the
// placeholder put at that very position and its rest reads as that
// placeholder's own number k: "%!%k" itself, or, for k = 0, the zeros that a
// quoted value followed by zeros leaves ("b"00 gives the rest 000, which is
// 0). Any other rest after "%!%" fails with the conversion error, whether or
// not it reads as an integer. That covers a quoted value followed by other
// digits in the same field ("b"5 gives the rest 05, naming another value or
// none) and a marker "%!%" that was in the text before quoting. No index is
// ever taken from the text, so the list of values is never read out of range.
std::u16string QuotedFields::field(int n) const
{
    const std::size_t index = n <= 1 ? 0 : std::size_t(n - 1);
    if (index >= m_fieldSpans.size())
        return {};
    const auto [start, length] = m_fieldSpans[index];
    const std::u16string_view field = std::u16string_view(m_work).substr(start, length);
    if (field.substr(0, kPlaceholderMarker.size()) != kPlaceholderMarker)
        return std::u16string(field);

    const std::u16string_view rest = field.substr(kPlaceholderMarker.size());
    const auto found = std::lower_bound(m_placeholderStarts.begin(), m_placeholderStarts.end(), start);
    if (found != m_placeholderStarts.end() && *found == start) {
        const std::size_t k = std::size_t(found - m_placeholderStarts.begin());
        const std::u16string own = decimalText(k);
        // Digits appended to a k above 0 make another number; zeros appended to 0 do not.
        const std::u16string_view appended = rest.substr(std::min(own.size(), rest.size()));
        const bool ownNumber = rest.substr(0, own.size()) == own
            && (appended.empty() || (k == 0 && appended.find_first_not_of(u'0') == std::u16string_view::npos));
        if (ownNumber)
            return m_values[k];
    }
    throw ConversionError("'" + utf16ToUtf8(rest) + "' is not a valid integer value");
}

std::u16string ExtractQuotedField(int n, std::u16string_view text, char16_t separator,
                                  char16_t open, char16_t close)
{
    return QuotedFields(text, separator, open, close).field(n);
}

std::u16string KeepFileNameChars(std::u16string_view text)
{
    std::u16string kept;
    kept.reserve(text.size());
    for (const char16_t c : text) {
        if (isFileNameChar(c))
            kept += c;
    }
    return kept;
}

} // namespace PlotStrings
