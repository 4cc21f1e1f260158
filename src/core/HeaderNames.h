#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The names of a table's columns, from its raw header line (line 1): field 1
// names the x quantity, field k + 2 vector k. The line is split at commas with
// double quotes protecting quoted names (PlotStrings::QuotedFields) after
// decoding it like any table line (UTF-8, else Latin-1). Names keep every
// character they hold, U+FEFF and U+FFFE included; only a UTF-8 byte-order
// mark at the very start of the line (the start of the file) is dropped, as
// it belongs to the file, not to the first name.
//
// The names are read in the window's order: vector 0, then x, then vectors 1
// onward. A field that fails the quoted-field rule stops the reading: the
// names read before it are kept and `error` holds the conversion message.
// The x name is read once however many vectors share it.
struct HeaderNames
{
    std::u16string xName;
    bool xNameRead = false;
    std::vector<std::u16string> vectorNames;
    std::optional<std::string> error;
};

HeaderNames readHeaderNames(std::string_view line1, int vectorCount);
