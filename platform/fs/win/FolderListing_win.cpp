// SPDX-License-Identifier: MIT
#include "platform/fs/FolderListing.h"

#include "platform/fs/Descriptors.h"
#include "platform/fs/win/DirListing.h"

namespace platform {

namespace {

bool IsQuiet(DWORD attributes)
{
    return (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
}

} // namespace

TListingStatus ReadListing(int parentFd, const char* name, bool keepOpen, TListingShape shape,
                           TListingBuffer& buffer, TFolderListing& out, int& error,
                           const TStopFlags& stop)
{
    (void)buffer; // the batch reader keeps a buffer of its own per folder
    out.FEntries.clear();
    out.FNames.clear();
    out.FHandle.Reset();
    TFileDescriptor fd =
        parentFd == AT_FDCWD ? OpenFolder(name, error) : OpenFolderAt(parentFd, name, error);
    if (!fd)
        return TListingStatus::NotListed;
    HANDLE folder = win::HandleOf(fd.Get());
    std::uint64_t volume = 0;
    std::uint64_t selfId = 0;
    const bool haveSelf = win::IdentityOfHandle(folder, volume, selfId);
    win::TBatchReader reader(folder);
    win::TBatchReader::TEntry entry;
    bool hasFolder = false;
    unsigned count = 0;
    while (reader.Next(entry)) {
        if ((++count & 1023) == 0 && stop.Raised())
            return TListingStatus::Stopped;
        const TEntryType type = win::TypeOfAttributes(entry.FAttributes);
        // Hidden and system entries are counted as quiet ones in either shape: their mark is
        // an attribute here, which the caller never sees, not a leading "." in the name.
        const bool quiet = shape.FHiddenQuiet && IsQuiet(entry.FAttributes);
        if (quiet || (shape.FOthersCounted && type != TEntryType::Folder)) {
            if (out.FEntries.empty() || !out.FEntries.back().IsStretch())
                out.FEntries.emplace_back();
            ++(quiet ? out.FEntries.back().FQuiet : out.FEntries.back().FContent);
            continue;
        }
        TListedEntry& e = out.FEntries.emplace_back();
        e.FNameOffset = static_cast<std::uint32_t>(out.FNames.size());
        e.FNameLength = static_cast<std::uint32_t>(entry.FName.size());
        e.FType = type;
        // The listing already says all a walk needs of the entry: no lookup of its own.
        if (haveSelf) {
            e.FHasInfo = true;
            e.FInfo.FStatus = TInfoStatus::Ok;
            e.FInfo.FIsFolder = type == TEntryType::Folder;
            e.FInfo.FIsLink = type == TEntryType::Link;
            e.FInfo.FReadOnly = (entry.FAttributes & FILE_ATTRIBUTE_READONLY) != 0;
            e.FInfo.FDevice = volume;
            e.FInfo.FInode = static_cast<std::uint64_t>(entry.FFileId);
            e.FInfo.FCreated = win::UnixSeconds(entry.FCreated);
        }
        out.FNames.append(entry.FName);
        out.FNames.push_back('\0');
        hasFolder = hasFolder || type == TEntryType::Folder;
    }
    if (stop.Raised())
        return TListingStatus::Stopped;
    if (hasFolder || keepOpen)
        out.FHandle = std::move(fd);
    if (reader.Error() != 0) {
        error = reader.Error();
        return TListingStatus::Broke;
    }
    return TListingStatus::Listed;
}

} // namespace platform
