#include "TablePipeline.h"

#include "TableRowGrammar.h"
#include "TableStorage.h"
#include "TextDecode.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include <sys/mman.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

using TableRowGrammar::findByte;
using TableRowGrammar::findLastByte;
using TableRowGrammar::kNone;
using TableRowGrammar::lineContentEnd;
using TableRowGrammar::parsePiece;
using TableRowGrammar::PieceResult;
using TableRowGrammar::vectorCountOf;

// Blocks for a small source shrink to its size, but not below this, in case
// the source grows while it is read.
constexpr std::uint64_t kSmallestBlock = 64 << 10;

// A growable byte buffer that leaves new bytes uninitialised (they are
// always read into before use); growing keeps the first `keep` bytes. Its
// memory is mapped from the system directly, not taken from malloc: freeing
// a large malloc block raises malloc's threshold for mapping blocks of their
// own, after which the parsed pieces and columns of a load would come from
// the heap and its freed room stay resident after the load.
class ByteBuffer
{
public:
    ByteBuffer() = default;
    ~ByteBuffer() { release(); }
    ByteBuffer(ByteBuffer &&other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0))
    {
    }
    ByteBuffer &operator=(ByteBuffer &&other) noexcept
    {
        if (this != &other) {
            release();
            m_data = std::exchange(other.m_data, nullptr);
            m_size = std::exchange(other.m_size, 0);
        }
        return *this;
    }

    char *data() { return m_data; }
    const char *data() const { return m_data; }

    void reserve(std::size_t size, std::size_t keep)
    {
        if (size <= m_size)
            return;
        size = std::max(size, m_size * 2);
        void *grown = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (grown == MAP_FAILED)
            throw std::bad_alloc();
        if (keep > 0)
            std::memcpy(grown, m_data, keep);
        release();
        m_data = static_cast<char *>(grown);
        m_size = size;
    }

private:
    void release()
    {
        if (m_data)
            ::munmap(m_data, m_size);
        m_data = nullptr;
        m_size = 0;
    }

    char *m_data = nullptr;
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
    // Pieces not parsed yet. Set relaxed before the block is published (the
    // release of m_published orders it); each parsing thread counts down
    // with release after writing its piece's result, so the calling thread's
    // acquire load of 0 sees every result of the block (the read-modify-write
    // chain is one release sequence, whichever thread counts last). The slot
    // is filled again only after that load, so no thread still reads it.
    std::atomic<std::size_t> remaining{0};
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
        m_columns.releaseSpareRoom();
        if (m_data.status == TableData::Status::Ok && !m_data.conversionError) {
            m_data.bytesRead = m_bytesRead;
            if (m_readFailed)
                m_data.status = TableData::Status::ReadFailed;
        }
    }

private:
    static constexpr int kMaxThreads = 256;
    static constexpr std::size_t kPiecesPerThread = 4;
    static constexpr int kSpinIterations = 1000;
    static constexpr std::size_t kMostSlots = 16;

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
    // workers wait measurably on two cores), but for a source much larger
    // than the ring only, so that the ring stays small next to the columns.
    // A block holds 4 pieces per thread, so on many cores a few blocks keep
    // every thread busy; the ring is capped so that its memory does not grow
    // with the core count.
    static std::size_t slotCountFor(int threads, std::size_t block, std::uint64_t sourceSize)
    {
        const auto fewest = std::min<std::size_t>(static_cast<std::size_t>(threads) + 1, kMostSlots / 2);
        const auto most = std::min<std::size_t>(static_cast<std::size_t>(threads) * 4, kMostSlots);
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
        m_columns.attach(m_data);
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
        m_columns.addRowBytes(slot.length);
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
        m_columns.reserveRows(m_columns.rows() + rows + (partial > 0 ? 1 : 0), slot.consumedAfter, m_sourceSize,
                              failed || last);
        m_columns.append(slot.pieces.data(), usedPieces, partial);
        return !failed;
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
    TableColumns m_columns;
    std::size_t m_width = 1;
    std::uint64_t m_bytesRead = 0;
    std::uint64_t m_headerBytes = 0;
    bool m_readDone = false;   // no more reads: the source ended or failed
    bool m_allFilled = false;  // and every byte read went into a block
    bool m_readFailed = false;

    std::vector<std::thread> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_workAvailable;
    std::condition_variable m_blockDone;
    // Pieces whose block is ready. Stored with release after the slot's
    // bytes, bounds, cleared results and counter are written; a thread that
    // loads it with acquire before claiming a piece below it sees all of them.
    std::atomic<std::uint64_t> m_published{0};
    // The next piece to claim. Only the compare-exchange hands out a piece,
    // exactly once; the data it covers is ordered by m_published, so relaxed
    // loads would do, and acq_rel on the exchange costs nothing here.
    std::atomic<std::uint64_t> m_nextPiece{0};
    // The lowest piece known to have failed: a hint that lets later pieces
    // skip parsing (their rows are discarded anyway). Relaxed suffices: it
    // only decreases to a piece that did fail, and which pieces count is
    // decided in appendBlock from the results themselves.
    std::atomic<std::size_t> m_firstFailedPiece{kNone};
    // Set under m_mutex (so a sleeping worker cannot miss it) with release;
    // read with acquire. It publishes no data: the workers only return.
    std::atomic<bool> m_stop{false};
    // Set with release after m_workerError is stored under m_mutex; the
    // calling thread loads it with acquire and reads the error under the
    // mutex too, so either ordering alone would suffice.
    std::atomic<bool> m_workerFailed{false};
    std::exception_ptr m_workerError;
};

} // namespace

void readTablePipelined(TableData &data, const TableReadFunction &read, std::uint64_t sourceSize,
                        const ReadOptions &options)
{
    {
        TablePipeline pipeline(data, read, sourceSize, options);
        pipeline.run();
    }
#if defined(__GLIBC__)
    // The parsed pieces were allocated by the worker threads, in their own
    // malloc arenas, which keep the freed memory of a thread that has ended
    // (about 6 % of the data); the ring may leave free room in the main heap
    // too. Both go back to the system now, not when some later allocation
    // happens to trim them.
    ::malloc_trim(0);
#endif
}
