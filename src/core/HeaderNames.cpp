/*
 * Drops a leading UTF-8 byte-order mark, decodes and splits the header line, then collects names
 * until a field fails the quoted-field rule, whose message ends the reading.
 */
#include "HeaderNames.h"

#include "ConversionError.h"
#include "PlotStrings.h"
#include "TextDecode.h"

namespace {
constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";
}

HeaderNames readHeaderNames(std::string_view line1, int vectorCount)
{
    if (line1.substr(0, Utf8ByteOrderMark.size()) == Utf8ByteOrderMark)
        line1.remove_prefix(Utf8ByteOrderMark.size());
    HeaderNames names;
    // With no vectors nothing is decoded, and the x name stays unread.
    if (vectorCount <= 0)
        return names;
    const PlotStrings::QuotedFields fields(decodeLine(line1), u',', u'"', u'"');
    names.vectorNames.reserve(std::size_t(vectorCount));
    try {
        for (int k = 0; k < vectorCount; ++k) {
            names.vectorNames.push_back(fields.field(k + 2));
            // Reading x only after vector 0 means a failure at vector 0's field leaves xNameRead
            // false.
            if (k == 0) {
                names.xName = fields.field(1);
                names.xNameRead = true;
            }
        }
    } catch (const ConversionError &error) {
        names.error = error.message();
    }
    return names;
}
