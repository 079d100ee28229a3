// SPDX-License-Identifier: MIT
#pragma once

#include "platform/fs/FileDescriptor.h"

#include <dirent.h>

#include <cstdint>
#include <string_view>

namespace platform {

enum class TEntryType : std::uint8_t
{
    Folder, // a real directory, never a link to one
    File,
    Link,
    Other, // fifo, socket, device
};

struct TDirEntry
{
    std::string_view FName; // valid until the next call of Next() or Close()
    TEntryType FType;
};

// The type of entry `name` of the open folder `dirFd` from the listing's d_type; only an unknown
// type is looked up (without following a link). False when the entry is gone meanwhile.
bool EntryTypeOf(int dirFd, const char* name, unsigned char dType, TEntryType& type);

enum class TOpenStatus : std::uint8_t
{
    Opened,
    Vanished, // nothing by that name any more
    Failed, // there, but cannot be listed: access denied, a link, not a folder, out of descriptors
};

// One folder's listing, read entry by entry with readdir(). Owns its descriptor and stream.
// Used by one thread at a time.
class TDirStream
{
public:
    TDirStream() = default;
    TDirStream(TDirStream&& other) noexcept;
    TDirStream& operator=(TDirStream&& other) noexcept;
    TDirStream(const TDirStream&) = delete;
    TDirStream& operator=(const TDirStream&) = delete;
    ~TDirStream() { Close(); }

    // Opens the folder at an absolute or current-folder-relative path; links in it are followed.
    TOpenStatus Open(const char* path);
    // Opens the folder `name` inside the open folder `parentFd`; a final link is never followed.
    TOpenStatus OpenAt(int parentFd, const char* name);

    // The next entry other than "." and "..". False at the end of the listing or on a read
    // error; Failed() tells them apart.
    bool Next(TDirEntry& entry);
    bool Failed() const { return FError != 0; }
    int Error() const { return FError; }

    bool IsOpen() const { return FDir != nullptr; }
    int Fd() const;
    void Close();

private:
    TOpenStatus Adopt(int fd);

#ifdef _WIN32
    struct TDirState* FDir = nullptr; // the open folder and its batch of entries
#else
    DIR* FDir = nullptr;
#endif
    int FError = 0;
};

} // namespace platform
