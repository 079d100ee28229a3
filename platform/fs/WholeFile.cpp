// SPDX-License-Identifier: MIT
#include "platform/fs/WholeFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Classifies a path by its metadata, opens it only if it passes, then applies this same test to
// the open descriptor, so both looks follow one rule. Reading and flushing work on bare
// descriptors and loop over interruptions. Failures come back as errno values, through `error` or
// as the result.
TWholeFileKind Classify(const struct stat& st, std::uint64_t sizeLimit, std::uint64_t& size)
{
    if (!S_ISREG(st.st_mode))
        return TWholeFileKind::NotRegular;
    // Set before the limit is checked, so TooLarge reports a size too; with a limit of 100, 100
    // bytes is Regular and 101 TooLarge.
    size = static_cast<std::uint64_t>(st.st_size);
    return size > sizeLimit ? TWholeFileKind::TooLarge : TWholeFileKind::Regular;
}

} // namespace

TWholeFileKind WholeFileKindAt(const std::string& path, std::uint64_t sizeLimit,
                               std::uint64_t& size, int& error)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0) {
        error = errno;
        // ENOTDIR means a parent in the path is not a folder, so nothing can stand there.
        return error == ENOENT || error == ENOTDIR ? TWholeFileKind::Missing
                                                   : TWholeFileKind::Failed;
    }
    return Classify(st, sizeLimit, size);
}

TWholeFileKind OpenWholeFile(const std::string& path, std::uint64_t sizeLimit, TFileDescriptor& fd,
                             std::uint64_t& size, int& error)
{
    const TWholeFileKind first = WholeFileKindAt(path, sizeLimit, size, error);
    if (first != TWholeFileKind::Regular)
        return first;
    // O_NONBLOCK matters when a FIFO replaced the file after the first look: a plain open would
    // wait for a writer.
    TFileDescriptor opened(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!opened) {
        error = errno;
        return error == ENOENT ? TWholeFileKind::Missing : TWholeFileKind::Failed;
    }
    struct stat st
    {
    };
    if (::fstat(opened.Get(), &st) != 0) {
        error = errno;
        return TWholeFileKind::Failed;
    }
    const TWholeFileKind kind = Classify(st, sizeLimit, size);
    // For any other kind the caller's `fd` is left untouched.
    if (kind == TWholeFileKind::Regular)
        fd = std::move(opened);
    return kind;
}

std::int64_t ReadFully(int fd, char* buffer, std::size_t length, int& error)
{
    std::size_t done = 0;
    // For a length of 10, reads of 4 and then 6 bytes end the loop; 4 and then 0 give 4.
    while (done < length) {
        const ssize_t got = ::read(fd, buffer + done, length - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return -1;
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

int SyncFileToDisk(int fd)
{
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

int SyncFolderToDisk(const std::string& folder)
{
    int fd = -1;
    // fsync needs a descriptor, and a folder can only be opened read-only.
    do {
        fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno;
    const TFileDescriptor held(fd);
    return SyncFileToDisk(held.Get());
}

} // namespace platform
