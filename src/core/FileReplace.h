#pragma once

#include <string>
#include <string_view>

// Writes a whole file, replacing any file of that name, so that a failure
// never leaves a torn file where a good one was.
//
// The name is first proved creatable on its own (a file system may refuse a
// name only when a file is finally linked to it, e.g. a component over 255
// bytes). The bytes then go to a temporary file in the same directory, which
// is renamed over the target once complete. An existing file in a directory
// that takes no new files is written in place instead: the only way to
// replace it at all, at the price of atomicity.
struct FileWriteResult
{
    enum class Status
    {
        Written,
        // The file could not be created or opened; nothing was written or changed.
        NotCreated,
        // Writing failed part way; the target keeps its old content, or is gone
        // when there was none (written in place: as far as it got).
        WriteFailed,
    };
    Status status = Status::Written;
    // The system's error number when the status is not Written.
    int error = 0;
};

FileWriteResult replaceFile(const std::string &path, std::string_view bytes);
