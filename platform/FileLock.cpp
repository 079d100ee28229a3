// SPDX-License-Identifier: MIT
#include "platform/FileLock.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>

namespace platform {

int TFileLock::Lock(const std::string& path, int waitMs)
{
    FFd.Reset();
    // No link is followed: a lock file swapped for one must not let us create files elsewhere.
    TFileDescriptor fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd)
        return errno;
    struct stat st
    {
    };
    if (::fstat(fd.Get(), &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))
        return EINVAL;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) {
            FFd = std::move(fd);
            return 0;
        }
        const int error = errno;
        if ((error != EWOULDBLOCK && error != EINTR) ||
            std::chrono::steady_clock::now() >= deadline)
            return error;
        // Holders keep it for one read and one write of a store: milliseconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace platform
