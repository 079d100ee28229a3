// SPDX-License-Identifier: MIT
#pragma once

#include "platform/fs/FileDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// What stands at a path that the program reads and writes whole (its store, language and
// settings files). Links are followed.
enum class TWholeFileKind
{
    Missing,    // nothing there, or a dangling link
    Regular,    // a regular file of at most the size limit
    NotRegular, // a FIFO, a device, a socket or a folder
    TooLarge,   // a regular file over the size limit
    Failed,     // it cannot be looked at (no access, an I/O error); the reason is in `error`
};

// Classifies `path` without opening it, so that a FIFO or a device is never opened. `size` is
// the file's size for Regular and TooLarge; `error` an errno value for Failed. Any thread.
TWholeFileKind WholeFileKindAt(const std::string& path, std::uint64_t sizeLimit,
                               std::uint64_t& size, int& error);

// Opens `path` for reading when it is a regular file of at most `sizeLimit` bytes, without
// blocking on a FIFO or taking a terminal, and checks the opened file again, since it may have
// been swapped after the first look. On Regular `fd` holds the file and `size` its size.
TWholeFileKind OpenWholeFile(const std::string& path, std::uint64_t sizeLimit, TFileDescriptor& fd,
                             std::uint64_t& size, int& error);

// Reads up to `length` bytes into `buffer`, retrying after interruptions and short reads;
// stops early only at the end of the file. The count read, or -1 with the reason in `error`.
std::int64_t ReadFully(int fd, char* buffer, std::size_t length, int& error);

// Asks the system to put the file's data on the disk: 0, or the errno value of the failure
// (a full disk or an I/O error reported late). Writers call it before renaming a new file over
// an old one.
int SyncFileToDisk(int fd);

// Asks the system to put the folder's entries on the disk, so that a file renamed into it is
// found there after a crash: 0, or the errno value of the failure. Writers call it after the
// rename that replaces a file.
int SyncFolderToDisk(const std::string& folder);

} // namespace platform
