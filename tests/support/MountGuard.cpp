// SPDX-License-Identifier: MIT
#include "tests/support/MountGuard.h"

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

TMountGuard::TMountGuard(const std::string& folder) : FFolder(folder)
{
    if (::geteuid() != 0) {
        FWhy = "mounting a tmpfs needs root";
        return;
    }
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m,mode=0755") != 0) {
        FWhy = std::string("mount failed: ") + std::strerror(errno);
        return;
    }
    FMounted = true;
}

TMountGuard::~TMountGuard()
{
    if (FMounted)
        ::umount2(FFolder.c_str(), MNT_DETACH);
}
