#pragma once

#include "TableReader.h"

#include <cstdint>

// Reads a table from `read` into `data` (whose x column exists) as a
// pipeline: the calling thread reads blocks into a small ring of slots and
// cuts each block's whole lines into pieces; options.threads threads, the
// calling one included, parse the pieces (TableRowGrammar); the calling
// thread appends the parsed blocks to the columns (TableColumns) in file
// order. See readTableStream for the result.
void readTablePipelined(TableData &data, const TableReadFunction &read, std::uint64_t sourceSize,
                        const ReadOptions &options);
