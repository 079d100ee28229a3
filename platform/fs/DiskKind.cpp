// SPDX-License-Identifier: MIT
#include "platform/fs/DiskKind.h"

#include "platform/fs/FileDescriptor.h"
#include "platform/fs/MountTable.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

// Drivers of paravirtual disks and the host adapters that serve them: whatever they say of
// rotation is the host's guess, and their latency is that of the host's cache.
constexpr std::string_view KVirtualDrivers[] = {
    "virtio_blk",   "virtio_scsi", "virtio-pci", "vbd",        "xen-blkfront",
    "xen_blkfront", "hv_storvsc",  "storvsc",    "vmw_pvscsi",
};
constexpr int KMostLevels = 8; // volumes over volumes, overlays over overlays

bool Exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The first byte of a small sysfs file, or 0.
char FirstByte(const std::string& path)
{
    TFileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    char c = 0;
    if (!fd || ::read(fd.Get(), &c, 1) != 1)
        return 0;
    return c;
}

std::string RealPath(const std::string& path)
{
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

std::string BaseName(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (e->d_name[0] != '.')
                names.emplace_back(e->d_name);
        ::closedir(d);
    }
    return names;
}

// Whether the device below a disk's sysfs folder, or any bus device above it, is bound to a
// paravirtual driver.
bool IsVirtualDisk(const std::string& diskFolder, const std::string& sysfs)
{
    std::string device = RealPath(diskFolder + "/device");
    const std::string top = RealPath(sysfs);
    while (!device.empty() && device != top && device.size() > top.size()) {
        const std::string driver = BaseName(RealPath(device + "/driver"));
        for (std::string_view v : KVirtualDrivers)
            if (driver == v)
                return true;
        if (BaseName(device).rfind("virtio", 0) == 0)
            return true;
        device.erase(device.rfind('/'));
    }
    return false;
}

bool FolderSpins(const std::string& folder, const TSystemFiles& system, int level);
bool DeviceSpins(std::uint64_t device, const TSystemFiles& system, int level);

// A block device's sysfs folder: a volume over others spins when one of them does, a partition
// as its disk does, a disk as it says unless it is virtual.
bool FolderSpins(const std::string& folder, const TSystemFiles& system, int level)
{
    if (level > KMostLevels)
        return false;
    const std::vector<std::string> below = Entries(folder + "/slaves");
    if (!below.empty()) {
        for (const std::string& name : below)
            if (FolderSpins(RealPath(folder + "/slaves/" + name), system, level + 1))
                return true;
        return false;
    }
    std::string disk = folder;
    if (Exists(folder + "/partition"))
        disk = folder.substr(0, folder.rfind('/')); // a partition has no queue of its own
    return FirstByte(disk + "/queue/rotational") == '1' && !IsVirtualDisk(disk, system.FSysfs);
}

// The value of `key=` among a mount's comma-separated options, or empty.
std::string OptionValue(std::string_view options, std::string_view key)
{
    std::size_t at = 0;
    while (at <= options.size()) {
        std::size_t end = options.find(',', at);
        if (end == std::string_view::npos)
            end = options.size();
        const std::string_view option = options.substr(at, end - at);
        if (option.size() > key.size() && option.substr(0, key.size()) == key &&
            option[key.size()] == '=')
            return std::string(option.substr(key.size() + 1));
        at = end + 1;
    }
    return {};
}

// A filesystem with no block device of its own, as the mount table shows it: one over a
// named block device (a btrfs subvolume) as that device, an overlay as the folders it joins.
// Network, pool and memory filesystems have no disk of ours to spin.
bool MountSpins(std::uint64_t device, const TSystemFiles& system, int level)
{
    TMountEntry mount;
    if (!FindMount(device, mount, system.FMountInfo.c_str()))
        return false;
    const std::string& type = mount.FType;
    const std::string& source = mount.FSource;
    const std::string& options = mount.FOptions;
    if (type == "overlay") {
        std::string dirs =
            OptionValue(options, "upperdir") + ":" + OptionValue(options, "lowerdir");
        std::size_t at = 0;
        while (at < dirs.size()) {
            std::size_t end = dirs.find(':', at);
            if (end == std::string::npos)
                end = dirs.size();
            struct stat st;
            const std::string dir = dirs.substr(at, end - at);
            if (!dir.empty() && ::stat(dir.c_str(), &st) == 0 && st.st_dev != device &&
                DeviceSpins(st.st_dev, system, level + 1))
                return true;
            at = end + 1;
        }
        return false;
    }
    if (source.rfind("/dev/", 0) == 0) {
        const std::string real = RealPath(source);
        const std::string folder =
            system.FSysfs + "/class/block/" + BaseName(real.empty() ? source : real);
        return Exists(folder) && FolderSpins(RealPath(folder), system, level + 1);
    }
    return false;
}

bool DeviceSpins(std::uint64_t device, const TSystemFiles& system, int level)
{
    if (level > KMostLevels)
        return false;
    const std::string block = system.FSysfs + "/dev/block/" + std::to_string(major(device)) + ":" +
                              std::to_string(minor(device));
    if (Exists(block))
        return FolderSpins(RealPath(block), system, level);
    return MountSpins(device, system, level);
}

} // namespace

bool IsOnSpinningDisk(std::uint64_t device, const TSystemFiles& system)
{
    return DeviceSpins(device, system, 0);
}

bool IsOnSharedFilesystem(std::uint64_t device, const TSystemFiles& system)
{
    TMountEntry mount;
    if (!FindMount(device, mount, system.FMountInfo.c_str()))
        return false;
    const std::string_view type = mount.FType;
    if (type == "fuse" || type == "fuseblk" || type.starts_with("fuse."))
        return true;
    static constexpr std::string_view KNetwork[] = {"nfs",   "nfs4", "cifs",      "smb3",
                                                    "smbfs", "9p",   "ceph",      "afs",
                                                    "ncpfs", "coda", "glusterfs", "lustre"};
    return std::find(std::begin(KNetwork), std::end(KNetwork), type) != std::end(KNetwork);
}

int UsableProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof(set), &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

int DefaultReaderCount(const std::vector<std::uint64_t>& devices, int processors,
                       const TSystemFiles& system)
{
    for (std::uint64_t d : devices)
        if (IsOnSpinningDisk(d, system))
            return 1;
    // On a share each read waits on the other side, not on a processor here: many reads in
    // flight are what makes it fast (the descriptors the process has bound them).
    for (std::uint64_t d : devices)
        if (IsOnSharedFilesystem(d, system))
            return KShareReaders;
    // The walk takes one processor; fewer than two readers beside it are no help.
    const int readers = std::min(processors - 1, 16);
    return readers >= 2 ? readers : 1;
}

int DefaultReaderCount(const std::vector<std::uint64_t>& devices)
{
    return DefaultReaderCount(devices, UsableProcessorCount());
}

} // namespace platform
