// SPDX-License-Identifier: MIT
#include "platform/fs/Descriptors.h"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/resource.h>

namespace platform {

// Raises and reads the descriptor limit, and opens folders as descriptors that close on exec. The
// openers set `error` only on failure, so test the returned descriptor first.
void RaiseDescriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max)
        return;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit); // a refusal keeps the old limit, which still works
}

std::size_t DescriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1024;
    // Half the maximum stands for "no limit" and leaves callers room to add without wrapping.
    if (limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur > std::numeric_limits<std::size_t>::max() / 2)
        return std::numeric_limits<std::size_t>::max() / 2;
    return static_cast<std::size_t>(limit.rlim_cur);
}

TFileDescriptor OpenFolder(const char* path, int& error)
{
    TFileDescriptor fd(::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd)
        error = errno;
    return fd;
}

TFileDescriptor OpenFolderAt(int parentFd, const char* name, int& error)
{
    // A folder swapped for a link after it was listed fails to open here.
    TFileDescriptor fd(::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd)
        error = errno;
    return fd;
}

} // namespace platform
