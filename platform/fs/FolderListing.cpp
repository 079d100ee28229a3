// SPDX-License-Identifier: MIT
#include "platform/fs/FolderListing.h"

#include "platform/fs/Descriptors.h"
#include "platform/fs/EntryName.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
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

} // namespace

TListingStatus ReadListing(int parentFd, const char* name, bool keepOpen, TListingShape shape,
                           TListingBuffer& buffer, TFolderListing& out, int& error,
                           const TStopFlags& stop)
{
    out.FEntries.clear();
    out.FNames.clear();
    out.FHandle.Reset();
    // The same opening as TDirStream's: a path follows links, a name inside a folder does not.
    TFileDescriptor fd =
        parentFd == AT_FDCWD ? OpenFolder(name, error) : OpenFolderAt(parentFd, name, error);
    if (!fd)
        return TListingStatus::NotListed;
    bool hasFolder = false;
    for (;;) {
        if (stop.Raised())
            return TListingStatus::Stopped;
        const long got = ::syscall(SYS_getdents64, fd.Get(), buffer.Data(), buffer.Size());
        if (got < 0) {
            error = errno;
            if (hasFolder || keepOpen)
                out.FHandle = std::move(fd);
            return TListingStatus::Broke;
        }
        if (got == 0)
            break;
        // A fresh listing of every entry would otherwise grow a step at a time: a batch's size
        // tells roughly how many it holds (a record is at least 24 bytes). Names are left to
        // grow: a short one needs no memory of its own.
        if (!shape.FOthersCounted && out.FEntries.capacity() < static_cast<std::size_t>(got) / 24)
            out.FEntries.reserve(out.FEntries.size() + static_cast<std::size_t>(got) / 24);
        for (long at = 0; at < got;) {
            const auto* d = reinterpret_cast<const TKernelDirent*>(buffer.Data() + at);
            at += d->FRecLen;
            // readdir() passes over deleted slots, and so do we.
            if (d->FIno == 0 || IsDotOrDotDot(d->FName))
                continue;
            // An unknown type is a lookup each, and a batch holds up to some 2 000 of them.
            if (d->FType == DT_UNKNOWN && stop.Raised())
                return TListingStatus::Stopped;
            TEntryType type;
            if (!EntryTypeOf(fd.Get(), d->FName, d->FType, type))
                continue; // removed while we listed
            if (shape.FOthersCounted) {
                const bool quiet = shape.FHiddenQuiet && IsHiddenName(d->FName);
                if (quiet || type != TEntryType::Folder) {
                    if (out.FEntries.empty() || !out.FEntries.back().IsStretch())
                        out.FEntries.emplace_back();
                    ++(quiet ? out.FEntries.back().FQuiet : out.FEntries.back().FContent);
                    continue;
                }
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
        out.FHandle = std::move(fd);
    return TListingStatus::Listed;
}

} // namespace platform
