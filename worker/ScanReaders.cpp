// SPDX-License-Identifier: MIT
#include "worker/ScanReaders.h"

#include "platform/fs/Descriptors.h"

#include <algorithm>
#include <chrono>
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

} // namespace

std::size_t DefaultScanDescriptors(int readers)
{
    const std::size_t limit = platform::DescriptorLimit();
    const std::size_t affordable = limit / 2 > 64 ? limit / 2 - 64 : 0;
    const std::size_t wanted = std::max<std::size_t>(1024, 256 * static_cast<std::size_t>(readers));
    // Each reader may hold a folder opened again, the one it lists and a probe.
    const std::size_t reading = 3 * static_cast<std::size_t>(readers) + 3;
    const std::size_t budget = std::min(wanted, affordable);
    return budget > reading ? budget - reading : 0;
}

void FreeScanTree(TScanNode* node)
{
    std::vector<TScanNode*> left{node};
    while (!left.empty()) {
        TScanNode* n = left.back();
        left.pop_back();
        if (n == nullptr)
            continue;
        for (std::uint32_t i = 0; i < n->FSlotCount; ++i)
            if (n->FSlots[i].FState.load(std::memory_order_acquire) == TScanSlot::Resolved)
                left.push_back(std::exchange(n->FSlots[i].FChild, nullptr));
        delete n;
    }
}

TScanReaders::TScanReaders(const TScanRules& rules, const TScanReaderOptions& options,
                           const std::vector<TScanNode*>& roots)
    : FRules(rules), FOptions(options), FStops{&FStop, options.FJobStop}
{
    FTop.FSlotCount = static_cast<std::uint32_t>(roots.size());
    FTop.FSlots = std::make_unique<TScanSlot[]>(roots.size());
    for (std::size_t i = 0; i < roots.size(); ++i)
        FTop.FSlots[i].FChild = roots[i];
    FTop.FClaimable = true;
    if (!roots.empty())
        InsertLocked(FTop, nullptr);
    for (int i = 0; i < options.FReaders; ++i)
        FReaders.emplace_back([this] { ReaderLoop(); });
}

TScanReaders::~TScanReaders()
{
    Stop();
}

void TScanReaders::Stop()
{
    {
        std::lock_guard lock(FLock);
        FStopping = true;
        FStop = true;
    }
    FWork.notify_all();
    for (std::thread& t : FReaders)
        t.join();
    FReaders.clear();
}

void TScanReaders::InsertLocked(TScanNode& node, TScanNode* before)
{
    node.FQueued = true;
    node.FNext = before;
    node.FPrev = before ? before->FPrev : FTail;
    (node.FPrev ? node.FPrev->FNext : FHead) = &node;
    (before ? before->FPrev : FTail) = &node;
}

void TScanReaders::UnlinkLocked(TScanNode& node)
{
    (node.FPrev ? node.FPrev->FNext : FHead) = node.FNext;
    (node.FNext ? node.FNext->FPrev : FTail) = node.FPrev;
    node.FPrev = node.FNext = nullptr;
    node.FQueued = false;
}

void TScanReaders::ClaimLocked(TScanNode& node, TClaim& claim, TReadScratch& scratch)
{
    claim.FNode = &node;
    claim.FSlot = node.FNextSlot++;
    TScanSlot& slot = node.FSlots[claim.FSlot];
    slot.FState.store(TScanSlot::Claimed, std::memory_order_relaxed);
    if (&node == FAwaitedNode && claim.FSlot == FAwaitedSlot)
        FAwaitedNode = nullptr; // only ever set while its slot waits: the node is alive
    claim.FChild = &node == &FTop ? slot.FChild : scratch.FSpare.release();
    InsertLocked(*claim.FChild, &node);
    if (&node == &FTop) {
        claim.FParentFd = AT_FDCWD; // a root is opened by its path
    } else if (node.FFd) {
        node.FFdUsers.fetch_add(1, std::memory_order_relaxed);
        claim.FParentFd = node.FFd.Get();
        claim.FUsesFd = true;
    } else if (node.FParent == nullptr) {
        claim.FParentFd = node.FAnchor.Get(); // a root's stays open while it is walked
    } else {
        claim.FParentFd = KReopen;
    }
    if (node.FNextSlot == node.FSlotCount) {
        UnlinkLocked(node);
        claim.FEndsHold = node.FFd && &node != &FTop;
    }
}

bool TScanReaders::PickLocked(TClaim& claim, TReadScratch& scratch)
{
    TScanNode* node = nullptr;
    if (FAwaitedNode != nullptr && FAwaitedNode->FQueued &&
        FAwaitedNode->FNextSlot == FAwaitedSlot) {
        node = FAwaitedNode; // the walk's next folder, budget or not
    } else if (FLiveBytes.load(std::memory_order_relaxed) <
               static_cast<std::ptrdiff_t>(FOptions.FMemoryBudget)) {
        node = FHead; // past the few being read
        while (node != nullptr && !node->FClaimable)
            node = node->FNext;
    } else if (FHead != nullptr) {
        FRoomWanted.store(true, std::memory_order_relaxed);
    }
    if (node == nullptr)
        return false;
    ClaimLocked(*node, claim, scratch);
    return true;
}

void TScanReaders::LetGo(TScanNode& node)
{
    if (node.FFdUsers.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    node.FFd.Reset();
    FHeldFds.fetch_sub(1, std::memory_order_relaxed);
}

bool TScanReaders::Read(TClaim& claim, TReadScratch& scratch)
{
    TScanNode& parent = *claim.FNode;
    TScanSlot& slot = parent.FSlots[claim.FSlot];
    TScanNode* child = claim.FChild;
    {
        platform::TFileDescriptor reopened;
        int parentFd = claim.FParentFd;
        if (parentFd == KReopen) {
            reopened = ReopenNode(parent, scratch);
            parentFd = reopened.Get();
        }
        if (&parent == &FTop) {
            if (FStops.Raised()) {
                slot.FOutcome = TSlotOutcome::Stopped;
            } else {
                ListNode(*child, AT_FDCWD, FRules, scratch, FStops);
                slot.FOutcome = TSlotOutcome::Entered;
                claim.FEntered = true;
            }
        } else {
            claim.FEntered =
                ResolveSlot(parent, claim.FSlot, parentFd, *child, FRules, scratch, FStops);
        }
    }
    if (claim.FUsesFd)
        LetGo(parent);
    if (claim.FEndsHold)
        LetGo(parent);
    if (claim.FEntered)
        FLiveBytes.fetch_add(static_cast<std::ptrdiff_t>(child->FBytes), std::memory_order_relaxed);
    return claim.FEntered && child->FOpen == TNodeOpen::Listed && child->FSlotCount > 0;
}

bool TScanReaders::FinishLocked(const TClaim& claim, bool claimable)
{
    TScanNode* child = claim.FChild;
    if (!claimable) {
        UnlinkLocked(*child);
        return false;
    }
    if (child->FFd && FHeldFds.load(std::memory_order_relaxed) < FOptions.FDescriptors) {
        FHeldFds.fetch_add(1, std::memory_order_relaxed);
        child->FFdUsers.store(1, std::memory_order_relaxed); // the queue's hold
    } else {
        child->FFd.Reset(); // its claims open it again by its path
    }
    child->FClaimable = true;
    return FSleeping > 0;
}

void TScanReaders::Publish(const TClaim& claim, TReadScratch& scratch)
{
    TScanNode& parent = *claim.FNode;
    if (!claim.FEntered && &parent != &FTop) {
        if (scratch.FSpare)
            delete claim.FChild;
        else
            scratch.FSpare.reset(claim.FChild); // untouched: the next claim takes it
    }
    // The last the reader touches of the parent: from here the walk may free it.
    parent.FSlots[claim.FSlot].FState.store(TScanSlot::Resolved, std::memory_order_seq_cst);
    if (FWalkWaits.load(std::memory_order_seq_cst)) {
        {
            std::lock_guard lock(FLock);
        }
        FDone.notify_one();
    }
}

void TScanReaders::Resolve(TClaim& claim, TReadScratch& scratch)
{
    const bool claimable = Read(claim, scratch);
    bool wake = false;
    {
        std::lock_guard lock(FLock);
        wake = FinishLocked(claim, claimable);
    }
    if (wake)
        FWork.notify_one();
    Publish(claim, scratch);
}

// One lock a folder: the end of one claim and the start of the next are made together.
void TScanReaders::ReaderLoop()
{
    TReadScratch scratch;
    TClaim done;
    bool claimable = false;
    for (;;) {
        if (!scratch.FSpare)
            scratch.FSpare = std::make_unique<TScanNode>();
        TClaim claim;
        std::unique_lock lock(FLock);
        bool wake = false;
        if (done.FNode != nullptr)
            wake = FinishLocked(done, claimable);
        const bool picked = !FStopping && PickLocked(claim, scratch);
        const bool more = picked && FSleeping > 0 && FHead != nullptr;
        if (!picked && done.FNode == nullptr) {
            if (FStopping)
                return;
            ++FSleeping;
            FWork.wait(lock);
            --FSleeping;
            continue;
        }
        lock.unlock();
        if (wake || more)
            FWork.notify_one();
        if (done.FNode != nullptr)
            Publish(done, scratch); // before any sleep: the walk may wait for it
        done = claim;
        if (picked)
            claimable = Read(done, scratch);
    }
}

bool TScanReaders::Await(TScanNode& node, std::uint32_t k, const std::function<bool()>& stopAsked)
{
    TScanSlot& slot = node.FSlots[k];
    if (slot.FState.load(std::memory_order_acquire) == TScanSlot::Resolved)
        return true;
    if (!FWalkScratch.FSpare)
        FWalkScratch.FSpare = std::make_unique<TScanNode>();
    if (slot.FState.load(std::memory_order_relaxed) == TScanSlot::Unclaimed) {
        bool wake = false;
        TClaim claim;
        {
            std::lock_guard lock(FLock);
            if (slot.FState.load(std::memory_order_relaxed) == TScanSlot::Unclaimed) {
                // With no reader awake (none started, or all held back by the memory budget),
                // the walk reads its next folder itself: waking one costs more than the read.
                if (FSleeping == static_cast<int>(FReaders.size())) {
                    ClaimLocked(node, claim, FWalkScratch);
                } else {
                    FAwaitedNode = &node;
                    FAwaitedSlot = k;
                    wake = FSleeping > 0;
                }
            }
        }
        if (claim.FNode != nullptr) {
            Resolve(claim, FWalkScratch);
            return true;
        }
        if (wake)
            FWork.notify_one();
    }
    // A read takes a few microseconds: sleeping for one costs more than it waits.
    for (int i = 0; i < 4000; ++i) {
        if (slot.FState.load(std::memory_order_acquire) == TScanSlot::Resolved)
            return true;
        Pause();
    }
    std::unique_lock lock(FLock);
    FWalkWaits.store(true, std::memory_order_seq_cst);
    while (slot.FState.load(std::memory_order_seq_cst) != TScanSlot::Resolved) {
        if (stopAsked()) {
            FWalkWaits.store(false, std::memory_order_relaxed);
            return false;
        }
        // Woken by the read; the timeout only polls for a stop nobody signals here.
        FDone.wait_for(lock, std::chrono::milliseconds(5));
    }
    FWalkWaits.store(false, std::memory_order_relaxed);
    return true;
}

void TScanReaders::Free(TScanNode* node)
{
    // Handed back a batch at a time: the count is the readers' too, and every change of it
    // takes the cache line from them.
    FFreedBytes += static_cast<std::ptrdiff_t>(node->FBytes);
    delete node;
    if (FFreedBytes < KFreedBatch && !FRoomWanted.load(std::memory_order_relaxed))
        return;
    const std::ptrdiff_t left =
        FLiveBytes.fetch_sub(FFreedBytes, std::memory_order_relaxed) - FFreedBytes;
    FFreedBytes = 0;
    if (FRoomWanted.load(std::memory_order_relaxed) &&
        left < static_cast<std::ptrdiff_t>(FOptions.FMemoryBudget) / 2) {
        {
            std::lock_guard lock(FLock);
            FRoomWanted.store(false, std::memory_order_relaxed);
        }
        FWork.notify_all();
    }
}
