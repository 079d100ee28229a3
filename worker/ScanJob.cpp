// SPDX-License-Identifier: MIT
// The scan job: a depth-first walk with an explicit stack that reports every folder holding
// nothing but empty folders. Readers (or the walk itself, with one thread) read each folder and
// decide what each entry is; the walk replays those decisions in the listing's order, so its
// results and progress are the same at every thread count.
#include "worker/Unit_ScanThread.h"

#include "common/ExclusionMatcher.h"
#include "platform/fs/DiskKind.h"
#include "platform/fs/FolderInfo.h"
#include "worker/ScanFolderReader.h"
#include "worker/ScanProgress.h"
#include "worker/ScanReaders.h"
#include "worker/ScanRoot.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>
#include <vector>

namespace {

void Prefetch(const void* p)
{
#if defined(__GNUC__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

// A folder on the walk's stack.
struct TLevel
{
    TScanNode* FNode = nullptr;
    std::int64_t FCount = 0;
    std::uint32_t FItem = 0; // the next of the node's items to replay
    // A root's slot in the readers' top node; none for a folder below a root or a root that is
    // never read.
    static constexpr std::uint32_t KNoSlot = static_cast<std::uint32_t>(-1);
    std::uint32_t FRootSlot = KNoSlot;
    bool FStarted = false;
    bool FVanished = false;
    bool FNameSkipped = false; // a name it holds was passed over and said so
};

} // namespace

void TQuilletThread::DoScan()
{
    ClearResults();
    TScanProgress progress;
    const qsizetype roots = FScanRoots.size();
    FProgressMax = roots > INT32_MAX / 10000 ? INT32_MAX : static_cast<std::int32_t>(roots * 10000);
    SetProgress(0);

    // Shared with the readers: one a stop leaves in the kernel still applies it afterwards.
    const auto matcher = std::make_shared<const TExclusionMatcher>(FExcludes);
    const TExclusionMatcher& exclusions = *matcher;
    TDateTexts dates;
    std::vector<TLevel> stack;
    bool currentShown = false;

    std::vector<std::uint64_t> devices;
    // A root costs a few lookups, which a share makes slow: a stop among many roots ends here.
    for (qsizetype i = roots - 1; i >= 0 && !ShouldStop(); --i) {
        auto* root = new TScanNode;
        stack.push_back({root});
        root->FFolder.FPath = FScanRoots[i];
        root->FName = QFile::encodeName(root->FFolder.FPath).toStdString();
        const platform::TFolderInfo info = platform::StatPath(root->FName.c_str());
        root->FDevice = info.FDevice;
        root->FFolder.FId = info.Id();
        root->FVolumeRoot = platform::IsVolumeRoot(root->FName);
        // A volume root has no entry of its own to take a date from, like a drive root.
        if (info.FStatus == platform::TInfoStatus::Ok && !root->FVolumeRoot)
            root->FFolder.FDate = dates.Of(info.FCreated);
        root->FPathLen = root->FName.size();
        const TFixedExclusion::TKind fixed = FFixedExclusion.OfGivenPath(root->FFolder.FPath);
        root->FFixed = fixed != TFixedExclusion::TKind::None;
        if (exclusions.Feed(root->FMatchState, root->FName) ||
            fixed == TFixedExclusion::TKind::Tree ||
            CheckScanRoot(root->FFolder.FPath) != TScanRootVerdict::Accepted) {
            root->FOpen = TNodeOpen::Excluded;
        } else if (info.FStatus != platform::TInfoStatus::Ok) {
            // Without its device the walk would take every sub-folder for another volume's.
            root->FOpen = info.FStatus == platform::TInfoStatus::Vanished ? TNodeOpen::Vanished
                                                                          : TNodeOpen::Failed;
            root->FError = info.FError != 0 ? info.FError : EIO;
        }
        devices.push_back(info.FDevice);
    }
    std::vector<TScanNode*> listed; // the roots to read, in the walk's order
    for (auto r = stack.rbegin(); r != stack.rend(); ++r) {
        if (r->FNode->FOpen != TNodeOpen::Listed)
            continue;
        r->FRootSlot = static_cast<std::uint32_t>(listed.size());
        listed.push_back(r->FNode);
    }

    const TScanRules rules{&exclusions, &FFixedExclusion, FSkipHidden, FSkipReadOnly,
                           FJunk.Empty() ? nullptr : &FJunk};
    const int threads = FScanThreads > 0 ? FScanThreads : platform::DefaultReaderCount(devices);
    // Where a folder may never answer, the walk leaves every read to a reader, so that a stop
    // can always leave one behind.
    const bool mayHang = std::any_of(devices.begin(), devices.end(), [](std::uint64_t d) {
        return d != 0 && platform::IsOnSharedFilesystem(d);
    });
    TScanReaderOptions options;
    options.FWalkReads = !mayHang;
    options.FExclusions = matcher;
    options.FReaders = threads > 1 || mayHang ? AffordableScanReaders(std::min(threads, 64)) : 0;
    options.FDescriptors = FScanDescriptors != KScanDefault
                               ? FScanDescriptors
                               : DefaultScanDescriptors(std::max(options.FReaders, 1));
    if (FScanMemoryBudget != KScanDefault)
        options.FMemoryBudget = FScanMemoryBudget;
    options.FJobStop = &FStopRequested;
    TScanReaders readers(rules, options, listed);
    const std::function<bool()> stopAsked = [this] {
        return ShouldStop();
    };
    SetScanWake([&readers] { readers.Interrupt(); });

    // A wait names the folder it waits in, whatever was last shown: a read that never returns
    // must be seen where it hangs.
    const auto await = [&](TScanNode& node, std::uint32_t k, const TScanNode& shown) {
        if (node.FSlots[k].FState.load(std::memory_order_acquire) != TScanSlot::Resolved)
            SetCurrentPath(shown.FFolder.FPath);
        return readers.Await(node, k, stopAsked);
    };

    // A folder's listing has ended: report it if empty, hand its count to its parent, pop it.
    const auto endFolder = [&] {
        TLevel& f = stack.back();
        TScanNode& n = *f.FNode;
        const std::int64_t w = TScanProgress::WeightOf(n.FDepth);
        if (f.FCount == 0 && !f.FVanished) {
            if (!(n.FDepth == 0 && n.FVolumeRoot) && !n.FFixed) {
                if (!FJunk.Empty())
                    n.FFolder.FJunk = std::move(n.FJunkFiles);
                FFound.push_back(n.FFolder);
                FEmptyFound.store(static_cast<std::int64_t>(FFound.size()),
                                  std::memory_order_relaxed);
            }
            progress.EmptyFolderStep(w);
        }
        if (stack.size() > 1) {
            TLevel& below = stack[stack.size() - 2];
            if (n.FDepth > 0)
                below.FCount += f.FCount;
            progress.FinishingStep(w);
        }
        SetProgress(progress.Counter());
        readers.Free(f.FNode);
        stack.pop_back();
        currentShown = false;
    };

    // Replays one step of the folder on top; false when the job stops.
    const auto step = [&]() -> bool {
        TLevel& f = stack.back();
        TScanNode& n = *f.FNode;
        if (!currentShown) {
            OfferCurrentPath(n.FFolder.FPath);
            currentShown = true;
        }
        if (!f.FStarted) {
            f.FStarted = true;
            if (f.FRootSlot != TLevel::KNoSlot &&
                (!await(readers.Top(), f.FRootSlot, n) ||
                 readers.Top().FSlots[f.FRootSlot].FOutcome == TSlotOutcome::Stopped))
                return false;
            switch (n.FOpen) {
            case TNodeOpen::Stopped:
                return false;
            case TNodeOpen::Excluded:
                f.FCount = 1;
                endFolder();
                return true;
            case TNodeOpen::Vanished: // simply gone
                f.FVanished = true;
                endFolder();
                return true;
            case TNodeOpen::Failed: // may hold anything: not empty
                f.FCount = 1;
                FPassedOver.push_back({n.FFolder.FPath, n.FError});
                endFolder();
                return true;
            case TNodeOpen::Listed:
                break;
            }
            // Written by another thread: fetched together rather than one miss after the other.
            Prefetch(n.FItems.data());
            if (n.FSlotCount > 0)
                Prefetch(&n.FSlots[0]);
            FFoldersRead.store(FFoldersRead.load(std::memory_order_relaxed) + 1,
                               std::memory_order_relaxed);
        }
        if (f.FItem == n.FItems.size()) {
            endFolder();
            return true;
        }
        const TScanItem item = n.FItems[f.FItem++];
        const std::int64_t w = TScanProgress::WeightOf(n.FDepth);
        switch (item.FKind) {
        case TScanItem::Content:
            // Files, links (never followed), devices and the like are all content, and a
            // file's step; hidden and read-only entries pass quietly.
            f.FCount += item.FA + item.FB;
            for (std::uint32_t k = 0; k < item.FA; ++k) {
                progress.FileStep(w);
                SetProgress(progress.Counter());
            }
            return true;
        case TScanItem::NameNotHeld:
            ++f.FCount;
            if (!f.FNameSkipped)
                FPassedOver.push_back({n.FFolder.FPath, 0});
            f.FNameSkipped = true;
            return true;
        case TScanItem::TooLong:
            ++f.FCount;
            FPassedOver.push_back(
                {ChildPath(n.FFolder.FPath, n.NameAt(item.FA, item.FB)), ENAMETOOLONG});
            return true;
        case TScanItem::Broke: // part of the listing is unknown
            ++f.FCount;
            FPassedOver.push_back({n.FFolder.FPath, static_cast<int>(item.FA)});
            return true;
        case TScanItem::Slot:
            break;
        }
        if (!await(n, item.FA, n))
            return false;
        TScanSlot& slot = n.FSlots[item.FA];
        switch (slot.FOutcome) {
        case TSlotOutcome::Stopped:
            return false;
        case TSlotOutcome::Vanished:
            return true;
        case TSlotOutcome::LookUpFailed:
            ++f.FCount;
            if (slot.FError != 0)
                FPassedOver.push_back(
                    {ChildPath(n.FFolder.FPath, n.NameAt(slot.FNameOffset, slot.FNameLength)),
                     slot.FError});
            return true;
        case TSlotOutcome::Content:
        case TSlotOutcome::FixedTree:
            ++f.FCount;
            return true;
        case TSlotOutcome::Entered:
            break;
        }
        if (slot.FFixedFolder)
            ++f.FCount; // it stays whatever it holds, so the folder above can never be emptied
        TScanNode* child = std::exchange(slot.FChild, nullptr);
        // Most folders hold no folder, so the next slots come soon. Written by other threads,
        // each would be a miss after a miss: fetched some steps ahead, a slot, then its folder,
        // then what the folder holds.
        const auto resolvedChild = [&n](std::uint32_t k) -> const TScanNode* {
            if (k >= n.FSlotCount)
                return nullptr;
            const TScanSlot& ahead = n.FSlots[k];
            return ahead.FState.load(std::memory_order_acquire) == TScanSlot::Resolved
                       ? ahead.FChild
                       : nullptr;
        };
        if (item.FA + 4 < n.FSlotCount)
            Prefetch(&n.FSlots[item.FA + 4]);
        if (const TScanNode* later = resolvedChild(item.FA + 2))
            Prefetch(later);
        if (const TScanNode* next = resolvedChild(item.FA + 1))
            Prefetch(next->FItems.data());
        stack.push_back({child}); // invalidates f
        currentShown = false;
        return true;
    };

    while (!stack.empty() && !ShouldStop() && step()) {
    }

    // The readers are gone when it returns true; the ones still in a call keep what they may
    // touch, and the rest of the tree goes with the last of them.
    SetScanWake({});
    const bool ended = readers.Stop();
    std::vector<TScanNode*> left;
    for (const TLevel& level : stack)
        left.push_back(level.FNode);
    if (!ended) {
        readers.LeaveBehind(std::move(left));
        left.clear();
    }
    // Done before the memory goes: freeing what was read ahead takes longer than the stop
    // itself, and touches nothing the results are made of.
    FScanDone = true;
    if (FScanEnded)
        FScanEnded();
    for (TScanNode* node : left)
        FreeScanTree(node);
}
