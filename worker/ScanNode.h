// SPDX-License-Identifier: MIT
#pragma once

#include "common/ExclusionMatcher.h"
#include "common/FoundFolder.h"
#include "common/JunkFile.h"
#include "platform/fs/FileDescriptor.h"
#include "platform/fs/FolderInfo.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The scan's tree as the readers leave it for the walk. A reader lists a folder and turns each
// of its entries into an item; each sub-folder the walk may enter becomes a slot, which a reader
// later resolves: it looks the sub-folder up, decides whether the walk enters it and, if so,
// lists it as a node of its own. The walk then replays the items in order, so what it finds,
// counts and reports does not depend on which thread read what, or when.

// One step of a folder's listing, in the listing's order.
struct TScanItem
{
    enum TKind : std::uint8_t
    {
        Content,     // FA files and the like (one progress step each), FB entries passed quietly
        NameNotHeld, // a sub-folder whose name cannot be held exactly
        TooLong,     // a sub-folder whose path would pass PATH_MAX; FA, FB: its name in FNames
        Slot,        // sub-folder FA: see the node's FSlots
        Broke,       // the listing broke off here with error FA
    };
    TKind FKind = Content;
    std::uint32_t FA = 0;
    std::uint32_t FB = 0;
};

struct TScanNode;

// What the lookup of a sub-folder decided.
enum class TSlotOutcome : std::uint8_t
{
    Vanished,     // gone since the listing: nothing
    LookUpFailed, // content; FError, when non-zero, says why it could not be opened either
    Content,      // not a folder any more, a mount point, another device
    FixedTree,    // a tree the walk never enters: content
    Entered,      // FChild; content as well when FFixedFolder
    Stopped,      // the job was stopped before it was decided
};

struct TScanSlot
{
    enum TState : std::uint8_t
    {
        Unclaimed,
        Claimed,
        Resolved,
    };
    std::atomic<std::uint8_t> FState{Unclaimed};
    TSlotOutcome FOutcome = TSlotOutcome::Vanished;
    bool FFixedFolder = false;
    bool FHasInfo = false; // FInfo was taken with the listing
    int FError = 0;
    std::uint32_t FNameOffset = 0; // into the node's FNames, NUL-terminated
    std::uint32_t FNameLength = 0;
    platform::TFolderInfo FInfo;
    TScanNode* FChild = nullptr; // owned by the slot until the walk takes it
};

// How a folder's own opening went.
enum class TNodeOpen : std::uint8_t
{
    Listed,
    Excluded, // matched the exclusion list: not opened, content for its parent
    Vanished,
    Failed, // FError
    Stopped,
};

// Aligned so that what the walk reads of every folder is one line, and what the claims change
// another.
struct alignas(64) TScanNode
{
    // Made by the reader that claimed it; read-only once its slot is resolved.
    TScanNode* FParent = nullptr; // null for a root
    std::vector<TScanItem> FItems;
    std::unique_ptr<TScanSlot[]> FSlots;
    std::uint32_t FSlotCount = 0;
    int FDepth = 0;
    int FError = 0;
    int FQueue = -1; // the reader's queue it went into, if it has slots to claim
    // The reader that listed it (-1: the walk): the walk hands it back to be freed there, in the
    // heap it came from, and FFreedNext links it into that reader's list.
    int FReader = -1;
    TNodeOpen FOpen = TNodeOpen::Listed;
    bool FVolumeRoot = false;
    bool FFixed = false;    // never reported
    std::size_t FBytes = 0; // counted against the readers' memory budget
    TScanNode* FFreedNext = nullptr;
    // A root's: the folder opened at the start, from which anything below is opened by path.
    platform::TFileDescriptor FAnchor;
    std::string FName;    // inside its parent; a root's whole path
    TFoundFolder FFolder; // what the scan reports of it if it is empty
    std::uint64_t FDevice = 0;
    std::size_t FPathLen = 0; // bytes of FPath's encoding, its trailing "/" included
    TExclusionMatcher::TState FMatchState = TExclusionMatcher::KStart;
    std::string FNames;
    TJunkFiles FJunkFiles; // with the junk rule on: the folder's own junk files, as listed

    // Under the lock of the reader's queue that holds it (FQueue): its place there while it has
    // slots to claim, and the next slot to claim.
    alignas(64) TScanNode* FPrev = nullptr;
    TScanNode* FNext = nullptr;
    bool FQueued = false;
    std::uint32_t FNextSlot = 0;
    // The folder itself while slots remain to be opened from it: the queue's hold and one per
    // claim being resolved. Without it, claims open it again by its path.
    platform::TFileDescriptor FFd;
    std::atomic<std::uint32_t> FFdUsers{0};

    std::string_view NameAt(std::uint32_t offset, std::uint32_t length) const
    {
        return std::string_view(FNames.data() + offset, length);
    }
    std::size_t MemoryBytes() const
    {
        return sizeof(*this) + static_cast<std::size_t>(FFolder.FPath.capacity()) * 2 +
               FName.capacity() + FItems.capacity() * sizeof(TScanItem) + FNames.capacity() +
               FJunkFiles.capacity() * sizeof(TJunkFile) + FSlotCount * sizeof(TScanSlot);
    }
};

// Frees `node` and every node below it that the walk has not taken, without recursion: a chain
// can be thousands of folders deep.
void FreeScanTree(TScanNode* node);
