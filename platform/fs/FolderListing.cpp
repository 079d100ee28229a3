// SPDX-License-Identifier: MIT
#include "platform/fs/FolderListing.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

// The kernel's record, as getdents64 lays it out.
struct TKernelDirent
{
    std::uint64_t FIno;
    std::int64_t FOff;
    unsigned short FRecLen;
    unsigned char FType;
    char FName[1];
};

bool IsDotOrDotDot(const char* n)
{
    return n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0));
}

TEntryType TypeOfMode(mode_t mode)
{
    if (S_ISDIR(mode))
        return TEntryType::Folder;
    if (S_ISREG(mode))
        return TEntryType::File;
    if (S_ISLNK(mode))
        return TEntryType::Link;
    return TEntryType::Other;
}

} // namespace

TListingStatus ReadListing(int parentFd, const char* name, bool keepOpen, TListingBuffer& buffer,
                           TFolderListing& out, int& error, const std::atomic<bool>& stop)
{
    out.FEntries.clear();
    out.FNames.clear();
    out.FHandle.reset();
    // The same opening as TDirStream's: a path follows links, a name inside a folder does not.
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (parentFd == AT_FDCWD ? 0 : O_NOFOLLOW);
    TFileDescriptor fd(::openat(parentFd, name, flags));
    if (!fd) {
        error = errno;
        return TListingStatus::NotListed;
    }
    bool hasFolder = false;
    for (;;) {
        if (stop.load(std::memory_order_relaxed))
            return TListingStatus::Stopped;
        const long got = ::syscall(SYS_getdents64, fd.Get(), buffer.Data(), buffer.Size());
        if (got < 0) {
            error = errno;
            return TListingStatus::NotListed;
        }
        if (got == 0)
            break;
        for (long at = 0; at < got;) {
            const auto* d = reinterpret_cast<const TKernelDirent*>(buffer.Data() + at);
            at += d->FRecLen;
            // readdir() passes over deleted slots, and so do we.
            if (d->FIno == 0 || IsDotOrDotDot(d->FName))
                continue;
            TEntryType type;
            switch (d->FType) {
            case DT_DIR:
                type = TEntryType::Folder;
                break;
            case DT_REG:
                type = TEntryType::File;
                break;
            case DT_LNK:
                type = TEntryType::Link;
                break;
            case DT_UNKNOWN: {
                struct stat st;
                if (::fstatat(fd.Get(), d->FName, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                    if (errno == ENOENT)
                        continue; // removed while we listed
                    type = TEntryType::Other;
                } else {
                    type = TypeOfMode(st.st_mode);
                }
                break;
            }
            default:
                type = TEntryType::Other;
                break;
            }
            TListedEntry& e = out.FEntries.emplace_back();
            e.FNameOffset = static_cast<std::uint32_t>(out.FNames.size());
            e.FNameLength = static_cast<std::uint32_t>(std::strlen(d->FName));
            e.FType = type;
            out.FNames.append(d->FName, e.FNameLength + 1); // with its NUL
            hasFolder = hasFolder || type == TEntryType::Folder;
        }
    }
    if (hasFolder || keepOpen)
        out.FHandle = std::make_shared<TFileDescriptor>(fd.Release());
    return TListingStatus::Listed;
}

} // namespace platform
