/*
 * Provides the public read entry points: file and in-memory sources are each wrapped as a read
 * callback and passed to readTableStream, which creates the x column and hands the work to the
 * pipelined reader.
 */
#include "TableReader.h"

#include "TablePipeline.h"
#include "TableStorage.h"

#include <algorithm>
#include <cstring>
#include <thread>

int defaultReadThreads()
{
    // hardware_concurrency returns 0 when the count is unknown, so the max with 1 keeps at least
    // one thread.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

TableData readTableStream(const TableReadFunction &read, std::uint64_t sizeHint,
                          const ReadOptions &options)
{
    TableData data;
    // readTablePipelined expects the x column to exist already.
    data.x = std::make_shared<std::vector<double>>();
    readTablePipelined(data, read, sizeHint, options);
    return data;
}

TableData readTableBuffer(std::string_view bytes, const ReadOptions &options)
{
    std::size_t offset = 0;
    const TableReadFunction read = [&](char *buffer, std::size_t capacity) -> std::int64_t {
        // offset never passes bytes.size(), so the subtraction cannot wrap; at the end count is 0,
        // which signals end of source.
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
    const TableFile file(path);
    if (!file.isOpen()) {
        TableData failed;
        // x is created even here so that a failed result keeps x non-null.
        failed.x = std::make_shared<std::vector<double>>();
        failed.status = TableData::Status::OpenFailed;
        return failed;
    }
    // The callback holds file by reference; readTableStream returns before file goes out of scope.
    const TableReadFunction read = [&file](char *buffer, std::size_t capacity) {
        return file.read(buffer, capacity);
    };
    return readTableStream(read, file.size(), options);
}
