// SPDX-License-Identifier: MIT
#include "platform/fs/DiskKind.h"

#include "platform/fs/FileDescriptor.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

// The first byte of a small sysfs file, or 0.
char FirstByte(const std::string& path)
{
    TFileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    char c = 0;
    if (!fd || ::read(fd.Get(), &c, 1) != 1)
        return 0;
    return c;
}

} // namespace

bool IsOnRotationalDisk(std::uint64_t device)
{
    if (device == 0)
        return false;
    const std::string block =
        "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
    // A partition has no queue of its own: its disk, one folder up, has.
    for (const char* queue : {"/queue/rotational", "/../queue/rotational"}) {
        const char c = FirstByte(block + queue);
        if (c != 0)
            return c == '1';
    }
    return false;
}

int DefaultReaderCount(const std::vector<std::uint64_t>& devices)
{
    for (std::uint64_t d : devices)
        if (IsOnRotationalDisk(d))
            return 1;
    const unsigned hardware = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(hardware, 1u, 16u));
}

} // namespace platform
