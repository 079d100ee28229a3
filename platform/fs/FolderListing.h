// SPDX-License-Identifier: MIT
#pragma once

#include "platform/fs/DirStream.h"
#include "platform/fs/FileDescriptor.h"
#include "platform/fs/FolderInfo.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One entry of a folder listed in full, in the order the listing gave it.
struct TListedEntry
{
    std::uint32_t FNameOffset = 0; // into TFolderListing::FNames; the name is NUL-terminated
    std::uint32_t FNameLength = 0;
    // In a listing of folders by name (TListingShape::FOthersCounted), a stretch of the other
    // entries stands in one entry, given by their number alone: FContent of them are files and
    // the like, FQuiet hidden ones the caller passes over. Both are 0 in an entry of its own.
    std::uint32_t FContent = 0;
    std::uint32_t FQuiet = 0;
    TEntryType FType = TEntryType::Other;
    bool FHasInfo = false; // FInfo holds the entry's statx result, taken when it was listed
    TFolderInfo FInfo;

    bool IsStretch() const { return FContent + FQuiet > 0; }
};

// A folder's whole listing, read at once (see ReadListing), with the statx results of the
// entries the reader was asked to look up. Owned by one thread at a time.
struct TFolderListing
{
    std::vector<TListedEntry> FEntries;
    std::string FNames;
    // The folder itself, still open, when it has sub-folders: they can be opened from it.
    TFileDescriptor FHandle;

    std::string_view Name(const TListedEntry& e) const
    {
        return std::string_view(FNames.data() + e.FNameOffset, e.FNameLength);
    }
    // Roughly the memory the listing holds.
    std::size_t Bytes() const
    {
        return sizeof(*this) + FEntries.capacity() * sizeof(TListedEntry) + FNames.capacity();
    }
};

// Reused between reads by one thread: the kernel's entries land here.
class TListingBuffer
{
public:
    TListingBuffer() : FBytes(64 * 1024) {}
    char* Data() { return FBytes.data(); }
    std::size_t Size() const { return FBytes.size(); }

private:
    std::vector<char> FBytes;
};

// What a listing holds of each entry.
struct TListingShape
{
    // Only folders come by name; the entries between them come as counts. A caller that does
    // the same with every non-folder entry gets the same result from far less memory.
    bool FOthersCounted = false;
    // With FOthersCounted: hidden entries, folders too, are counted apart as quiet ones.
    bool FHiddenQuiet = false;
};

// The flags that stop a long read: its owner's and, when given, the job's. Either one set is a
// stop.
struct TStopFlags
{
    const std::atomic<bool>* FOwn = nullptr;
    const std::atomic<bool>* FJob = nullptr;

    bool Raised() const
    {
        return (FOwn && FOwn->load(std::memory_order_relaxed)) ||
               (FJob && FJob->load(std::memory_order_relaxed));
    }
};

enum class TListingStatus : std::uint8_t
{
    Listed,
    NotListed, // the folder could not be opened (the error is in `error`)
    // Opened, but the listing broke off (the error is in `error`): the entries read up to
    // there are kept.
    Broke,
    Stopped, // `stop` said so part-way
};

// Opens `name` inside `parentFd` (a final link is never followed; `parentFd` may be AT_FDCWD
// with an absolute `name`, and then links are followed, as TDirStream::Open does) and reads its
// entries other than "." and "..", with the same entries, types and order as TDirStream gives.
// `stop` is polled between batches of entries. The folder stays open in FHandle when it has a
// sub-folder or `keepOpen` is set. No entry is looked up here but those whose type the listing
// leaves unknown.
TListingStatus ReadListing(int parentFd, const char* name, bool keepOpen, TListingShape shape,
                           TListingBuffer& buffer, TFolderListing& out, int& error,
                           const TStopFlags& stop);

} // namespace platform
