// SPDX-License-Identifier: MIT
#include "tests/support/MountGuard.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

TMountGuard::TMountGuard(const std::string& folder, const std::string& size) : FFolder(folder)
{
    // Checked first so that the reason a test skips with names the missing right, not a bare mount
    // error.
    if (::geteuid() != 0) {
        FWhy = "mounting a tmpfs needs root";
        return;
    }
    // The mode is given because a tmpfs root is otherwise writable for everyone.
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size + ",mode=0755").c_str()) !=
        0) {
        FWhy = std::string("mount failed: ") + std::strerror(errno);
        return;
    }
    FMounted = true;
}

bool TMountGuard::FillUp()
{
    const std::string path = FFolder + "/.filler";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        FWhy = std::string("cannot make the filler: ") + std::strerror(errno);
        return false;
    }
    const std::string chunk(4096, 'f');
    int error = 0;
    // Big pieces first, then single bytes, so that no page is left with room.
    for (const std::size_t piece : {chunk.size(), std::size_t(1)}) {
        for (;;) {
            // A short write is no error and the loop goes on; only a failing write ends a round.
            if (::write(fd, chunk.data(), piece) < 0) {
                // Saved at once, since the close below may change errno.
                error = errno;
                break;
            }
        }
    }
    ::close(fd);
    // Another error, such as an I/O error, would leave room, so only ENOSPC counts as full.
    if (error != ENOSPC) {
        FWhy = std::string("filling up stopped with: ") + std::strerror(error);
        return false;
    }
    return true;
}

TMountGuard::~TMountGuard()
{
    // Only a mount this object made is undone. MNT_DETACH takes it off the folder even while a
    // file on it is still open.
    if (FMounted)
        ::umount2(FFolder.c_str(), MNT_DETACH);
}
