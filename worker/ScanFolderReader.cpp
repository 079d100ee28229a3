// SPDX-License-Identifier: MIT
// How the scan reads one folder: the rules of the walk for every entry, applied where the folder
// is read, so that the walk itself only replays what they decided.
#include "worker/ScanFolderReader.h"

#include "platform/fs/Descriptors.h"
#include "platform/fs/EntryName.h"
#include "platform/fs/FileFacts.h"
#include "platform/fs/OpenBelow.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>

// Turns one folder into a node the walk can replay: ListNode reads the listing and ItemsOf sorts
// it into items in listing order, with a slot for each sub-folder that still needs a decision.
// ResolveSlot later settles one slot and, when the folder is entered, fills a child node and
// passes it back to ListNode, so each call goes down one level. ReopenNode gives a descriptor for
// a node from its root's FAnchor, which ListNode must have set. The listing, pending slots, date
// text and path buffers live in the scratch and are overwritten by later calls.
const QString& TDateTexts::Of(std::int64_t unixSeconds)
{
    if (!FDay.Covers(unixSeconds)) {
        char buffer[11];
        const std::string_view text = platform::FormatFolderDate(unixSeconds, buffer);
        FText = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
        FDay = platform::FolderDayOf(unixSeconds);
    }
    return FText;
}

// Made in one allocation when the name is ASCII, as nearly all are: there is one per folder.
QString ChildPath(const QString& parent, std::string_view name)
{
    const bool ascii = std::all_of(name.begin(), name.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) {
        // A leading U+FEFF is part of the name, not a byte-order mark to drop.
        const bool mark = name.starts_with("\xEF\xBB\xBF");
        if (mark)
            name.remove_prefix(3);
        return parent + (mark ? QString(QChar(0xFEFF)) : QString()) +
               QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) +
               QLatin1Char('/');
    }
    QString path(parent.size() + static_cast<qsizetype>(name.size()) + 1, Qt::Uninitialized);
    QChar* out = std::copy(parent.cbegin(), parent.cend(), path.data());
    for (const char c : name)
        *out++ = QLatin1Char(c);
    *out = QLatin1Char('/');
    return path;
}

namespace {

// Neighbouring content merges into one item: a file followed by a hidden entry becomes FA 1, FB 1.
// Both numbers make the folder non-empty for the walk, but only FA gives progress steps. Any other
// item in between starts a new run, which keeps the listing's order.
void AddContent(TScanNode& node, std::uint32_t files, std::uint32_t quiet)
{
    if (node.FItems.empty() || node.FItems.back().FKind != TScanItem::Content)
        node.FItems.push_back({TScanItem::Content, 0, 0});
    node.FItems.back().FA += files;
    node.FItems.back().FB += quiet;
}

// Gives an offset, not a pointer, since FNames may move as it grows. "ab" then "cde" land at 0 and
// 3; the terminator lets a stored name be passed on as a C string.
std::uint32_t KeepName(TScanNode& node, std::string_view name)
{
    const auto offset = static_cast<std::uint32_t>(node.FNames.size());
    node.FNames.append(name.data(), name.size());
    node.FNames.push_back('\0');
    return offset;
}

// The entries of a listing as the walk takes them: hidden and read-only ones pass quietly,
// files are content, sub-folders are slots unless their name or path rules them out at once.
// False when `stop` comes while it looks entries up.
bool ItemsOf(TScanNode& node, const TScanRules& rules, TReadScratch& scratch,
             const platform::TStopFlags& stop)
{
    const platform::TFolderListing& listing = scratch.FListing;
    scratch.FPending.clear();
    for (const platform::TListedEntry& e : listing.FEntries) {
        if (e.IsStretch()) {
            AddContent(node, e.FContent, e.FQuiet);
            continue;
        }
        const std::string_view name = listing.Name(e);
        if (rules.FJunk != nullptr && e.FType == platform::TEntryType::File &&
            rules.FJunk->Matches(name)) {
            // Junk, hidden or not, counts as nothing: kept with what it is now, so that the
            // delete moves only this very file, unchanged.
            TJunkFile junk{std::string(name), {}};
            int error = 0;
            switch (
                platform::LookUpFileAt(listing.FHandle.Get(), name.data(), junk.FFacts, error)) {
            case platform::TFileLookUp::Regular:
                node.FJunkFiles.push_back(std::move(junk));
                continue;
            case platform::TFileLookUp::Vanished:
                continue;
            case platform::TFileLookUp::Other:
            case platform::TFileLookUp::Failed:
                AddContent(node, 1, 0);
                continue;
            }
        }
        if (rules.FSkipHidden && platform::IsHiddenName(name)) {
            AddContent(node, 0, 1);
            continue;
        }
        platform::TFolderInfo info;
        if (rules.FSkipReadOnly) {
            // A lookup each: on a slow share a large folder takes long enough to want a stop.
            if (stop.Raised())
                return false;
            info = platform::StatAt(listing.FHandle.Get(), name.data());
            if (info.FReadOnly) {
                AddContent(node, 0, 1);
                continue;
            }
        }
        if (e.FType != platform::TEntryType::Folder) {
            AddContent(node, 1, 0);
            continue;
        }
        if (!platform::IsNameHeldExactly(name)) {
            node.FItems.push_back({TScanItem::NameNotHeld, 0, 0});
            continue;
        }
        if (node.FPathLen + name.size() + 1 >= platform::KPathMax) {
            const std::uint32_t offset = KeepName(node, name);
            node.FItems.push_back(
                {TScanItem::TooLong, offset, static_cast<std::uint32_t>(name.size())});
            continue;
        }
        const std::uint32_t offset = KeepName(node, name);
        node.FItems.push_back(
            {TScanItem::Slot, static_cast<std::uint32_t>(scratch.FPending.size()), 0});
        scratch.FPending.push_back(
            {offset, static_cast<std::uint32_t>(name.size()), rules.FSkipReadOnly, info});
    }
    node.FSlotCount = static_cast<std::uint32_t>(scratch.FPending.size());
    if (node.FSlotCount == 0)
        return true;
    node.FSlots = std::make_unique<TScanSlot[]>(node.FSlotCount);
    for (std::uint32_t i = 0; i < node.FSlotCount; ++i) {
        const TReadScratch::TPending& p = scratch.FPending[i];
        TScanSlot& slot = node.FSlots[i];
        slot.FNameOffset = p.FOffset;
        slot.FNameLength = p.FLength;
        slot.FHasInfo = p.FHasInfo;
        slot.FInfo = p.FInfo;
    }
    return true;
}

} // namespace

void ListNode(TScanNode& node, int parentFd, const TScanRules& rules, TReadScratch& scratch,
              const platform::TStopFlags& stop)
{
    const bool root = node.FParent == nullptr;
    platform::TListingShape shape;
    // Read-only files need a lookup of their own, and junk files a look at their names.
    shape.FOthersCounted = !rules.FSkipReadOnly && rules.FJunk == nullptr;
    shape.FHiddenQuiet = rules.FSkipHidden;
    int error = 0;
    platform::TFolderListing& listing = scratch.FListing;
    const platform::TListingStatus status = platform::ReadListing(
        parentFd, node.FName.c_str(), root || rules.FSkipReadOnly || rules.FJunk != nullptr, shape,
        scratch.FBuffer, listing, error, stop);
    switch (status) {
    case platform::TListingStatus::Stopped:
        node.FOpen = TNodeOpen::Stopped;
        listing.FHandle.Reset();
        return;
    case platform::TListingStatus::NotListed:
        node.FOpen = error == ENOENT ? TNodeOpen::Vanished : TNodeOpen::Failed;
        node.FError = error;
        return;
    case platform::TListingStatus::Listed:
    case platform::TListingStatus::Broke:
        break;
    }
    node.FOpen = TNodeOpen::Listed;
    if (!ItemsOf(node, rules, scratch, stop)) {
        node.FOpen = TNodeOpen::Stopped;
        node.FItems.clear();
        listing.FHandle.Reset();
        return;
    }
    if (status == platform::TListingStatus::Broke)
        node.FItems.push_back({TScanItem::Broke, static_cast<std::uint32_t>(error), 0});
    if (root)
        node.FAnchor = std::move(listing.FHandle);
    else if (node.FSlotCount > 0)
        node.FFd = std::move(listing.FHandle);
    listing.FHandle.Reset(); // a folder whose sub-folders all pass quietly: nothing to open from it
    node.FBytes = node.MemoryBytes();
}

bool ResolveSlot(TScanNode& parent, std::uint32_t k, int parentFd, TScanNode& child,
                 const TScanRules& rules, TReadScratch& scratch, const platform::TStopFlags& stop)
{
    TScanSlot& slot = parent.FSlots[k];
    if (stop.Raised()) {
        slot.FOutcome = TSlotOutcome::Stopped;
        return false;
    }
    if (parentFd < 0) {
        // Its folder could not be opened again: unknown, and said so with the reason.
        slot.FOutcome = TSlotOutcome::LookUpFailed;
        slot.FError = scratch.FReopenError != 0 ? scratch.FReopenError : EBADF;
        return false;
    }
    const std::string_view name = parent.NameAt(slot.FNameOffset, slot.FNameLength);
    const platform::TFolderInfo info =
        slot.FHasInfo ? slot.FInfo : platform::StatAt(parentFd, name.data());
    if (info.FStatus == platform::TInfoStatus::Vanished) {
        slot.FOutcome = TSlotOutcome::Vanished;
        return false;
    }
    if (info.FStatus == platform::TInfoStatus::Failed) {
        // A folder that cannot be looked up (its parent may be listed but not searched) is
        // passed over; opening it tells why.
        slot.FOutcome = TSlotOutcome::LookUpFailed;
        int error = 0;
        if (parentFd >= 0 && !platform::OpenFolderAt(parentFd, name.data(), error)) {
            if (error != ENOENT)
                slot.FError = error;
        } else {
            // It opens, yet its lookup failed (an I/O error): still unknown, and said so.
            slot.FError = info.FError != 0 ? info.FError : EIO;
        }
        return false;
    }
    if (!info.FIsFolder || info.FMountRoot || info.FDevice != parent.FDevice) {
        slot.FOutcome = TSlotOutcome::Content; // another filesystem, or no longer a folder
        return false;
    }
    QString path = ChildPath(parent.FFolder.FPath, name);
    const TFixedExclusion::TKind fixed =
        rules.FFixed->Of(path, parent.FDepth == 0 && parent.FVolumeRoot);
    if (fixed == TFixedExclusion::TKind::Tree) {
        slot.FOutcome = TSlotOutcome::FixedTree;
        return false;
    }
    child.FParent = &parent;
    child.FName = name;
    child.FFolder.FPath = std::move(path);
    child.FFolder.FDate = scratch.FDates.Of(info.FCreated);
    child.FFolder.FId = info.Id();
    child.FDevice = info.FDevice;
    child.FPathLen = parent.FPathLen + name.size() + 1;
    child.FDepth = parent.FDepth + 1;
    child.FFixed = fixed != TFixedExclusion::TKind::None;
    child.FMatchState = parent.FMatchState;
    if (rules.FExclusions->Feed(child.FMatchState, name) ||
        rules.FExclusions->Feed(child.FMatchState, "/")) {
        child.FOpen = TNodeOpen::Excluded;
        child.FBytes = child.MemoryBytes();
    } else {
        ListNode(child, parentFd, rules, scratch, stop);
    }
    slot.FFixedFolder = child.FFixed;
    slot.FChild = &child;
    slot.FOutcome = TSlotOutcome::Entered;
    return true;
}

platform::TFileDescriptor ReopenNode(const TScanNode& node, TReadScratch& scratch)
{
    std::vector<const TScanNode*>& way = scratch.FWay;
    way.clear();
    const TScanNode* root = &node;
    for (; root->FParent != nullptr; root = root->FParent)
        way.push_back(root);
    std::string& relative = scratch.FRelative;
    relative.clear();
    for (auto n = way.rbegin(); n != way.rend(); ++n) {
        if (!relative.empty())
            relative.push_back('/');
        relative += (*n)->FName;
    }
    int error = 0;
    platform::TFileDescriptor fd =
        platform::OpenFolderBelow(root->FAnchor.Get(), relative.c_str(), error);
    scratch.FReopenError = fd ? 0 : error;
    return fd;
}
