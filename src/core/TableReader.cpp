#include "TableReader.h"

#include "NumberParse.h"
#include "TextDecode.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <iterator>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
// Blocks for a small source shrink to its size, but not below this, in case
// the source grows while it is read.
constexpr std::uint64_t kSmallestBlock = 64 << 10;

inline const char *findByte(const char *first, const char *last, char c)
{
    return static_cast<const char *>(
        std::memchr(first, static_cast<unsigned char>(c), static_cast<std::size_t>(last - first)));
}

// The last `c` in [first, last), searched from the end: the last LF of a
// block is near its end.
inline const char *findLastByte(const char *first, const char *last, char c)
{
    while (last != first) {
        if (*--last == c)
            return last;
    }
    return nullptr;
}

// Asks the kernel to back the reserved part of a large column with huge
// pages where it is allowed to (transparent huge pages in "madvise" mode):
// filling a 100 MB column then costs 50 page faults instead of 25,000, which
// otherwise took about a tenth of the CPU time of a load. Only whole 2 MB pages inside the
// column's own storage are marked, so nothing outside it is touched, and a
// kernel without the feature ignores the hint.
void adviseHugePages(std::vector<double> &column)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    const auto first = reinterpret_cast<std::uintptr_t>(column.data());
    const std::uintptr_t last = first + column.capacity() * sizeof(double);
    const std::uintptr_t alignedFirst = (first + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t alignedLast = last & ~(kHugePage - 1);
    if (alignedLast > alignedFirst)
        ::madvise(reinterpret_cast<void *>(alignedFirst), alignedLast - alignedFirst, MADV_HUGEPAGE);
#else
    (void)column;
#endif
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

// Walks one column of a row-major table: every `stride`-th value.
class StridedIterator
{
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = double;
    using difference_type = std::ptrdiff_t;
    using pointer = const double *;
    using reference = const double &;

    StridedIterator() = default;
    StridedIterator(const double *at, difference_type stride) : m_at(at), m_stride(stride) {}

    reference operator*() const { return *m_at; }
    reference operator[](difference_type n) const { return m_at[n * m_stride]; }
    StridedIterator &operator++()
    {
        m_at += m_stride;
        return *this;
    }
    StridedIterator operator++(int)
    {
        StridedIterator before = *this;
        m_at += m_stride;
        return before;
    }
    StridedIterator &operator--()
    {
        m_at -= m_stride;
        return *this;
    }
    StridedIterator operator--(int)
    {
        StridedIterator before = *this;
        m_at -= m_stride;
        return before;
    }
    StridedIterator &operator+=(difference_type n)
    {
        m_at += n * m_stride;
        return *this;
    }
    StridedIterator &operator-=(difference_type n)
    {
        m_at -= n * m_stride;
        return *this;
    }
    friend StridedIterator operator+(StridedIterator it, difference_type n) { return it += n; }
    [[maybe_unused]] friend StridedIterator operator+(difference_type n, StridedIterator it) { return it += n; }
    [[maybe_unused]] friend StridedIterator operator-(StridedIterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const StridedIterator &a, const StridedIterator &b)
    {
        return (a.m_at - b.m_at) / a.m_stride;
    }
    friend bool operator==(const StridedIterator &a, const StridedIterator &b) { return a.m_at == b.m_at; }
    [[maybe_unused]] friend auto operator<=>(const StridedIterator &a, const StridedIterator &b)
    {
        return a.m_at <=> b.m_at;
    }

private:
    const double *m_at = nullptr;
    difference_type m_stride = 1;
};

// The common row in one pass, without searching for its end first: numbers
// separated by single commas (blanks around them allowed), or by runs of
// blanks with no comma anywhere, ending in LF or CR LF, with exactly `width`
// fields. Writes the values to `row` and returns the start of the next line;
// returns nullptr, having decided nothing, for any other row (a leading
// blank, an empty or bad field, a tab, a CR inside the line, a mix of
// separators, another field count, the last line without LF), which then
// goes the general way.
inline const char *parseCommonRow(const char *first, const char *last, std::size_t width, double *row)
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

// Parses whole lines of [first, last), piece `index` of its block, into
// `out`. `width` is n + 1. Returns early when a row fails, or when
// `firstFailedPiece` says a piece before this one failed (this piece's rows
// would be discarded anyway).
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

// A growable byte buffer that leaves new bytes uninitialised (they are
// always read into before use); growing keeps the first `keep` bytes.
class ByteBuffer
{
public:
    char *data() { return m_data.get(); }
    const char *data() const { return m_data.get(); }

    void reserve(std::size_t size, std::size_t keep)
    {
        if (size <= m_size)
            return;
        size = std::max(size, m_size * 2);
        auto grown = std::make_unique_for_overwrite<char[]>(size);
        if (keep > 0)
            std::memcpy(grown.get(), m_data.get(), keep);
        m_data = std::move(grown);
        m_size = size;
    }

private:
    std::unique_ptr<char[]> m_data;
    std::size_t m_size = 0;
};

// One block of the source in flight: its bytes (the incomplete line carried
// over from the block before, then what was read), the whole lines among
// them cut into pieces, and each piece's parsed values.
struct BlockSlot
{
    ByteBuffer text;
    std::size_t filled = 0;          // bytes in text
    std::size_t length = 0;          // whole lines: text[0, length)
    std::uint64_t readEnd = 0;       // source bytes read once this block was complete
    std::uint64_t consumedAfter = 0; // source offset just past its whole lines
    bool unterminated = false;       // the last line of the source, without LF
    std::vector<PieceResult> pieces;
    std::vector<const char *> bounds;
    std::atomic<std::size_t> remaining{0}; // pieces not parsed yet
};

// Reads a table as a pipeline. The calling thread reads blocks into a small
// ring of slots, cuts each block's whole lines into pieces and publishes
// them; the worker threads, and the calling thread whenever it has nothing
// else to do, take published pieces in order and parse each into its own
// row-major buffer. The calling thread appends the blocks to the columns in
// file order as they complete, so no thread ever waits for another to finish
// a round, and a thread held up by the system costs only its own share.
// Columns are reserved from the source size and the bytes per row seen so
// far, so they are rarely reallocated as they grow.
class TablePipeline
{
public:
    TablePipeline(TableData &data, const TableReadFunction &read, std::uint64_t sourceSize,
                  const ReadOptions &options)
        : m_data(data),
          m_read(read),
          m_options(options),
          m_sourceSize(sourceSize),
          m_threads(std::clamp(options.threads, 1, kMaxThreads)),
          m_block(blockSizeFor(options.blockSize, sourceSize)),
          m_piecesPerBlock(m_threads == 1 ? 1 : std::size_t(m_threads) * kPiecesPerThread),
          m_slots(slotCountFor(m_threads, m_block, sourceSize))
    {
        for (BlockSlot &slot : m_slots)
            slot.pieces.resize(m_piecesPerBlock);
    }

    ~TablePipeline() { stopWorkers(); }

    TablePipeline(const TablePipeline &) = delete;
    TablePipeline &operator=(const TablePipeline &) = delete;

    void run()
    {
        if (!readHeader())
            return;
        startWorkers();
        std::uint64_t published = 0; // blocks
        std::uint64_t appended = 0;  // blocks
        for (;;) {
            rethrowWorkerError();
            if (appended < published && slotOf(appended).remaining.load(std::memory_order_acquire) == 0) {
                // Progress is reported after each block, but before the last
                // line without LF: a cancel keeps only lines ended by a LF.
                BlockSlot &slot = slotOf(appended);
                if (slot.unterminated && !reportProgress(slot.readEnd)) {
                    m_data.status = TableData::Status::Cancelled;
                    break;
                }
                const bool last = m_allFilled && appended + 1 == published;
                if (!appendBlock(slot, last))
                    break;
                ++appended;
                if (!slot.unterminated && !reportProgress(slot.readEnd)) {
                    m_data.status = TableData::Status::Cancelled;
                    break;
                }
                continue;
            }
            if (m_allFilled && appended == published)
                break;
            if (!m_allFilled && published - appended < m_slots.size()) {
                if (fillBlock(published))
                    ++published;
                continue;
            }
            if (std::optional<std::uint64_t> piece = tryClaimPiece()) {
                runPiece(*piece);
                continue;
            }
            waitForBlock(slotOf(appended));
        }
        stopWorkers();
        rethrowWorkerError();
        if (m_data.status == TableData::Status::Ok && !m_data.conversionError) {
            m_data.bytesRead = m_bytesRead;
            if (m_readFailed)
                m_data.status = TableData::Status::ReadFailed;
        }
    }

private:
    static constexpr int kMaxThreads = 64;
    static constexpr std::size_t kPiecesPerThread = 4;
    static constexpr int kSpinIterations = 1000;

    // A small source needs no bigger block than itself (and room to see its
    // end), though not below kSmallestBlock, in case it grows while read.
    static std::size_t blockSizeFor(std::size_t requested, std::uint64_t sourceSize)
    {
        std::size_t block = std::max<std::size_t>(requested, 1);
        if (sourceSize > 0)
            block = static_cast<std::size_t>(
                std::min<std::uint64_t>(block, std::max<std::uint64_t>(sourceSize + 1, kSmallestBlock)));
        return block;
    }

    // Blocks in flight: enough that a worker finds published pieces while the
    // calling thread reads, appends or parses a piece itself (fewer made
    // workers wait measurably), but for a source much larger than the ring
    // only, so that the ring stays small next to the columns.
    static std::size_t slotCountFor(int threads, std::size_t block, std::uint64_t sourceSize)
    {
        const auto fewest = static_cast<std::size_t>(threads) + 1;
        const auto most = static_cast<std::size_t>(threads) * 4;
        if (sourceSize == 0)
            return most;
        const std::uint64_t fitting = sourceSize / (16 * static_cast<std::uint64_t>(block));
        return std::max<std::size_t>(fewest, static_cast<std::size_t>(std::min<std::uint64_t>(most, fitting)));
    }

    BlockSlot &slotOf(std::uint64_t block) { return m_slots[block % m_slots.size()]; }

    // Returns -1 on a failed read; counts what was read.
    std::int64_t readSome(char *into)
    {
        const std::int64_t got = m_read(into, m_block);
        if (got > 0)
            m_bytesRead += static_cast<std::uint64_t>(got);
        return got;
    }

    // Reports `done` bytes read; they are also what a cancel keeps.
    bool reportProgress(std::uint64_t done)
    {
        m_data.bytesRead = done;
        return !m_options.progress || m_options.progress(done, std::max(m_sourceSize, done));
    }

    // Reads until lines 1 and 2 are known (a read at the end of the source
    // gives an empty line). What follows line 1 stays in m_carry: line 2 is
    // also the first data row. Returns false when the read stops here.
    bool readHeader()
    {
        std::size_t begin = 0;
        std::size_t scanned = 0;
        bool line1Read = false;
        for (;;) {
            m_carry.reserve(m_carryLength + m_block, m_carryLength);
            const std::int64_t got = readSome(m_carry.data() + m_carryLength);
            if (got < 0) {
                m_data.status = TableData::Status::ReadFailed;
                m_data.bytesRead = m_bytesRead;
                return false;
            }
            if (got == 0)
                m_readDone = true;
            m_carryLength += static_cast<std::size_t>(got);
            const char *base = m_carry.data();
            const char *end = base + m_carryLength;
            if (!line1Read) {
                const char *lf = findByte(base + scanned, end, '\n');
                if (lf || m_readDone) {
                    const char *lineEnd = lf ? lf : end;
                    m_data.line1.assign(base, lineContentEnd(base, lineEnd, lf != nullptr));
                    begin = scanned = lf ? static_cast<std::size_t>(lf + 1 - base) : m_carryLength;
                    line1Read = true;
                } else {
                    scanned = m_carryLength;
                }
            }
            if (line1Read) {
                const char *lf = findByte(base + scanned, end, '\n');
                if (lf || m_readDone) {
                    const char *lineEnd = lf ? lf : end;
                    m_data.line2.assign(base + begin, lineContentEnd(base + begin, lineEnd, lf != nullptr));
                    m_data.headerRead = true;
                    setVectorCount(vectorCountOf(m_data.line2));
                    std::memmove(m_carry.data(), base + begin, m_carryLength - begin);
                    m_carryLength -= begin;
                    m_headerBytes = begin;
                    return true;
                }
                scanned = m_carryLength;
            }
            if (!reportProgress(m_bytesRead)) {
                m_data.status = TableData::Status::Cancelled;
                return false;
            }
        }
    }

    void setVectorCount(std::size_t n)
    {
        m_width = n + 1;
        m_data.vectorCount = static_cast<int>(n);
        m_data.y.reserve(n);
        for (std::size_t f = 0; f < n; ++f)
            m_data.y.push_back(std::make_shared<std::vector<double>>());
        m_columns.assign(1, m_data.x.get());
        for (const auto &column : m_data.y)
            m_columns.push_back(column.get());
    }

    // Fills the slot of `block`: the bytes carried over, then reads until a
    // line is complete or the source ends or fails; then cuts the whole lines
    // into pieces and publishes them. Returns false when no line came.
    bool fillBlock(std::uint64_t block)
    {
        BlockSlot &slot = slotOf(block);
        // The carried bytes: after the header for the first block, else the
        // incomplete line at the end of the block before (which holds no LF).
        std::size_t scanned = 0;
        if (block == 0) {
            slot.text.reserve(m_carryLength + m_block, 0);
            std::memcpy(slot.text.data(), m_carry.data(), m_carryLength);
            slot.filled = m_carryLength;
            m_carry = ByteBuffer(); // a long header line may have made it large
        } else {
            const BlockSlot &previous = slotOf(block - 1);
            const std::size_t carry = previous.filled - previous.length;
            slot.text.reserve(carry + m_block, 0);
            std::memcpy(slot.text.data(), previous.text.data() + previous.length, carry);
            slot.filled = scanned = carry;
        }
        slot.length = 0;
        slot.unterminated = false;
        for (;;) {
            if (const char *lf = findLastByte(slot.text.data() + scanned, slot.text.data() + slot.filled, '\n')) {
                slot.length = static_cast<std::size_t>(lf + 1 - slot.text.data());
                break;
            }
            if (m_readDone) {
                // The last line of the source needs no LF; it makes a block
                // of its own (a failed read leaves no such line).
                if (!m_readFailed) {
                    slot.length = slot.filled;
                    slot.unterminated = true;
                }
                m_allFilled = true;
                break;
            }
            scanned = slot.filled;
            slot.text.reserve(slot.filled + m_block, slot.filled);
            const std::int64_t got = readSome(slot.text.data() + slot.filled);
            if (got < 0)
                m_readFailed = m_readDone = true;
            else if (got == 0)
                m_readDone = true;
            else
                slot.filled += static_cast<std::size_t>(got);
        }
        slot.readEnd = m_bytesRead;
        if (slot.length == 0)
            return false;
        // Source offset of text[0]: after line 1, or where the carried line began.
        const std::uint64_t start = block == 0 ? m_headerBytes : slotOf(block - 1).consumedAfter;
        slot.consumedAfter = start + slot.length;
        splitIntoPieces(slot);
        slot.remaining.store(m_piecesPerBlock, std::memory_order_relaxed);
        {
            std::lock_guard lock(m_mutex);
            m_published.store((block + 1) * m_piecesPerBlock, std::memory_order_release);
        }
        m_workAvailable.notify_all();
        return true;
    }

    void splitIntoPieces(BlockSlot &slot)
    {
        const char *first = slot.text.data();
        const char *last = first + slot.length;
        const std::size_t pieces = m_piecesPerBlock;
        slot.bounds.assign(pieces + 1, last);
        slot.bounds[0] = first;
        for (std::size_t k = 1; k < pieces; ++k) {
            const char *target = first + slot.length / pieces * k;
            if (target <= slot.bounds[k - 1]) {
                slot.bounds[k] = slot.bounds[k - 1];
                continue;
            }
            // A piece ends just after a LF, so a CR LF pair never splits.
            const char *lf = findByte(target - 1, last, '\n');
            slot.bounds[k] = lf ? lf + 1 : last;
        }
        for (PieceResult &piece : slot.pieces)
            piece.reset();
    }

    std::optional<std::uint64_t> tryClaimPiece()
    {
        std::uint64_t piece = m_nextPiece.load(std::memory_order_relaxed);
        while (piece < m_published.load(std::memory_order_acquire)) {
            if (m_nextPiece.compare_exchange_weak(piece, piece + 1, std::memory_order_acq_rel))
                return piece;
        }
        return std::nullopt;
    }

    // Parses piece `piece` (numbered over the whole source) unless a piece
    // before it failed: its rows would be discarded anyway.
    void runPiece(std::uint64_t piece)
    {
        BlockSlot &slot = slotOf(piece / m_piecesPerBlock);
        const std::size_t index = piece % m_piecesPerBlock;
        if (piece < m_firstFailedPiece.load(std::memory_order_relaxed)) {
            PieceResult &result = slot.pieces[index];
            parsePiece(slot.bounds[index], slot.bounds[index + 1], m_width, piece, m_firstFailedPiece, result);
            if (result.failed) {
                std::size_t current = m_firstFailedPiece.load(std::memory_order_relaxed);
                while (piece < current
                       && !m_firstFailedPiece.compare_exchange_weak(current, piece, std::memory_order_relaxed)) {
                }
            }
        }
        if (slot.remaining.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::lock_guard lock(m_mutex);
            m_blockDone.notify_one();
        }
    }

    template <typename Predicate>
    static bool spinUntil(const Predicate &done)
    {
        for (int i = 0; i < kSpinIterations; ++i) {
            if (done())
                return true;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        return done();
    }

    void waitForBlock(const BlockSlot &slot)
    {
        const auto done = [&] {
            return slot.remaining.load(std::memory_order_acquire) == 0
                || m_workerFailed.load(std::memory_order_acquire);
        };
        if (spinUntil(done))
            return;
        std::unique_lock lock(m_mutex);
        m_blockDone.wait(lock, done);
    }

    void startWorkers()
    {
        for (int i = 1; i < m_threads; ++i) {
            try {
                m_workers.emplace_back([this] { work(); });
            } catch (const std::system_error &) {
                break; // fewer threads: the calling thread parses the rest
            }
        }
    }

    // A worker takes published pieces until the read stops. Waiting threads
    // spin for a few microseconds before they sleep, as a new block is
    // usually published a moment later.
    void work()
    {
        const auto available = [this] {
            return m_stop.load(std::memory_order_acquire)
                || m_nextPiece.load(std::memory_order_relaxed) < m_published.load(std::memory_order_acquire);
        };
        for (;;) {
            if (!spinUntil(available)) {
                std::unique_lock lock(m_mutex);
                m_workAvailable.wait(lock, available);
            }
            if (m_stop.load(std::memory_order_acquire))
                return;
            if (std::optional<std::uint64_t> piece = tryClaimPiece()) {
                try {
                    runPiece(*piece);
                } catch (...) {
                    std::lock_guard lock(m_mutex);
                    if (!m_workerError)
                        m_workerError = std::current_exception();
                    m_workerFailed.store(true, std::memory_order_release);
                    m_blockDone.notify_one();
                    return;
                }
            }
        }
    }

    // Lets the workers finish the piece in hand and ends them; the slots
    // they read stay valid until then.
    void stopWorkers()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop.store(true, std::memory_order_release);
        }
        m_workAvailable.notify_all();
        for (std::thread &worker : m_workers)
            worker.join();
        m_workers.clear();
    }

    void rethrowWorkerError()
    {
        if (!m_workerFailed.load(std::memory_order_acquire))
            return;
        stopWorkers();
        std::exception_ptr error;
        {
            std::lock_guard lock(m_mutex);
            error = m_workerError;
        }
        std::rethrow_exception(error);
    }

    // Appends a parsed block to the columns, in file order. Pieces after a
    // failed one are discarded: their rows follow the error. Returns false
    // when the block holds the field that failed.
    bool appendBlock(BlockSlot &slot, bool last)
    {
        std::size_t usedPieces = 0;
        std::size_t rows = 0;
        bool failed = false;
        while (usedPieces < slot.pieces.size() && !failed) {
            const PieceResult &piece = slot.pieces[usedPieces++];
            m_data.rowsAccepted += piece.rowsAccepted;
            m_data.rowsSkipped += piece.rowsSkipped;
            rows += piece.used / m_width;
            failed = piece.failed;
        }
        m_rowBytes += slot.length;
        // A failure at vector f >= 1 leaves x and vectors 0..f-1 one point
        // longer: that many values of the failing row are kept.
        const PieceResult &lastPiece = slot.pieces[usedPieces - 1];
        const std::size_t partial = failed && lastPiece.failedColumn >= 2 ? lastPiece.failedColumn : 0;
        if (failed) {
            setConversionError(lastPiece);
            m_data.bytesRead = slot.readEnd;
        }
        if (m_width == 1 || (rows == 0 && partial == 0))
            return !failed;
        reserveRows(m_data.x->size() + rows + (partial > 0 ? 1 : 0), slot.consumedAfter, failed || last);
        // Inserting through a strided iterator writes each value once, where
        // a resize would first fill the new room with zeros.
        for (std::size_t c = 0; c < m_width; ++c) {
            std::vector<double> &column = *m_columns[c];
            for (std::size_t index = 0; index < usedPieces; ++index) {
                const PieceResult &piece = slot.pieces[index];
                const auto pieceRows = static_cast<std::ptrdiff_t>(piece.used / m_width);
                if (pieceRows == 0)
                    continue;
                const StridedIterator values(piece.values.data() + c, static_cast<std::ptrdiff_t>(m_width));
                column.insert(column.end(), values, values + pieceRows);
            }
            if (c < partial)
                column.push_back(lastPiece.values[lastPiece.used + c]);
        }
        return !failed;
    }

    // Makes room for `rows` rows in every column. Before the end of the source
    // the columns get room for the rows still expected (remaining bytes at the
    // bytes per row seen so far, plus a margin), so a reallocation is rare;
    // a source larger than announced grows by half.
    void reserveRows(std::size_t rows, std::uint64_t consumedAfter, bool exact)
    {
        if (rows <= m_capacity)
            return;
        std::size_t target = rows;
        if (!exact) {
            if (consumedAfter < m_sourceSize && m_rowBytes > 0) {
                const double rowsPerByte = static_cast<double>(rows) / static_cast<double>(m_rowBytes);
                const double expected = static_cast<double>(m_sourceSize - consumedAfter) * rowsPerByte;
                target = rows + static_cast<std::size_t>(expected * 1.04) + 16;
            } else {
                target = std::max(rows, m_capacity + m_capacity / 2);
            }
        }
        for (std::vector<double> *column : m_columns) {
            column->reserve(target);
            adviseHugePages(*column);
        }
        m_capacity = target;
    }

    void setConversionError(const PieceResult &piece)
    {
        std::string message = "'";
        if (isValidUtf8(piece.failedRow))
            message += piece.failedField;
        else
            message += latin1ToUtf8(piece.failedField);
        message += "' is not a valid floating point value";
        m_data.conversionError = std::move(message);
        // Every line from line 2 on is counted as accepted or skipped up to the
        // failing one, which is neither.
        m_data.errorLine = 2 + m_data.rowsAccepted + m_data.rowsSkipped;
    }

    TableData &m_data;
    const TableReadFunction &m_read;
    const ReadOptions &m_options;
    const std::uint64_t m_sourceSize;
    const int m_threads;
    const std::size_t m_block;
    const std::size_t m_piecesPerBlock;
    std::vector<BlockSlot> m_slots;
    ByteBuffer m_carry; // bytes after line 1 until the first block takes them
    std::size_t m_carryLength = 0;
    std::vector<std::vector<double> *> m_columns;
    std::size_t m_width = 1;
    std::size_t m_capacity = 0;
    std::uint64_t m_bytesRead = 0;
    std::uint64_t m_headerBytes = 0;
    std::uint64_t m_rowBytes = 0;
    bool m_readDone = false;   // no more reads: the source ended or failed
    bool m_allFilled = false;  // and every byte read went into a block
    bool m_readFailed = false;

    std::vector<std::thread> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_workAvailable;
    std::condition_variable m_blockDone;
    std::atomic<std::uint64_t> m_published{0}; // pieces
    std::atomic<std::uint64_t> m_nextPiece{0};
    std::atomic<std::size_t> m_firstFailedPiece{kNone};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_workerFailed{false};
    std::exception_ptr m_workerError;
};

} // namespace

TableData readTableStream(const TableReadFunction &read, std::uint64_t sizeHint,
                          const ReadOptions &options)
{
    TableData data;
    data.x = std::make_shared<std::vector<double>>();
    TablePipeline pipeline(data, read, sizeHint, options);
    pipeline.run();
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
