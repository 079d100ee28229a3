// SPDX-License-Identifier: MIT
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace platform {

enum class TInfoStatus : std::uint8_t
{
    Ok,
    Vanished,
    Failed,
};

// Which folder an entry is: the same device and inode mean the same folder, whatever its path.
struct TFolderId
{
    std::uint64_t FDevice = 0;
    std::uint64_t FInode = 0;
    friend bool operator==(const TFolderId&, const TFolderId&) = default;
};

// What the walks need to know of one entry, from a single statx() call.
struct TFolderInfo
{
    TInfoStatus FStatus = TInfoStatus::Failed;
    int FError = 0;         // why, when Failed (0 when not known)
    bool FIsFolder = false; // a real directory (a link is never one)
    bool FIsLink = false;
    bool FMountRoot = false; // the root of a mounted filesystem, bind mounts included
    bool FReadOnly = false;  // no owner write bit
    std::uint64_t FDevice = 0;
    std::uint64_t FInode = 0;
    std::int64_t FCreated = 0; // birth time, or modification time where there is none; Unix seconds

    TFolderId Id() const { return {FDevice, FInode}; }
};

// The time a statx() result gives as the entry's creation: its birth time, or its modification
// time where the birth time is missing or reported as 0.
std::int64_t CreationTime(const struct statx& sx);

// Looks up `name` inside the open folder `dirFd` without following a link and without
// triggering an automount.
TFolderInfo StatAt(int dirFd, const char* name);

// Looks up an absolute path, following links.
TFolderInfo StatPath(const char* path);

// Whether the folder at `path` is the root of a mounted volume ("/", "/mnt/data"): such a
// folder plays the part of a drive root and is never reported as empty.
bool IsVolumeRoot(const std::string& path);

} // namespace platform
