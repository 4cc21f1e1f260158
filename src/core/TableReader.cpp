#include "TableReader.h"

#include "NumberParse.h"
#include "TextDecode.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
// Blocks are cut smaller for small sources, so the block buffer and the
// per-thread buffers stay small next to the columns; never below this.
constexpr std::size_t kMinAutoBlockSize = 1 << 20;
constexpr std::uint64_t kBlocksPerSource = 32;
// Rows per tile when turning a piece's row-major values into columns: a tile
// of a typical row width stays in the L1 cache.
constexpr std::size_t kTransposeRows = 128;
constexpr int kMaxThreads = 64;

inline const char *findByte(const char *first, const char *last, char c)
{
    return static_cast<const char *>(
        std::memchr(first, static_cast<unsigned char>(c), static_cast<std::size_t>(last - first)));
}

inline const char *findLastByte(const char *first, const char *last, char c)
{
    return static_cast<const char *>(
        memrchr(first, static_cast<unsigned char>(c), static_cast<std::size_t>(last - first)));
}

inline const char *skipRun(const char *p, const char *last, char c)
{
    while (p != last && *p == c)
        ++p;
    return p;
}

// The field count of the program's field rules, on bytes: a run of
// separators counts once, separators at the start stand for one empty field,
// separators at the end add nothing.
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

// "," when the row holds a comma, else " " when it holds a blank, else 0.
inline char rowSeparator(const char *first, const char *last)
{
    if (findByte(first, last, ','))
        return ',';
    if (findByte(first, last, ' '))
        return ' ';
    return 0;
}

std::size_t vectorCountOf(std::string_view line2)
{
    const char *first = line2.data();
    const char *last = first + line2.size();
    const char separator = rowSeparator(first, last);
    return separator ? countFields(first, last, separator) - 1 : 0;
}

// Drops the line end: the LF at `last` (if any) was already excluded; a CR
// directly before it goes too.
inline const char *lineContentEnd(const char *first, const char *last, bool endedByLf)
{
    if (endedByLf && last != first && last[-1] == '\r')
        return last - 1;
    return last;
}

// What one thread made of one piece of a block: the accepted rows' values,
// row-major (x, then vectors 0..n-1), and the first failing field, if any.
// After a failure, the values of the failing row that come before the failing
// field follow the complete rows (they are not counted in `used`).
struct PieceResult
{
    std::vector<double> values;
    std::size_t used = 0;
    std::uint64_t rowsAccepted = 0;
    std::uint64_t rowsSkipped = 0;
    bool failed = false;
    std::size_t failedColumn = 0; // 0: the x field; f + 1: vector f
    std::string_view failedRow;
    std::string_view failedField;

    void reset()
    {
        used = 0;
        rowsAccepted = 0;
        rowsSkipped = 0;
        failed = false;
        failedColumn = 0;
        failedRow = {};
        failedField = {};
    }
};

// Parses whole lines of [first, last) into `out`. `width` is n + 1. Returns
// early when the row fails or when `stop` says a piece before this one failed
// (this piece's rows would be discarded anyway).
void parsePiece(const char *first, const char *last, std::size_t width, std::size_t index,
                const std::atomic<std::size_t> &firstFailedPiece, PieceResult &out)
{
    const char *p = first;
    while (p != last) {
        if (firstFailedPiece.load(std::memory_order_relaxed) < index)
            return;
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
        if (out.values.size() - out.used < width)
            out.values.resize(std::max({out.values.size() * 2, out.used + width, std::size_t(4096)}));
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

// Runs one job per piece: piece 0 on the calling thread, the others on
// workers kept for the whole read. Fewer workers than asked for (when a thread
// cannot be started) only means fewer pieces.
class PiecePool
{
public:
    explicit PiecePool(int threads)
    {
        for (int i = 1; i < threads; ++i) {
            try {
                m_workers.emplace_back([this, i] { work(static_cast<std::size_t>(i)); });
            } catch (const std::system_error &) {
                break;
            }
        }
        m_errors.resize(m_workers.size() + 1);
    }

    ~PiecePool()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        for (auto &worker : m_workers)
            worker.join();
    }

    PiecePool(const PiecePool &) = delete;
    PiecePool &operator=(const PiecePool &) = delete;

    std::size_t pieceCount() const { return m_workers.size() + 1; }

    // Returns when every piece is done; rethrows the first exception a job threw.
    void run(const std::function<void(std::size_t)> &job)
    {
        {
            std::lock_guard lock(m_mutex);
            m_job = &job;
            m_pending = m_workers.size();
            ++m_generation;
        }
        m_wake.notify_all();
        try {
            job(0);
        } catch (...) {
            m_errors[0] = std::current_exception();
        }
        {
            std::unique_lock lock(m_mutex);
            m_allDone.wait(lock, [this] { return m_pending == 0; });
        }
        for (auto &error : m_errors) {
            if (error) {
                std::exception_ptr first = error;
                std::fill(m_errors.begin(), m_errors.end(), nullptr);
                std::rethrow_exception(first);
            }
        }
    }

private:
    void work(std::size_t index)
    {
        std::uint64_t seen = 0;
        for (;;) {
            const std::function<void(std::size_t)> *job = nullptr;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
                if (m_stop)
                    return;
                seen = m_generation;
                job = m_job;
            }
            try {
                (*job)(index);
            } catch (...) {
                m_errors[index] = std::current_exception();
            }
            {
                std::lock_guard lock(m_mutex);
                if (--m_pending == 0)
                    m_allDone.notify_one();
            }
        }
    }

    std::vector<std::thread> m_workers;
    std::vector<std::exception_ptr> m_errors;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_allDone;
    const std::function<void(std::size_t)> *m_job = nullptr;
    std::size_t m_pending = 0;
    std::uint64_t m_generation = 0;
    bool m_stop = false;
};

// Turns blocks of whole data rows into the columns of a TableData: splits a
// block into one piece per thread at line starts, parses the pieces in
// parallel and appends their values in file order. Columns are reserved from
// the source size and the bytes per row seen so far, so they are not
// reallocated as they grow.
class ColumnBuilder
{
public:
    ColumnBuilder(TableData &data, int threads, std::uint64_t sourceSize)
        : m_data(data), m_pool(threads), m_pieces(m_pool.pieceCount()), m_sourceSize(sourceSize)
    {
    }

    void setVectorCount(std::size_t n)
    {
        m_width = n + 1;
        m_data.vectorCount = static_cast<int>(n);
        m_data.y.reserve(n);
        for (std::size_t f = 0; f < n; ++f)
            m_data.y.push_back(std::make_shared<std::vector<double>>());
        m_columns.assign(m_width, nullptr);
    }

    // Parses [first, last), whole lines (the last one may lack its LF only
    // when `atEnd`); `consumedAfter` is the source offset just past `last`.
    // Returns false when a field did not convert (the read stops there).
    bool addBlock(const char *first, const char *last, std::uint64_t consumedAfter, bool atEnd)
    {
        if (first == last)
            return true;
        const std::size_t pieces = m_pieces.size();
        m_bounds.assign(pieces + 1, last);
        m_bounds[0] = first;
        const std::size_t length = static_cast<std::size_t>(last - first);
        for (std::size_t k = 1; k < pieces; ++k) {
            const char *target = first + length / pieces * k;
            if (target <= m_bounds[k - 1]) {
                m_bounds[k] = m_bounds[k - 1];
                continue;
            }
            // A piece ends just after a LF, so a CR LF pair never splits.
            const char *lf = findByte(target - 1, last, '\n');
            m_bounds[k] = lf ? lf + 1 : last;
        }
        for (auto &piece : m_pieces)
            piece.reset();
        m_firstFailedPiece.store(kNone, std::memory_order_relaxed);
        const std::size_t width = m_width;
        const std::function<void(std::size_t)> job = [&](std::size_t index) {
            parsePiece(m_bounds[index], m_bounds[index + 1], width, index, m_firstFailedPiece,
                       m_pieces[index]);
            if (m_pieces[index].failed) {
                std::size_t current = m_firstFailedPiece.load(std::memory_order_relaxed);
                while (index < current
                       && !m_firstFailedPiece.compare_exchange_weak(current, index,
                                                                    std::memory_order_relaxed)) {
                }
            }
        };
        m_pool.run(job);

        // Pieces after a failed one are discarded: their rows follow the error.
        std::size_t usedPieces = 0;
        std::size_t incomingRows = 0;
        bool failed = false;
        while (usedPieces < pieces && !failed) {
            const PieceResult &piece = m_pieces[usedPieces++];
            incomingRows += piece.used / m_width + (partialValues(piece) ? 1 : 0);
            failed = piece.failed;
        }
        m_rowBytes += static_cast<std::uint64_t>(length);
        if (m_width > 1 && incomingRows > 0)
            reserveRows(m_data.x->size() + incomingRows, consumedAfter, atEnd || failed);
        for (std::size_t index = 0; index < usedPieces; ++index) {
            const PieceResult &piece = m_pieces[index];
            m_data.rowsAccepted += piece.rowsAccepted;
            m_data.rowsSkipped += piece.rowsSkipped;
            appendValues(piece);
            if (piece.failed)
                setConversionError(piece);
        }
        return !failed;
    }

private:
    // A failure at vector f >= 1 leaves x and vectors 0..f-1 one point
    // longer: that many values of the failing row are kept.
    static std::size_t partialValues(const PieceResult &piece)
    {
        return piece.failed && piece.failedColumn >= 2 ? piece.failedColumn : 0;
    }

    void appendValues(const PieceResult &piece)
    {
        if (m_width == 1)
            return;
        const std::size_t rows = piece.used / m_width;
        const std::size_t partial = partialValues(piece);
        if (rows == 0 && partial == 0)
            return;
        std::vector<double> &x = *m_data.x;
        const std::size_t start = x.size();

        m_columns[0] = &x;
        for (std::size_t f = 0; f + 1 < m_width; ++f)
            m_columns[f + 1] = m_data.y[f].get();
        for (std::vector<double> *column : m_columns)
            column->resize(start + rows);
        const double *values = piece.values.data();
        for (std::size_t tile = 0; tile < rows; tile += kTransposeRows) {
            const std::size_t tileEnd = std::min(rows, tile + kTransposeRows);
            for (std::size_t c = 0; c < m_width; ++c) {
                double *out = m_columns[c]->data() + start;
                const double *in = values + c;
                for (std::size_t r = tile; r < tileEnd; ++r)
                    out[r] = in[r * m_width];
            }
        }
        for (std::size_t c = 0; c < partial; ++c)
            m_columns[c]->push_back(values[piece.used + c]);
    }

    // Makes room for `rows` rows in every column. Before the end of the source
    // the columns get room for the rows still expected (remaining bytes at the
    // bytes per row seen so far, plus a margin), so a reallocation is rare;
    // a source larger than announced grows by half.
    void reserveRows(std::size_t rows, std::uint64_t consumedAfter, bool atEnd)
    {
        if (rows <= m_capacity)
            return;
        std::size_t target = rows;
        if (!atEnd) {
            if (consumedAfter < m_sourceSize && m_rowBytes > 0) {
                const double rowsPerByte = static_cast<double>(rows) / static_cast<double>(m_rowBytes);
                const double expected = static_cast<double>(m_sourceSize - consumedAfter) * rowsPerByte;
                target = rows + static_cast<std::size_t>(expected * 1.04) + 16;
            } else {
                target = std::max(rows, m_capacity + m_capacity / 2);
            }
        }
        m_data.x->reserve(target);
        for (auto &column : m_data.y)
            column->reserve(target);
        m_capacity = target;
    }

    void setConversionError(const PieceResult &piece)
    {
        const std::string field = isValidUtf8(piece.failedRow) ? std::string(piece.failedField)
                                                               : latin1ToUtf8(piece.failedField);
        m_data.conversionError = "'" + field + "' is not a valid floating point value";
    }

    TableData &m_data;
    PiecePool m_pool;
    std::vector<PieceResult> m_pieces;
    std::vector<const char *> m_bounds;
    std::vector<std::vector<double> *> m_columns;
    std::atomic<std::size_t> m_firstFailedPiece{kNone};
    std::size_t m_width = 1;
    std::size_t m_capacity = 0;
    std::uint64_t m_sourceSize = 0;
    std::uint64_t m_rowBytes = 0;
};

std::size_t effectiveBlockSize(std::size_t requested, std::uint64_t sourceSize)
{
    std::size_t block = std::max<std::size_t>(requested, 1);
    if (sourceSize > 0) {
        const std::uint64_t share = std::max<std::uint64_t>(kMinAutoBlockSize, sourceSize / kBlocksPerSource);
        block = static_cast<std::size_t>(std::min<std::uint64_t>(block, share));
    }
    return block;
}

} // namespace

TableData readTableStream(const TableReadFunction &read, std::uint64_t sizeHint,
                          const ReadOptions &options)
{
    TableData data;
    data.x = std::make_shared<std::vector<double>>();
    ColumnBuilder builder(data, std::clamp(options.threads, 1, kMaxThreads), sizeHint);
    const std::size_t block = effectiveBlockSize(options.blockSize, sizeHint);

    // Unread bytes are buffer[begin, end); buffer[begin, scanned) is known to
    // hold no LF (or, before line 2 is known, no LF that matters yet), so each
    // byte is searched once even when a line spans many blocks.
    std::vector<char> buffer(block);
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t scanned = 0;
    std::uint64_t consumed = 0; // source offset of buffer[begin]
    bool line1Read = false;
    bool atEnd = false;

    for (;;) {
        if (begin > 0) {
            std::memmove(buffer.data(), buffer.data() + begin, end - begin);
            end -= begin;
            scanned -= begin;
            begin = 0;
        }
        if (buffer.size() - end < block)
            buffer.resize(std::max(buffer.size() * 2, end + block));

        const std::int64_t got = read(buffer.data() + end, block);
        const bool readFailed = got < 0;
        if (got == 0)
            atEnd = true;
        if (got > 0) {
            end += static_cast<std::size_t>(got);
            data.bytesRead += static_cast<std::uint64_t>(got);
        }
        const char *base = buffer.data();

        if (!data.headerRead) {
            if (!line1Read) {
                const char *lf = findByte(base + scanned, base + end, '\n');
                if (lf || atEnd) {
                    const char *lineEnd = lf ? lf : base + end;
                    data.line1.assign(base + begin, lineContentEnd(base + begin, lineEnd, lf != nullptr));
                    const std::size_t next = lf ? static_cast<std::size_t>(lf + 1 - base) : end;
                    consumed += next - begin;
                    begin = scanned = next;
                    line1Read = true;
                } else {
                    scanned = end;
                }
            }
            if (line1Read) {
                const char *lf = findByte(base + scanned, base + end, '\n');
                if (lf || atEnd) {
                    const char *lineEnd = lf ? lf : base + end;
                    data.line2.assign(base + begin, lineContentEnd(base + begin, lineEnd, lf != nullptr));
                    data.headerRead = true;
                    builder.setVectorCount(vectorCountOf(data.line2));
                    // Line 2 is also the first data row: search from its start.
                    scanned = begin;
                } else {
                    scanned = end;
                }
            }
        }

        if (data.headerRead) {
            std::size_t cut = begin;
            if (atEnd) {
                cut = end;
            } else if (const char *lf = findLastByte(base + scanned, base + end, '\n')) {
                cut = static_cast<std::size_t>(lf + 1 - base);
            }
            const std::uint64_t consumedAfter = consumed + (cut - begin);
            const bool converted = builder.addBlock(base + begin, base + cut, consumedAfter, atEnd);
            consumed = consumedAfter;
            begin = cut;
            scanned = end;
            if (!converted)
                break;
        }

        if (readFailed) {
            data.status = TableData::Status::ReadFailed;
            break;
        }
        if (atEnd)
            break;
        if (options.progress && !options.progress(data.bytesRead, std::max(sizeHint, data.bytesRead))) {
            data.status = TableData::Status::Cancelled;
            break;
        }
    }
    return data;
}

TableData readTableBuffer(std::string_view bytes, const ReadOptions &options)
{
    std::size_t offset = 0;
    const TableReadFunction read = [&](char *buffer, std::size_t capacity) -> std::int64_t {
        const std::size_t count = std::min(capacity, bytes.size() - offset);
        if (count > 0)
            std::memcpy(buffer, bytes.data() + offset, count);
        offset += count;
        return static_cast<std::int64_t>(count);
    };
    return readTableStream(read, bytes.size(), options);
}

TableData readTableFile(const std::string &path, const ReadOptions &options)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    TableData failed;
    failed.x = std::make_shared<std::vector<double>>();
    failed.status = TableData::Status::OpenFailed;
    if (fd < 0)
        return failed;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return failed;
    }
    const std::uint64_t size = S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    const TableReadFunction read = [fd](char *buffer, std::size_t capacity) -> std::int64_t {
        const std::size_t count = std::min<std::size_t>(capacity, std::numeric_limits<ssize_t>::max());
        for (;;) {
            const ssize_t got = ::read(fd, buffer, count);
            if (got >= 0)
                return got;
            if (errno != EINTR)
                return -1;
        }
    };
    TableData data;
    try {
        data = readTableStream(read, size, options);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return data;
}
