// SPDX-License-Identifier: MIT
#include "platform/fs/OpenBelow.h"

#include "platform/fs/Descriptors.h"

#include <linux/openat2.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

// Opens a folder below an already open one without following links. OpenFolderBelow has openat2()
// resolve the whole path in one call and, where that is unavailable or disturbed, turns to
// OpenFolderBelowStepByStep, which opens each component inside the one before.
constexpr int KFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;

} // namespace

TFileDescriptor OpenFolderBelowStepByStep(int baseFd, const char* relative, int& error)
{
    TFileDescriptor at(::openat(baseFd, ".", KFolderFlags));
    if (!at) {
        error = errno;
        return at;
    }
    std::string name;
    for (const char* p = relative; *p != 0;) {
        const char* slash = std::strchr(p, '/');
        const std::size_t length = slash ? static_cast<std::size_t>(slash - p) : std::strlen(p);
        name.assign(p, length);
        p += length + (slash ? 1 : 0);
        if (name.empty())
            continue;
        // The child is opened before the assignment replaces its parent, so the walk keeps just
        // one level open between steps.
        at = OpenFolderAt(at.Get(), name.c_str(), error);
        if (!at)
            return at;
    }
    return at;
}

TFileDescriptor OpenFolderBelow(int baseFd, const char* relative, int& error)
{
    // openat2() rejects an empty path, while the stepwise walk reopens the base through ".".
    if (relative[0] == 0)
        return OpenFolderBelowStepByStep(baseFd, relative, error);
    open_how how{};
    how.flags = KFolderFlags;
    // O_NOFOLLOW guards only the last component; these flags extend the refusal to the whole path.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, baseFd, relative, &how, sizeof how);
    if (fd >= 0)
        return TFileDescriptor(static_cast<int>(fd));
    // ENOSYS: an old kernel; EPERM: a sandbox that filters the call; EAGAIN: a rename raced it.
    if (errno == ENOSYS || errno == EPERM || errno == EAGAIN)
        return OpenFolderBelowStepByStep(baseFd, relative, error);
    error = errno;
    return TFileDescriptor();
}

} // namespace platform
