// SPDX-License-Identifier: MIT
// The readers' claims: each reader works from its own queue, depth first, and takes the oldest
// work of another when its own runs out; the walk takes the slot it waits for itself.
#include "worker/ScanReaderPool.h"

#include <algorithm>
#include <fcntl.h>

namespace {

// A claim on a folder whose descriptor the readers let go: it is opened again by its path.
constexpr int KReopen = -2;

void Pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// How long the walk spins for a slot being read before it sleeps: about what a read of a small
// folder takes, far less than the sleep and wake-up it saves.
constexpr int KAwaitSpins = 500;

} // namespace

bool TScanReaderPool::UnderBudget() const
{
    return FLiveBytes.load(std::memory_order_seq_cst) <
           static_cast<std::ptrdiff_t>(FOptions.FMemoryBudget);
}

bool TScanReaderPool::UnderHardBudget() const
{
    return FLiveBytes.load(std::memory_order_seq_cst) / 2 <
           static_cast<std::ptrdiff_t>(FOptions.FMemoryBudget);
}

bool TScanReaderPool::WorkLeft() const
{
    if (FAwaitedPosted.load(std::memory_order_seq_cst))
        return true;
    if (!UnderHardBudget())
        return false;
    if (FTopQueued.load(std::memory_order_seq_cst) &&
        FHeldFds.load(std::memory_order_seq_cst) < FOptions.FDescriptors)
        return true;
    for (int i = 0; i < FReaderCount; ++i)
        if (FQueues[i].FSize.load(std::memory_order_seq_cst) > 0)
            return true;
    return false;
}

void TScanReaderPool::WakeOne()
{
    {
        std::lock_guard lock(FSleepLock);
    }
    FWork.notify_one();
}

void TScanReaderPool::LinkNewestLocked(TQueue& queue, TScanNode& node, TScanNode* below)
{
    // Right under the claim's earlier folder while that waits there, so that the reader takes
    // them in the walk's order; else the newest.
    TScanNode* after = below != nullptr && below->FQueued ? below : nullptr;
    TScanNode* prev = after != nullptr ? after->FPrev : queue.FNewest;
    node.FNext = after;
    node.FPrev = prev;
    (prev != nullptr ? prev->FNext : queue.FOldest) = &node;
    (after != nullptr ? after->FPrev : queue.FNewest) = &node;
    node.FQueued = true;
    if (&node == &FTop)
        FTopQueued.store(true, std::memory_order_seq_cst);
    else
        queue.FSize.fetch_add(1, std::memory_order_seq_cst);
}

void TScanReaderPool::UnlinkLocked(TQueue& queue, TScanNode& node)
{
    (node.FPrev != nullptr ? node.FPrev->FNext : queue.FOldest) = node.FNext;
    (node.FNext != nullptr ? node.FNext->FPrev : queue.FNewest) = node.FPrev;
    node.FPrev = node.FNext = nullptr;
    node.FQueued = false;
    if (&node == &FTop)
        FTopQueued.store(false, std::memory_order_relaxed);
    else
        queue.FSize.fetch_sub(1, std::memory_order_relaxed);
}

bool TScanReaderPool::BlockedLocked(const TScanNode& node)
{
    // A root ahead of the walk keeps its anchor open until the walk is through it.
    if (&node != &FTop || FHeldFds.load(std::memory_order_relaxed) < FOptions.FDescriptors)
        return false;
    FFdsWanted.store(true, std::memory_order_seq_cst);
    return true;
}

void TScanReaderPool::ClaimLocked(TScanNode& node, std::uint32_t count, TClaim& claim,
                                  TReadScratch& scratch)
{
    claim.FNode = &node;
    claim.FSlot = node.FNextSlot;
    claim.FCount = count;
    node.FNextSlot += count;
    for (std::uint32_t i = 0; i < count; ++i) {
        TScanSlot& slot = node.FSlots[claim.FSlot + i];
        slot.FState.store(TScanSlot::Claimed, std::memory_order_relaxed);
        if (&node == &FTop) {
            claim.FChildren[i] = slot.FChild;
        } else {
            claim.FChildren[i] = scratch.FSpares.back().release();
            scratch.FSpares.pop_back();
        }
    }
    if (&node == &FTop) {
        claim.FParentFd = AT_FDCWD;                       // a root is opened by its path
        FHeldFds.fetch_add(1, std::memory_order_relaxed); // for its anchor, until it is freed
    } else if (node.FFd) {
        node.FFdUsers.fetch_add(1, std::memory_order_relaxed);
        claim.FParentFd = node.FFd.Get();
        claim.FUsesFd = true;
    } else if (node.FParent == nullptr) {
        claim.FParentFd = node.FAnchor.Get(); // a root's stays open while it is walked
    } else {
        claim.FParentFd = KReopen;
    }
    claim.FMore = node.FNextSlot < node.FSlotCount;
    if (!claim.FMore) {
        UnlinkLocked(FQueues[node.FQueue], node);
        claim.FEndsHold = node.FFd && &node != &FTop;
    }
}

bool TScanReaderPool::PickFrom(TQueue& queue, bool newest, TClaim& claim, TReadScratch& scratch,
                               bool single)
{
    std::lock_guard lock(queue.FLock);
    TScanNode* node = newest ? queue.FNewest : queue.FOldest;
    while (node != nullptr && BlockedLocked(*node))
        node = newest ? node->FPrev : node->FNext;
    if (node == nullptr)
        return false;
    // A quarter of a share of what is left for each reader, so that only a wide folder is
    // claimed a run at a time (a run's sub-trees are read one after the other by one reader)
    // and its slots are spread over them all; roots one at a time.
    // On a share a read waits far longer than any lock: one slot at a time, never behind
    // another's read.
    std::uint32_t count = 1;
    if (node != &FTop && !single && FOptions.FWalkReads) {
        const std::uint32_t left = node->FSlotCount - node->FNextSlot;
        count = left / static_cast<std::uint32_t>(4 * std::max(1, FReaderCount));
        count = std::clamp<std::uint32_t>(
            count, 1, std::min<std::uint32_t>(KMaxBatch, static_cast<std::uint32_t>(left)));
        count = std::min<std::uint32_t>(count, static_cast<std::uint32_t>(scratch.FSpares.size()));
    }
    ClaimLocked(*node, count, claim, scratch);
    claim.FMore = claim.FMore || queue.FSize.load(std::memory_order_relaxed) > 0;
    return true;
}

bool TScanReaderPool::PickAwaited(TClaim& claim, TReadScratch& scratch)
{
    std::lock_guard awaited(FAwaitedLock);
    TScanNode* node = FAwaitedNode;
    FAwaitedNode = nullptr;
    FAwaitedPosted.store(false, std::memory_order_relaxed);
    if (node == nullptr) // alive while set: the walk waits for it
        return false;
    TQueue& queue = FQueues[node->FQueue];
    std::lock_guard lock(queue.FLock);
    if (!node->FQueued || node->FNextSlot != FAwaitedSlot)
        return false;                      // claimed meanwhile
    ClaimLocked(*node, 1, claim, scratch); // the walk's next folder, budget or not
    return true;
}

bool TScanReaderPool::Pick(int reader, TClaim& claim, TReadScratch& scratch)
{
    if (FAwaitedPosted.load(std::memory_order_relaxed) && PickAwaited(claim, scratch))
        return true;
    if (!UnderHardBudget()) {
        FRoomWanted.store(true, std::memory_order_seq_cst);
        return false;
    }
    // Where the walk caught up with the readers, or past the budget, the part of the tree the
    // walk is in comes first: else the walk would read that part alone while what the readers
    // hold waits further on. One slot at a time, spread over every reader, and their folders
    // stay in that queue, in the walk's order.
    if (FWalkHungry.load(std::memory_order_relaxed) || !UnderBudget()) {
        const int q = FWalkQueue.load(std::memory_order_relaxed);
        if (q >= 0 && q != reader && PickFrom(FQueues[q], true, claim, scratch, true)) {
            claim.FQueue = q;
            return true;
        }
    }
    if (PickFrom(FQueues[reader], true, claim, scratch))
        return true;
    for (int i = 1; i < FReaderCount; ++i) {
        TQueue& queue = FQueues[(reader + i) % FReaderCount];
        if ((queue.FSize.load(std::memory_order_relaxed) > 0 ||
             (&queue == &FQueues[0] && FTopQueued.load(std::memory_order_relaxed))) &&
            PickFrom(queue, false, claim, scratch))
            return true;
    }
    return false;
}

void TScanReaderPool::LetGo(TScanNode& node)
{
    if (node.FFdUsers.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    node.FFd.Reset();
    FHeldFds.fetch_sub(1, std::memory_order_relaxed);
}

bool TScanReaderPool::Read(TClaim& claim, std::uint32_t i, int reader, TReadScratch& scratch,
                           platform::TFileDescriptor& reopened, const platform::TStopFlags& stops)
{
    TScanNode& parent = *claim.FNode;
    const std::uint32_t k = claim.FSlot + i;
    TScanSlot& slot = parent.FSlots[k];
    TScanNode* child = claim.FChildren[i];
    int parentFd = claim.FParentFd;
    if (parentFd == KReopen) {
        if (i == 0)
            reopened = ReopenNode(parent, scratch); // once for the whole claim
        parentFd = reopened.Get();
    }
    bool entered = false;
    if (&parent == &FTop) {
        if (stops.Raised()) {
            slot.FOutcome = TSlotOutcome::Stopped;
        } else {
            ListNode(*child, AT_FDCWD, FRules, scratch, stops);
            slot.FOutcome = TSlotOutcome::Entered;
            entered = true;
        }
        if (!child->FAnchor)
            FHeldFds.fetch_sub(1, std::memory_order_relaxed);
    } else {
        entered = ResolveSlot(parent, k, parentFd, *child, FRules, scratch, stops);
    }
    claim.FEntered[i] = entered;
    child->FReader = reader;
    if (i + 1 == claim.FCount) {
        reopened.Reset();
        if (claim.FUsesFd)
            LetGo(parent);
        if (claim.FEndsHold)
            LetGo(parent);
    }
    if (entered)
        FLiveBytes.fetch_add(static_cast<std::ptrdiff_t>(child->FBytes), std::memory_order_relaxed);
    return entered && child->FOpen == TNodeOpen::Listed && child->FSlotCount > 0;
}

void TScanReaderPool::Queue(int q, TScanNode& child, TScanNode* below)
{
    // The queue holds the folder open for its claims while the budget has room.
    if (child.FFd) {
        if (FHeldFds.fetch_add(1, std::memory_order_relaxed) < FOptions.FDescriptors) {
            child.FFdUsers.store(1, std::memory_order_relaxed); // the queue's hold
        } else {
            FHeldFds.fetch_sub(1, std::memory_order_relaxed);
            child.FFd.Reset(); // its claims open it again by its path
        }
    }
    TQueue& queue = FQueues[q];
    bool more = child.FSlotCount > 1;
    {
        std::lock_guard lock(queue.FLock);
        child.FQueue = q;
        LinkNewestLocked(queue, child, below);
        more = more || queue.FSize.load(std::memory_order_relaxed) > 1;
    }
    // Another reader only when more is left than its own reader's next claim.
    if (more && FSleeping.load(std::memory_order_seq_cst) > 0 && UnderHardBudget())
        WakeOne();
}

void TScanReaderPool::Publish(const TClaim& claim, std::uint32_t i, TReadScratch& scratch)
{
    TScanNode& parent = *claim.FNode;
    if (!claim.FEntered[i] && &parent != &FTop) {
        if (scratch.FSpares.size() < KMaxBatch)
            scratch.FSpares.emplace_back(claim.FChildren[i]); // untouched: a later claim takes it
        else
            delete claim.FChildren[i];
    }
    // The last the reader touches of the parent at its claim's last slot: from here the walk may
    // free it.
    parent.FSlots[claim.FSlot + i].FState.store(TScanSlot::Resolved, std::memory_order_seq_cst);
    if (FWalkWaits.load(std::memory_order_seq_cst)) {
        {
            std::lock_guard lock(FDoneLock);
        }
        FDone.notify_one();
    }
}

void TScanReaderPool::Resolve(TClaim& claim, TReadScratch& scratch)
{
    platform::TFileDescriptor reopened;
    if (Read(claim, 0, -1, scratch, reopened, FWalkStops))
        Queue(claim.FNode->FQueue, *claim.FChildren[0], nullptr);
    Publish(claim, 0, scratch);
}

void TScanReaderPool::FreeHandedBack(int reader)
{
    TScanNode* node =
        FFreed[static_cast<std::size_t>(reader)].FHead.exchange(nullptr, std::memory_order_acquire);
    while (node != nullptr)
        delete std::exchange(node, node->FFreedNext);
}

void TScanReaderPool::ReaderLoop(int reader)
{
    TReadScratch scratch;
    for (;;) {
        FreeHandedBack(reader);
        while (scratch.FSpares.size() < KMaxBatch)
            scratch.FSpares.push_back(std::make_unique<TScanNode>());
        TClaim claim;
        if (FStop.load(std::memory_order_acquire) || !Pick(reader, claim, scratch)) {
            std::unique_lock lock(FSleepLock);
            if (FStopping) {
                --FRunning;
                FEnded.notify_all();
                return;
            }
            FSleeping.fetch_add(1, std::memory_order_seq_cst);
            if (!WorkLeft())
                FWork.wait(lock);
            FSleeping.fetch_sub(1, std::memory_order_relaxed);
            continue;
        }
        if (claim.FMore && FSleeping.load(std::memory_order_seq_cst) > 0 && UnderHardBudget())
            WakeOne();
        platform::TFileDescriptor reopened;
        TScanNode* below = nullptr;
        for (std::uint32_t i = 0; i < claim.FCount; ++i) {
            if (Read(claim, i, reader, scratch, reopened, FStops)) {
                Queue(claim.FQueue >= 0 ? claim.FQueue : reader, *claim.FChildren[i], below);
                below = claim.FChildren[i];
            }
            Publish(claim, i, scratch);
        }
    }
}

bool TScanReaderPool::Await(TScanNode& node, std::uint32_t k,
                            const std::function<bool()>& stopAsked)
{
    TScanSlot& slot = node.FSlots[k];
    if (slot.FState.load(std::memory_order_acquire) == TScanSlot::Resolved) {
        // The readers leave the walk's part only once they are well ahead there: else the walk
        // would catch up with its one reader again at once.
        if (FWalkHungry.load(std::memory_order_relaxed) && ++FFedInARow == KFedInARow)
            FWalkHungry.store(false, std::memory_order_relaxed); // the walk's alone to set
        return true;
    }
    FFedInARow = 0;
    // Not on a share: there lookups in one folder may be answered one at a time (FUSE without
    // parallel folder operations), and readers spread over many folders read more at once.
    if (FOptions.FWalkReads && !FWalkHungry.load(std::memory_order_relaxed))
        FWalkHungry.store(true, std::memory_order_relaxed);
    if (FWalkScratch.FSpares.empty())
        FWalkScratch.FSpares.push_back(std::make_unique<TScanNode>());
    if (FWalkQueue.load(std::memory_order_relaxed) != node.FQueue) { // the walk's alone to set
        FWalkQueue.store(node.FQueue, std::memory_order_seq_cst);
        if (FRoomWanted.load(std::memory_order_seq_cst))
            WakeForRoom(); // readers held back may have room again for the walk's new part
    }
    bool posted = false;
    if (slot.FState.load(std::memory_order_relaxed) == TScanSlot::Unclaimed) {
        TClaim claim;
        {
            TQueue& queue = FQueues[node.FQueue];
            std::lock_guard lock(queue.FLock);
            if (slot.FState.load(std::memory_order_relaxed) == TScanSlot::Unclaimed) {
                // No reader has come to it: the walk reads it itself, where it may, rather than
                // wait for one. Where a read may hang, a reader takes it first of all.
                if (FOptions.FWalkReads)
                    ClaimLocked(node, 1, claim, FWalkScratch);
                else
                    posted = true;
            }
        }
        if (claim.FNode != nullptr) {
            Resolve(claim, FWalkScratch);
            return true;
        }
        if (posted) {
            {
                std::lock_guard lock(FAwaitedLock);
                FAwaitedNode = &node;
                FAwaitedSlot = k;
                FAwaitedPosted.store(true, std::memory_order_seq_cst);
            }
            if (FSleeping.load(std::memory_order_seq_cst) > 0)
                WakeOne();
        }
    }
    bool resolved = false;
    // On a share a read takes milliseconds, and the walk sleeps at once.
    const int spins = FOptions.FWalkReads ? KAwaitSpins : 0;
    for (int i = 0; i < spins && !resolved; ++i) {
        resolved = slot.FState.load(std::memory_order_acquire) == TScanSlot::Resolved;
        Pause();
    }
    // A reader has it: rather than sleep, the walk reads what comes next where it waits.
    while (!resolved && FOptions.FWalkReads && !FStop.load(std::memory_order_relaxed) &&
           !stopAsked()) {
        const int q = FWalkQueue.load(std::memory_order_relaxed);
        if (FWalkScratch.FSpares.empty())
            FWalkScratch.FSpares.push_back(std::make_unique<TScanNode>());
        TClaim ahead;
        if (q < 0 || !UnderHardBudget() || !PickFrom(FQueues[q], true, ahead, FWalkScratch, true))
            break;
        Resolve(ahead, FWalkScratch);
        resolved = slot.FState.load(std::memory_order_acquire) == TScanSlot::Resolved;
    }
    if (!resolved) {
        std::unique_lock lock(FDoneLock);
        FWalkWaits.store(true, std::memory_order_seq_cst);
        for (;;) {
            resolved = slot.FState.load(std::memory_order_seq_cst) == TScanSlot::Resolved;
            if (resolved || FStop.load(std::memory_order_relaxed) || stopAsked())
                break;
            FDone.wait(lock); // woken by the read or by Interrupt
        }
        FWalkWaits.store(false, std::memory_order_relaxed);
    }
    if (posted) {
        // No reader may take the node for the walk's once the walk is done with it.
        std::lock_guard lock(FAwaitedLock);
        if (FAwaitedNode == &node) {
            FAwaitedNode = nullptr;
            FAwaitedPosted.store(false, std::memory_order_relaxed);
        }
    }
    return resolved;
}

void TScanReaderPool::Interrupt()
{
    {
        std::lock_guard lock(FDoneLock);
    }
    FDone.notify_all();
}
