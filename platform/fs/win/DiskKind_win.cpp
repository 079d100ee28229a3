// SPDX-License-Identifier: MIT
#include "platform/fs/DiskKind.h"

#include "platform/fs/win/WinHandles.h"

#include <algorithm>
#include <bit>
#include <thread>

namespace platform {

bool IsOnSpinningDisk(std::uint64_t device, const TSystemFiles& system)
{
    // Not asked of the system yet (IOCTL_STORAGE_QUERY_PROPERTY's seek penalty): treated as
    // solid state.
    (void)device;
    (void)system;
    return false;
}

bool IsOnSharedFilesystem(std::uint64_t device, const TSystemFiles& system)
{
    // Not asked of the system yet (a volume serial does not name its drive; GetDriveTypeW's
    // DRIVE_REMOTE needs the path): treated as local.
    (void)device;
    (void)system;
    return false;
}

int UsableProcessorCount()
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0)
        return std::max(1, std::popcount(static_cast<std::uint64_t>(process)));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

int DefaultReaderCount(const std::vector<std::uint64_t>& devices, int processors,
                       const TSystemFiles& system)
{
    for (std::uint64_t d : devices)
        if (IsOnSpinningDisk(d, system))
            return 1;
    for (std::uint64_t d : devices)
        if (IsOnSharedFilesystem(d, system))
            return KShareReaders;
    const int readers = std::min(processors - 1, 16);
    return readers >= 2 ? readers : 1;
}

int DefaultReaderCount(const std::vector<std::uint64_t>& devices)
{
    return DefaultReaderCount(devices, UsableProcessorCount());
}

} // namespace platform
