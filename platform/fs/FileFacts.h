// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace platform {

// What tells a plain file from another one at the same name, and what a restore gives back.
struct TFileFacts
{
    std::uint64_t FDevice = 0;
    std::uint64_t FInode = 0;
    std::uint64_t FSize = 0;
    std::int64_t FAccessSec = 0;
    std::uint32_t FAccessNsec = 0;
    std::int64_t FModifySec = 0;
    std::uint32_t FModifyNsec = 0;

    // The same file, unchanged: identity, size and modification time (access time is left out:
    // reading the file is no change).
    bool SameFile(const TFileFacts& o) const
    {
        return FDevice == o.FDevice && FInode == o.FInode && FSize == o.FSize &&
               FModifySec == o.FModifySec && FModifyNsec == o.FModifyNsec;
    }
};

enum class TFileLookUp : std::uint8_t
{
    Regular, // `facts` filled
    Other,   // there, but not a regular file (a link is never followed)
    Vanished,
    Failed, // `error`
};

// Looks `name` up inside the open folder `dirFd` without following a link.
TFileLookUp LookUpFileAt(int dirFd, const char* name, TFileFacts& facts, int& error);

// Gives the file at `path` (not followed when a link) the access and modification times of
// `facts`; false with `error` when it could not.
bool SetFileTimes(const char* path, const TFileFacts& facts, int& error);

} // namespace platform
