#pragma once

#include "TableReader.h"
#include "TableRowGrammar.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The columns of a table being read: one vector of doubles per column (x,
// then the vectors), filled in file order from the row-major values of
// parsed pieces. The columns belong to the TableData they were taken from;
// this only decides how much room they get.
//
// Room is reserved from the source size and the bytes per row seen so far,
// so a column is rarely reallocated as it grows.
class TableColumns
{
public:
    // Takes the x and y columns of `data` (vectorCount already set).
    void attach(TableData &data);

    std::size_t width() const { return m_columns.size(); }
    std::size_t rows() const { return m_columns.empty() ? 0 : m_columns.front()->size(); }

    // Makes room for `rows` rows in every column. Before the end of the
    // source (`exact` false) the columns get room for the rows still expected
    // from the `sourceSize - consumedAfter` bytes left at the bytes per row
    // seen so far, plus a margin; a source larger than announced grows by half.
    void reserveRows(std::size_t rows, std::uint64_t consumedAfter, std::uint64_t sourceSize, bool exact);

    // Counts `bytes` more source bytes of whole rows, for the estimate above.
    void addRowBytes(std::uint64_t bytes) { m_rowBytes += bytes; }

    // Appends the complete rows of pieces[0, count) in order, then the first
    // `partial` values of the incomplete row that follows the last piece's
    // complete rows.
    void append(const TableRowGrammar::PieceResult *pieces, std::size_t count, std::size_t partial);

    // Once the rows are all in: the memory of the room reserved beyond them
    // goes back to the system. The capacity stays, as address space only.
    void releaseSpareRoom();

private:
    std::vector<std::vector<double> *> m_columns;
    std::size_t m_capacity = 0;
    std::uint64_t m_rowBytes = 0;
};

// A file opened for reading with plain reads, closed with the object.
class TableFile
{
public:
    explicit TableFile(const std::string &path);
    ~TableFile();
    TableFile(const TableFile &) = delete;
    TableFile &operator=(const TableFile &) = delete;

    // False for a file that cannot be opened, or a directory.
    bool isOpen() const { return m_fd >= 0; }
    // The size of a regular file, 0 for anything else (a pipe, a device).
    std::uint64_t size() const { return m_size; }
    // Reads up to `capacity` bytes; see TableReadFunction.
    std::int64_t read(char *buffer, std::size_t capacity) const;

private:
    int m_fd = -1;
    std::uint64_t m_size = 0;
};
