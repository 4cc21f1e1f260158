// Fuzz target: the block-parallel table reader against a line-by-line
// reading of the table rules.
//
// The reference splits the bytes at LF (dropping a CR just before a LF),
// takes the vector count from line 2, gives each row from line 2 on its own
// separator, skips rows whose field count is not n + 1, and converts in the
// rule's order: for each vector f, field 1 (x) and then field f + 2, adding
// the point only when both converted. The first field that does not convert
// stops the read with "'<field>' is not a valid floating point value".
//
// Three reads of the same bytes must each equal it: readTableBuffer() with one
// thread and with two, both with a small block size, and readTableStream()
// with 2 to 4 threads, fed in uneven chunks, that may also fail or be
// cancelled part way. A read that fails or is cancelled keeps the whole lines
// delivered before it, provided lines 1 and 2 were complete; a conversion
// error inside those lines stops the read first.
//
// Input layout: when the input has at least 4 bytes, its last 4 are settings
// and the rest is the table; a shorter input is all table.
//   s0  block size: 1 + s0 % 64 below 0xF0, else 4096
//   s1  chunk sizes of the stream read (low 4 bits), its threads (high bits)
//   s2  stream mode (low 2 bits): 0 size known, 1 size unknown, 2 the read
//       fails at byte K, 3 the progress callback cancels at byte K
//   s3  K = s3 x (table size + 1) / 256

#include "FuzzReference.h"
#include "TableReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using FuzzReference::check;

struct ReferenceTable
{
    std::string line1;
    std::string line2;
    int vectorCount = 0;
    std::vector<std::vector<double>> x; // x of each vector's points
    std::vector<std::vector<double>> y;
    std::optional<std::string> conversionError;
    std::uint64_t rowsAccepted = 0;
    std::uint64_t rowsSkipped = 0;
};

char separatorOf(std::string_view row)
{
    if (row.find(',') != std::string_view::npos)
        return ',';
    if (row.find(' ') != std::string_view::npos)
        return ' ';
    return 0;
}

ReferenceTable referenceRead(std::string_view bytes)
{
    std::vector<std::string_view> lines;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t lf = bytes.find('\n', pos);
        if (lf == std::string_view::npos) {
            lines.push_back(bytes.substr(pos));
            break;
        }
        std::string_view line = bytes.substr(pos, lf - pos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        pos = lf + 1;
    }

    ReferenceTable table;
    table.line1 = lines.size() > 0 ? std::string(lines[0]) : std::string();
    table.line2 = lines.size() > 1 ? std::string(lines[1]) : std::string();
    if (const char separator = separatorOf(table.line2))
        table.vectorCount = int(FuzzReference::splitFields(std::string_view(table.line2), separator).size()) - 1;
    const std::size_t n = std::size_t(table.vectorCount);
    table.x.resize(n);
    table.y.resize(n);

    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view row = lines[i];
        const char separator = separatorOf(row);
        if (!separator) {
            ++table.rowsSkipped;
            continue;
        }
        const auto spans = FuzzReference::splitFields(row, separator);
        if (spans.size() != n + 1) {
            ++table.rowsSkipped;
            continue;
        }
        const auto field = [&](std::size_t k) { return row.substr(spans[k].start, spans[k].length); };
        const auto fail = [&](std::string_view text) {
            const std::string shown = FuzzReference::isValidUtf8(row) ? std::string(text)
                                                                      : FuzzReference::latin1ToUtf8(text);
            table.conversionError = "'" + shown + "' is not a valid floating point value";
        };
        for (std::size_t f = 0; f < n; ++f) {
            double x = 0;
            double y = 0;
            if (!FuzzReference::parseNumber(field(0), x)) {
                fail(field(0));
                return table;
            }
            if (!FuzzReference::parseNumber(field(f + 1), y)) {
                fail(field(f + 1));
                return table;
            }
            table.x[f].push_back(x);
            table.y[f].push_back(y);
        }
        ++table.rowsAccepted;
    }
    return table;
}

bool sameColumn(const std::vector<double> &a, const std::vector<double> &b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

[[noreturn]] void mismatch(const char *variant, const char *what)
{
    std::fprintf(stderr, "\n*** %s: %s\n", variant, what);
    FuzzReference::fail("the table reader differs from the line-by-line reference");
}

void compare(const TableData &got, const ReferenceTable &expected, TableData::Status status, const char *variant)
{
    if (got.status != status)
        mismatch(variant, "status");
    if (!got.headerRead)
        mismatch(variant, "header not read");
    if (got.line1 != expected.line1)
        mismatch(variant, "line 1");
    if (got.line2 != expected.line2)
        mismatch(variant, "line 2");
    if (got.vectorCount != expected.vectorCount)
        mismatch(variant, "vector count");
    if (!got.x || got.y.size() != std::size_t(expected.vectorCount))
        mismatch(variant, "number of columns");
    static const std::vector<double> none;
    if (!sameColumn(*got.x, expected.vectorCount > 0 ? expected.x[0] : none))
        mismatch(variant, "x column");
    for (std::size_t f = 0; f < got.y.size(); ++f) {
        if (!got.y[f] || !sameColumn(*got.y[f], expected.y[f]))
            mismatch(variant, "a vector column");
    }
    if (got.conversionError != expected.conversionError)
        mismatch(variant, "conversion error");
    if (got.rowsAccepted != expected.rowsAccepted)
        mismatch(variant, "rows accepted");
    if (got.rowsSkipped != expected.rowsSkipped)
        mismatch(variant, "rows skipped");
}

// What a read that stopped after `delivered` bytes must hold.
void compareStopped(const TableData &got, std::string_view table, std::size_t delivered,
                    TableData::Status status, const char *variant)
{
    std::string_view whole = table.substr(0, delivered);
    const std::size_t lastLf = whole.rfind('\n');
    whole = lastLf == std::string_view::npos ? std::string_view() : whole.substr(0, lastLf + 1);
    std::size_t lineEnds = 0;
    for (const char c : whole)
        lineEnds += c == '\n';
    if (lineEnds < 2) {
        if (got.status != status || got.headerRead || !got.x || !got.x->empty() || !got.y.empty()
            || got.conversionError || got.rowsAccepted != 0 || got.rowsSkipped != 0)
            mismatch(variant, "a read stopped before line 2 ended still built something");
        return;
    }
    const ReferenceTable expected = referenceRead(whole);
    compare(got, expected, expected.conversionError ? TableData::Status::Ok : status, variant);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::uint8_t settings[4] = {0, 0, 0, 0};
    std::size_t tableSize = size;
    if (size >= 4) {
        tableSize = size - 4;
        std::memcpy(settings, data + tableSize, 4);
    }
    const std::string_view table(reinterpret_cast<const char *>(data), tableSize);
    const ReferenceTable expected = referenceRead(table);

    // Blocks stay small: the default size costs a megabyte buffer per read,
    // which would slow the run down a hundredfold for nothing.
    ReadOptions options;
    options.blockSize = settings[0] < 0xF0 ? 1 + settings[0] % 64 : 4096;
    for (const int threads : {1, 2}) {
        options.threads = threads;
        const TableData got = readTableBuffer(table, options);
        compare(got, expected, TableData::Status::Ok, threads == 1 ? "buffer, 1 thread" : "buffer, 2 threads");
        if (got.bytesRead > tableSize || (!got.conversionError && got.bytesRead != tableSize))
            mismatch("buffer", "bytes read");
    }

    // The stream read: chunks of uneven size, maybe a failure or a cancel.
    const std::size_t chunkBase = 1 + (settings[1] & 15);
    options.threads = 2 + (settings[1] >> 4) % 3;
    const int mode = settings[2] & 3;
    const std::size_t stopAt = std::size_t(settings[3]) * (tableSize + 1) / 256;
    std::size_t offset = 0;
    std::size_t reads = 0;
    const TableReadFunction read = [&](char *buffer, std::size_t capacity) -> std::int64_t {
        check(capacity > 0, "the reader asked for 0 bytes");
        if (mode == 2 && offset == stopAt)
            return -1;
        std::size_t count = std::min({capacity, chunkBase + (reads++ * 7) % (chunkBase + 1), tableSize - offset});
        if (mode == 2)
            count = std::min(count, stopAt - offset);
        // Copied out of a block of its own, so a read past the chunk shows.
        const std::unique_ptr<char[]> chunk(new char[count + 1]);
        std::memcpy(chunk.get(), table.data() + offset, count);
        std::memcpy(buffer, chunk.get(), count);
        offset += count;
        return std::int64_t(count);
    };
    const std::uint64_t sizeHint = mode == 1 ? 0 : tableSize;
    std::optional<std::uint64_t> cancelledAt;
    std::uint64_t lastDone = 0;
    options.progress = [&](std::uint64_t done, std::uint64_t total) {
        // The reader may already hold a block read ahead, not counted yet.
        check(done <= offset && done >= lastDone, "progress: done is not the bytes taken so far");
        check(total == std::max<std::uint64_t>(sizeHint, done), "progress: wrong total");
        check(!cancelledAt, "progress called after a cancel");
        lastDone = done;
        if (mode == 3 && done >= stopAt) {
            cancelledAt = done;
            return false;
        }
        return true;
    };
    const TableData got = readTableStream(read, sizeHint, options);
    if (mode == 2) {
        compareStopped(got, table, stopAt, TableData::Status::ReadFailed, "stream, failing read");
        if (!got.conversionError && got.bytesRead != stopAt)
            mismatch("stream, failing read", "bytes read");
    } else if (mode == 3 && cancelledAt) {
        compareStopped(got, table, std::size_t(*cancelledAt), TableData::Status::Cancelled, "stream, cancelled");
        if (got.bytesRead != *cancelledAt)
            mismatch("stream, cancelled", "bytes read");
    } else {
        compare(got, expected, TableData::Status::Ok, "stream");
        if (mode == 3 && tableSize > 0 && stopAt <= tableSize && !expected.conversionError)
            mismatch("stream, cancelled", "the progress callback was never asked past the cancel point");
    }
    return 0;
}
