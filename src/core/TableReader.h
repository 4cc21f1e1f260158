#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The simulation output table as read from bytes, before any viewer object
// exists: the raw header lines and one column of doubles per quantity.
//
// Lines end at LF; a CR directly before the LF is not part of the line (a CR
// anywhere else is an ordinary byte). A last line without LF is a line. Lines
// 1 and 2 of a shorter file read as empty.
//
// The vector count n comes from line 2 alone: with a comma in it, the
// comma-separated field count minus one; else with a blank, the
// blank-separated field count minus one; else 0. Data rows are line 2 onward;
// each row uses "," if it holds a comma, else " " if it holds a blank, and is
// skipped otherwise or when its field count is not n + 1. Fields follow the
// program's field rules: a run of separators counts once, separators at the
// start stand for one empty first field, separators at the end add nothing.
//
// In an accepted row field 1 is x and field f + 2 the value of vector f; they
// are converted in that order, x before each vector. The first field that is
// not a number stops the read: rows before it are complete, and in its row
// vectors 0..f-1 hold their point. The x column holds as many values as
// vector 0; so after a failure at vector f >= 1 it holds one value more than
// vectors f..n-1. With n = 0 no row adds anything.
struct TableData
{
    enum class Status { Ok, OpenFailed, ReadFailed, Cancelled };

    Status status = Status::Ok;
    // Lines 1 and 2 were read, so line1, line2 and vectorCount are valid; a
    // failure or cancel before that leaves nothing to build.
    bool headerRead = false;
    // Raw bytes of lines 1 and 2 without their line end.
    std::string line1;
    std::string line2;
    int vectorCount = 0;
    // Field 1 of the accepted rows, in file order; never null. A column's
    // capacity may exceed its size by room reserved during the read; that
    // room's whole pages were given back to the system.
    std::shared_ptr<std::vector<double>> x;
    // y[f]: field f + 2 of the accepted rows; vectorCount entries, never null.
    std::vector<std::shared_ptr<std::vector<double>>> y;
    // Set when a field did not convert: "'<field>' is not a valid floating
    // point value", UTF-8, the field exactly as in the file (blanks kept;
    // decoded like its line, UTF-8 or else Latin-1).
    std::optional<std::string> conversionError;
    // The file's line number, counted from 1, of the field that did not
    // convert; 0 when every field converted.
    std::uint64_t errorLine = 0;
    // Bytes read from the source (after a cancel or a bad field: up to the
    // end of the last block kept), rows whose points were all added, and
    // rows skipped for their separator or field count.
    std::uint64_t bytesRead = 0;
    std::uint64_t rowsAccepted = 0;
    std::uint64_t rowsSkipped = 0;
};

// The machine's hardware threads (std::thread::hardware_concurrency), at
// least 1: the default thread count of a read.
int defaultReadThreads();

// How a table is read. The source is read in blocks of blockSize bytes (a
// small source in one block), a few blocks ahead of the parsing; the whole
// lines of each block are cut into pieces that `threads` threads parse, the
// calling thread included, which also reads and appends the values to the
// columns in file order. By default every core the machine offers takes
// part; the result is the same for any thread count. A block of about 1 MB
// keeps a block and its parsed values in the cache of a core; larger blocks
// measured slower.
//
// progress(done, total) is called on the calling thread while the header is
// incomplete and after each block is appended, with the source bytes read up
// to the end of that block and the source size (or `done`, if larger).
// Returning false stops the read with Status::Cancelled; what is kept is then
// exactly the rows of the lines ended by a LF within the first `done` bytes
// (so a last line without LF is reported before it is appended).
struct ReadOptions
{
    int threads = defaultReadThreads();
    std::size_t blockSize = 1 << 20;
    std::function<bool(std::uint64_t done, std::uint64_t total)> progress;
};

// Fills `buffer` with up to `capacity` bytes of the source; returns the count,
// 0 at the end of the source, or a negative number when the read failed.
using TableReadFunction = std::function<std::int64_t(char *buffer, std::size_t capacity)>;

// Reads the file at `path` (a directory or a file that cannot be opened gives
// Status::OpenFailed; a read error gives Status::ReadFailed with the whole
// lines read before kept). The file is read with plain reads, never mapped,
// so a file that changes while it is read gives whatever was read, never a
// crash. These functions report every failure in the result; they throw only
// std::bad_alloc when memory runs out, or what a caller's callback throws.
TableData readTableFile(const std::string &path, const ReadOptions &options = {});

// Reads a table held in memory.
TableData readTableBuffer(std::string_view bytes, const ReadOptions &options = {});

// Reads a table from any source; `sizeHint` (0 if unknown) is used for
// progress and to size the columns up front.
TableData readTableStream(const TableReadFunction &read, std::uint64_t sizeHint,
                          const ReadOptions &options = {});
