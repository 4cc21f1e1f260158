#include "TableStorage.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <limits>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;

// Asks the kernel to back the part of a large column expected to fill with
// huge pages where it is allowed to (transparent huge pages in "madvise"
// mode): filling a 100 MB column then costs 50 page faults instead of 25,000,
// which otherwise took about a tenth of the CPU time of a load. Only whole
// 2 MB pages below the expected end are marked: a huge page reaching into the
// margin beyond it would become resident whole, so the margin stays in small
// pages that are only touched if the rows come. A kernel without the feature
// ignores the hint.
void adviseHugePages(std::vector<double> &column, std::size_t expectedRows)
{
#ifdef MADV_HUGEPAGE
    const auto first = reinterpret_cast<std::uintptr_t>(column.data());
    const std::uintptr_t last = first + std::min(expectedRows, column.capacity()) * sizeof(double);
    const std::uintptr_t alignedFirst = (first + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t alignedLast = last & ~(kHugePage - 1);
    if (alignedLast > alignedFirst)
        ::madvise(reinterpret_cast<void *>(alignedFirst), alignedLast - alignedFirst, MADV_HUGEPAGE);
#else
    (void)column;
    (void)expectedRows;
#endif
}

// Gives the whole pages of a column's room past its last value back to the
// system, without moving a value: the room keeps its addresses (and reads as
// zeros if it is ever used), but holds no memory. Cheaper than
// shrink_to_fit, which would copy the column and so need it twice for a moment.
void releaseSpareRoomOf(std::vector<double> &column)
{
#ifdef MADV_DONTNEED
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto values = reinterpret_cast<std::uintptr_t>(column.data());
    const std::uintptr_t first = (values + column.size() * sizeof(double) + page - 1) & ~(page - 1);
    const std::uintptr_t last = (values + column.capacity() * sizeof(double)) & ~(page - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void *>(first), last - first, MADV_DONTNEED);
#else
    (void)column;
#endif
}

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

} // namespace

void TableColumns::attach(TableData &data)
{
    m_columns.assign(1, data.x.get());
    for (const auto &column : data.y)
        m_columns.push_back(column.get());
    m_capacity = 0;
    m_rowBytes = 0;
}

void TableColumns::reserveRows(std::size_t rows, std::uint64_t consumedAfter, std::uint64_t sourceSize,
                               bool exact)
{
    if (rows <= m_capacity)
        return;
    std::size_t target = rows;
    std::size_t expected = rows;
    if (!exact) {
        if (consumedAfter < sourceSize && m_rowBytes > 0) {
            const double rowsPerByte = static_cast<double>(rows) / static_cast<double>(m_rowBytes);
            const auto more = static_cast<std::size_t>(static_cast<double>(sourceSize - consumedAfter) * rowsPerByte);
            expected = rows + more;
            target = rows + more + more / 25 + 16;
        } else {
            target = std::max(rows, m_capacity + m_capacity / 2);
        }
    }
    for (std::vector<double> *column : m_columns) {
        column->reserve(target);
        adviseHugePages(*column, expected);
    }
    m_capacity = target;
}

void TableColumns::releaseSpareRoom()
{
    for (std::vector<double> *column : m_columns)
        releaseSpareRoomOf(*column);
}

void TableColumns::append(const TableRowGrammar::PieceResult *pieces, std::size_t count, std::size_t partial)
{
    const std::size_t width = m_columns.size();
    const TableRowGrammar::PieceResult &lastPiece = pieces[count - 1];
    // Inserting through a strided iterator writes each value once, where
    // a resize would first fill the new room with zeros.
    for (std::size_t c = 0; c < width; ++c) {
        std::vector<double> &column = *m_columns[c];
        for (std::size_t index = 0; index < count; ++index) {
            const TableRowGrammar::PieceResult &piece = pieces[index];
            const auto pieceRows = static_cast<std::ptrdiff_t>(piece.used / width);
            if (pieceRows == 0)
                continue;
            const StridedIterator values(piece.values.data() + c, static_cast<std::ptrdiff_t>(width));
            column.insert(column.end(), values, values + pieceRows);
        }
        if (c < partial)
            column.push_back(lastPiece.values[lastPiece.used + c]);
    }
}

TableFile::TableFile(const std::string &path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
{
    if (m_fd < 0)
        return;
    struct stat info {};
    if (::fstat(m_fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_size = S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0;
    ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

TableFile::~TableFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::int64_t TableFile::read(char *buffer, std::size_t capacity) const
{
    const std::size_t count = std::min<std::size_t>(capacity, std::numeric_limits<ssize_t>::max());
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer, count);
        if (got >= 0)
            return got;
        if (errno != EINTR)
            return -1;
    }
}
