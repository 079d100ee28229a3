// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Where the disk rule reads what the kernel says of block devices and mounts; tests point it
// at a tree of their own.
struct TSystemFiles
{
    std::string FSysfs = "/sys";
    std::string FMountInfo = "/proc/self/mountinfo";
};

// Whether filesystem `device` (st_dev) lies on a physical spinning disk, where reading many
// folders at once only makes the heads seek. A virtual disk says "rotational" whatever the
// host holds, so it counts as solid state; a volume over several disks (device mapper, RAID)
// spins when any of them does; a filesystem without a block device of its own (a btrfs
// subvolume, overlayfs) is judged by the devices it stands on. False when it cannot tell:
// network and pool filesystems and anything unknown.
bool IsOnSpinningDisk(std::uint64_t device, const TSystemFiles& system = {});

// Whether filesystem `device` is served over a network or by a program (NFS, SMB, 9p, any
// FUSE file system): each read waits on someone else, and may never be answered.
bool IsOnSharedFilesystem(std::uint64_t device, const TSystemFiles& system = {});

// The processors this process may run on (its affinity mask), at least 1.
int UsableProcessorCount();

// The readers for folders on a share, where each waits on the other side.
constexpr int KShareReaders = 64;

// How many threads should read the folders on `devices`: 1 (the walk alone) when any of them
// lies on a spinning disk; KShareReaders when any lies on a share (network or FUSE); 1 when
// only one processor is free to us; otherwise enough readers that, with the walk, they take no
// more processors than the process may use, at most 16. A cold cache wants many reads in
// flight, and on a warm one 14 readers still beat 8 here.
int DefaultReaderCount(const std::vector<std::uint64_t>& devices, int processors,
                       const TSystemFiles& system = {});
int DefaultReaderCount(const std::vector<std::uint64_t>& devices);

} // namespace platform
