// SPDX-License-Identifier: MIT
#include "platform/fs/FileFacts.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

TFileLookUp LookUpFileAt(int dirFd, const char* name, TFileFacts& facts, int& error)
{
    error = 0;
    struct stat st;
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) {
        error = errno;
        return error == ENOENT ? TFileLookUp::Vanished : TFileLookUp::Failed;
    }
    if (!S_ISREG(st.st_mode))
        return TFileLookUp::Other;
    facts.FDevice = st.st_dev;
    facts.FInode = st.st_ino;
    facts.FSize = static_cast<std::uint64_t>(st.st_size);
    facts.FAccessSec = st.st_atim.tv_sec;
    facts.FAccessNsec = static_cast<std::uint32_t>(st.st_atim.tv_nsec);
    facts.FModifySec = st.st_mtim.tv_sec;
    facts.FModifyNsec = static_cast<std::uint32_t>(st.st_mtim.tv_nsec);
    return TFileLookUp::Regular;
}

bool SetFileTimes(const char* path, const TFileFacts& facts, int& error)
{
    const struct timespec times[2] = {
        {static_cast<time_t>(facts.FAccessSec), static_cast<long>(facts.FAccessNsec)},
        {static_cast<time_t>(facts.FModifySec), static_cast<long>(facts.FModifyNsec)}};
    if (::utimensat(AT_FDCWD, path, times, AT_SYMLINK_NOFOLLOW) != 0) {
        error = errno;
        return false;
    }
    error = 0;
    return true;
}

} // namespace platform
