#include "TableRowGrammar.h"

#include "NumberParse.h"

#include <algorithm>

namespace TableRowGrammar {

std::size_t countFields(const char *first, const char *last, char separator)
{
    if (first == last)
        return 0;
    const char *p = first;
    std::size_t count = 0;
    if (*p == separator) {
        count = 1;
        p = skipRun(p, last, separator);
    }
    while (p != last) {
        ++count;
        p = findByte(p, last, separator);
        if (!p)
            break;
        p = skipRun(p, last, separator);
    }
    return count;
}

std::size_t vectorCountOf(std::string_view line2)
{
    const char *first = line2.data();
    const char *last = first + line2.size();
    const char separator = rowSeparator(first, last);
    return separator ? countFields(first, last, separator) - 1 : 0;
}

const char *parseCommonRow(const char *first, const char *last, std::size_t width, double *row)
{
    using NumberParseDetail::readNumber;
    if (*first == ' ' || *first == ',')
        return nullptr;
    char separator = 0;
    std::size_t count = 0;
    const char *q = first;
    for (;;) {
        if (count == width)
            return nullptr;
        const char *end = readNumber(q, last, row[count]);
        if (!end)
            return nullptr;
        ++count;
        if (end != last && *end == ' ') {
            end = skipRun(end, last, ' ');
            if (end != last && *end != ',' && *end != '\n' && *end != '\r') {
                if (separator == ',')
                    return nullptr; // a blank inside a comma-separated field
                separator = ' ';
                q = end;
                continue;
            }
        }
        if (end == last)
            return nullptr;
        if (*end == ',') {
            if (separator == ' ')
                return nullptr;
            separator = ',';
            q = end + 1;
            if (q == last || *q == ',' || *q == '\n' || *q == '\r')
                return nullptr;
            continue;
        }
        const char *lf = end;
        if (*lf == '\r')
            ++lf;
        if (lf == last || *lf != '\n' || separator == 0 || count != width)
            return nullptr;
        return lf + 1;
    }
}

void parsePiece(const char *first, const char *last, std::size_t width, std::size_t index,
                const std::atomic<std::size_t> &firstFailedPiece, PieceResult &out)
{
    const char *p = first;
    while (p != last) {
        if (firstFailedPiece.load(std::memory_order_relaxed) < index)
            return;
        if (width > 1) {
            if (out.values.size() - out.used < width)
                out.values.resize(std::max({out.values.size() * 2, out.used + width, std::size_t(1024)}));
            if (const char *next = parseCommonRow(p, last, width, out.values.data() + out.used)) {
                out.used += width;
                ++out.rowsAccepted;
                p = next;
                continue;
            }
        }
        const char *lf = findByte(p, last, '\n');
        const char *next = lf ? lf + 1 : last;
        const char *rowEnd = lineContentEnd(p, lf ? lf : last, lf != nullptr);
        const char *rowBegin = p;
        p = next;

        const char separator = rowSeparator(rowBegin, rowEnd);
        if (!separator) {
            ++out.rowsSkipped;
            continue;
        }
        if (width == 1) {
            // No vectors: an accepted row converts nothing.
            if (countFields(rowBegin, rowEnd, separator) == 1)
                ++out.rowsAccepted;
            else
                ++out.rowsSkipped;
            continue;
        }
        double *row = out.values.data() + out.used;

        // One pass converts and counts; whether the row is accepted is only
        // known at its end, so a bad field is remembered, not reported yet.
        std::size_t count = 0;
        std::size_t badColumn = kNone;
        const char *badBegin = nullptr;
        const char *badEnd = nullptr;
        const char *q = rowBegin;
        if (*q == separator) {
            badColumn = 0;
            badBegin = badEnd = q;
            count = 1;
            q = skipRun(q, rowEnd, separator);
        }
        bool tooMany = false;
        while (q != rowEnd) {
            if (count == width) {
                tooMany = true;
                break;
            }
            const char *fieldEnd;
            if (badColumn == kNone) {
                bool ok = false;
                fieldEnd = parseNumberField(q, rowEnd, separator, row[count], ok);
                if (!ok) {
                    badColumn = count;
                    badBegin = q;
                    badEnd = fieldEnd;
                }
            } else {
                fieldEnd = findByte(q, rowEnd, separator);
                if (!fieldEnd)
                    fieldEnd = rowEnd;
            }
            ++count;
            q = skipRun(fieldEnd, rowEnd, separator);
        }
        if (tooMany || count != width) {
            ++out.rowsSkipped;
            continue;
        }
        if (badColumn == kNone) {
            out.used += width;
            ++out.rowsAccepted;
            continue;
        }
        out.failed = true;
        out.failedColumn = badColumn;
        out.failedRow = std::string_view(rowBegin, static_cast<std::size_t>(rowEnd - rowBegin));
        out.failedField = std::string_view(badBegin, static_cast<std::size_t>(badEnd - badBegin));
        return;
    }
}

} // namespace TableRowGrammar
