// SPDX-License-Identifier: MIT
#include "platform/fs/FolderInfo.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#ifndef STATX_ATTR_MOUNT_ROOT
// Lets the code build with headers that lack the name; whether the running kernel reports the bit
// is tested separately through stx_attributes_mask.
#define STATX_ATTR_MOUNT_ROOT 0x00002000
#endif

namespace platform {

namespace {

TFolderInfo FromStatx(const struct statx& sx)
{
    TFolderInfo info;
    info.FStatus = TInfoStatus::Ok;
    info.FIsFolder = S_ISDIR(sx.stx_mode);
    info.FIsLink = S_ISLNK(sx.stx_mode);
    // Judged by the owner's write bit alone, whoever runs the process: mode 0555 is read-only,
    // 0755 is not.
    info.FReadOnly = (sx.stx_mode & S_IWUSR) == 0;
    info.FDevice = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    info.FInode = sx.stx_ino;
    // The mask tells whether the attribute is reported at all; where it is not, the entry counts
    // as no mount root.
    info.FMountRoot = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                      (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    info.FCreated = CreationTime(sx);
    return info;
}

TFolderInfo Lookup(int dirFd, const char* name, int flags)
{
    struct statx sx;
    const unsigned mask = STATX_TYPE | STATX_MODE | STATX_INO | STATX_MTIME | STATX_BTIME;
    if (::statx(dirFd, name, flags | AT_STATX_SYNC_AS_STAT, mask, &sx) != 0) {
        TFolderInfo info;
        info.FStatus = errno == ENOENT ? TInfoStatus::Vanished : TInfoStatus::Failed;
        info.FError = errno;
        return info;
    }
    return FromStatx(sx);
}

} // namespace

std::int64_t CreationTime(const struct statx& sx)
{
    // Some filesystems fill the birth time with 0 instead of leaving it out: that is unknown too.
    const bool known =
        (sx.stx_mask & STATX_BTIME) != 0 && (sx.stx_btime.tv_sec != 0 || sx.stx_btime.tv_nsec != 0);
    return known ? sx.stx_btime.tv_sec : sx.stx_mtime.tv_sec;
}

TFolderInfo StatAt(int dirFd, const char* name)
{
    return Lookup(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT);
}

TFolderInfo StatPath(const char* path)
{
    // No flags means a final link is followed, so FIsLink stays false on success.
    return Lookup(AT_FDCWD, path, 0);
}

bool IsVolumeRoot(const std::string& path)
{
    struct statx sx;
    const unsigned mask = STATX_TYPE | STATX_INO;
    if (::statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, mask, &sx) != 0)
        return false;
    // Where the attribute is reported it settles the answer, and the parent is not looked up.
    if ((sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0)
        return (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    // Older kernels do not report the attribute: a volume root is where ".." is elsewhere.
    struct statx up;
    // "/mnt/data" becomes "/mnt/data/..", and "/" becomes "/.." without a doubled slash.
    const std::string parent = path + (path.ends_with('/') ? ".." : "/..");
    if (::statx(AT_FDCWD, parent.c_str(), AT_STATX_SYNC_AS_STAT, mask, &up) != 0)
        return false;
    const bool sameDevice =
        sx.stx_dev_major == up.stx_dev_major && sx.stx_dev_minor == up.stx_dev_minor;
    // A mount normally shows another device than its parent. "/" is its own parent, with the same
    // device and inode, so the second test is what recognises it.
    return !sameDevice || sx.stx_ino == up.stx_ino;
}

} // namespace platform
