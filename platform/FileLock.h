// SPDX-License-Identifier: MIT
#pragma once

#include "platform/fs/FileDescriptor.h"

#include <string>

namespace platform {

// An exclusive lock (flock) on a lock file, which is created when missing and left in place.
// The kernel releases it when the object goes or the process ends in any way, so a crash never
// leaves a lock behind. Every object is its own holder, also within one process. Any thread.
class TFileLock
{
public:
    // Tries until `waitMs` have passed. 0 once held; otherwise the errno value that stopped it
    // (EWOULDBLOCK: another holder still has it; EROFS, EACCES: the file cannot be opened for
    // writing; EINVAL: the path is not a regular file).
    int Lock(const std::string& path, int waitMs);
    bool Locked() const { return static_cast<bool>(FFd); }

private:
    TFileDescriptor FFd;
};

} // namespace platform
