/*
 * Replaces a file using POSIX calls: resolve a symbolic link, check that a new name can be
 * created, write the bytes to a temporary file in the same directory, give it the target's mode
 * and rename it over the target. writeInPlace is used only when the temporary cannot be made for a
 * file that already existed. After a failure the temporary and any placeholder left by the check
 * are removed, and the recorded error number is returned.
 */
#include "FileReplace.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using Status = FileWriteResult::Status;

bool writeAll(int fd, std::string_view bytes)
{
    // A write interrupted by a signal is retried, and a short write loops on the remaining bytes.
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(std::size_t(written));
    }
    return true;
}

std::string directoryOf(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    // A name directly under the root, such as "/a", gives "/" rather than an empty directory.
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Permission bits for a new file, as open() would give them under the umask.
mode_t newFileMode()
{
    // The umask can only be read by setting it, so it is set to 0 and restored at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

FileWriteResult failure(Status status, int error)
{
    return {status, error};
}

// The fallback for an existing file in a directory that takes no new files.
FileWriteResult writeInPlace(const std::string &path, std::string_view bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return failure(Status::NotCreated, errno);
    if (::ftruncate(fd, 0) != 0 || !writeAll(fd, bytes)) {
        const int error = errno;
        ::close(fd);
        return failure(Status::WriteFailed, error);
    }
    if (::close(fd) != 0)
        return failure(Status::WriteFailed, errno);
    return {};
}
}

FileWriteResult replaceFile(const std::string &name, std::string_view bytes)
{
    // A link is followed, so the file it names is replaced, not the link.
    std::string path = name;
    struct stat link {};
    if (::lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        // When realpath fails, path keeps the link's own name.
        if (char *resolved = ::realpath(name.c_str(), nullptr)) {
            path = resolved;
            std::free(resolved);
        }
    }
    struct stat info {};
    const bool existed = ::stat(path.c_str(), &info) == 0;
    if (existed && S_ISDIR(info.st_mode))
        return failure(Status::NotCreated, EISDIR);

    // A name the file system refuses fails here, before anything is written.
    bool placeholder = false;
    if (!existed) {
        const int probe = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (probe < 0)
            return failure(Status::NotCreated, errno);
        ::close(probe);
        placeholder = true;
    }

    std::string temporary = directoryOf(path) + "/.zerlo-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // The placeholder was created by this call, so it is removed before reporting.
        if (placeholder) {
            ::unlink(path.c_str());
            return failure(Status::NotCreated, error);
        }
        return writeInPlace(path, bytes);
    }

    // An existing file keeps its permission bits, including the setuid, setgid and sticky bits
    // (07777); a new file gets 0666 filtered by the umask.
    const mode_t mode = existed ? (info.st_mode & 07777) : newFileMode();
    bool ok = writeAll(fd, bytes) && ::fchmod(fd, mode) == 0;
    int error = ok ? 0 : errno;
    // close can report a deferred write error, so it counts as a failure unless an earlier error
    // was already recorded.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        if (placeholder)
            ::unlink(path.c_str());
        return failure(Status::WriteFailed, error);
    }
    return {};
}
