// SPDX-License-Identifier: MIT
#include "worker/ScanReaders.h"

#include "worker/ScanReaderPool.h"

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

// How long a stop waits for the readers before it leaves those still in a call behind: far
// longer than any read a stop can cut short, far shorter than a user notices.
constexpr std::chrono::milliseconds KStopWait{10};

// The descriptors a reader may hold at once: a folder opened again, the one it lists, a probe and
// one on the way down to a folder opened again.
constexpr std::size_t KReaderFds = 4;

} // namespace

std::size_t DefaultScanDescriptors(int readers)
{
    const std::size_t limit = platform::DescriptorLimit();
    const std::size_t affordable = limit / 2 > 64 ? limit / 2 - 64 : 0;
    const std::size_t wanted = std::max<std::size_t>(1024, 256 * static_cast<std::size_t>(readers));
    const std::size_t reading = KReaderFds * (static_cast<std::size_t>(readers) + 1);
    const std::size_t budget = std::min(wanted, affordable);
    return budget > reading ? budget - reading : 0;
}

int AffordableScanReaders(int wanted)
{
    const std::size_t limit = platform::DescriptorLimit();
    const std::size_t most = std::max<std::size_t>(1, limit / 2 / KReaderFds);
    return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(wanted), most));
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

TScanReaderPool::TScanReaderPool(const TScanRules& rules, const TScanReaderOptions& options,
                                 const std::vector<TScanNode*>& roots)
    : FExclusions(options.FExclusions ? options.FExclusions
                                      : std::make_shared<TExclusionMatcher>(*rules.FExclusions)),
      FFixed(*rules.FFixed), FJunk(rules.FJunk != nullptr ? *rules.FJunk : TJunkMatcher()),
      FRules{FExclusions.get(), &FFixed, rules.FSkipHidden, rules.FSkipReadOnly,
             FJunk.Empty() ? nullptr : &FJunk},
      FOptions(options), FStops{&FStop, nullptr}, FWalkStops{&FStop, options.FJobStop}
{
    FTop.FSlotCount = static_cast<std::uint32_t>(roots.size());
    FTop.FSlots = std::make_unique<TScanSlot[]>(roots.size());
    for (std::size_t i = 0; i < roots.size(); ++i)
        FTop.FSlots[i].FChild = roots[i];
    FTop.FClaimable = true;
    if (!roots.empty()) {
        InsertLocked(FTop, nullptr);
        FFirstClaimable = &FTop;
    }
}

void TScanReaderPool::Start(const std::shared_ptr<TScanReaderPool>& self)
{
    const int readers = FOptions.FReaders > 0 || FOptions.FWalkReads ? FOptions.FReaders : 1;
    FRunning = readers;
    FReaderCount = readers;
    FFreed = std::make_unique<TFreed[]>(static_cast<std::size_t>(readers));
    for (int i = 0; i < readers; ++i)
        FReaders.emplace_back([self, i] { self->ReaderLoop(i); });
}

TScanReaderPool::~TScanReaderPool()
{
    // Only ever the last owner: every reader has ended, every claim is resolved.
    for (int i = 0; i < FReaderCount; ++i)
        FreeHandedBack(i);
    for (TScanNode* node : FLeftBehind)
        FreeScanTree(node);
}

bool TScanReaderPool::Stop()
{
    std::unique_lock lock(FLock);
    FStopping = true;
    FStop = true;
    FWork.notify_all();
    FDone.notify_all();
    const bool ended = FEnded.wait_for(lock, KStopWait, [this] { return FRunning == 0; });
    lock.unlock();
    for (std::thread& t : FReaders) {
        if (ended)
            t.join(); // each is on its way out
        else
            t.detach(); // holds the pool: the last one out frees it
    }
    FReaders.clear();
    return ended;
}

void TScanReaderPool::LeaveBehind(std::vector<TScanNode*> nodes)
{
    std::lock_guard lock(FLock);
    FLeftBehind.insert(FLeftBehind.end(), nodes.begin(), nodes.end());
}

void TScanReaderPool::InsertLocked(TScanNode& node, TScanNode* before)
{
    node.FQueued = true;
    node.FNext = before;
    node.FPrev = before ? before->FPrev : FTail;
    (node.FPrev ? node.FPrev->FNext : FHead) = &node;
    (before ? before->FPrev : FTail) = &node;
}

void TScanReaderPool::UnlinkLocked(TScanNode& node)
{
    if (FFirstClaimable == &node) {
        TScanNode* next = node.FNext;
        while (next != nullptr && !next->FClaimable)
            next = next->FNext; // a claim's marker
        FFirstClaimable = next;
    }
    (node.FPrev ? node.FPrev->FNext : FHead) = node.FNext;
    (node.FNext ? node.FNext->FPrev : FTail) = node.FPrev;
    node.FPrev = node.FNext = nullptr;
    node.FQueued = false;
}

void TScanReaderPool::FirstAfterInsertLocked(TScanNode& node)
{
    const TScanNode* before = node.FPrev;
    while (before != nullptr && !before->FClaimable)
        before = before->FPrev;
    if (before == nullptr)
        FFirstClaimable = &node;
}

bool TScanReaderPool::UnderBudget() const
{
    return FLiveBytes.load(std::memory_order_relaxed) <
           static_cast<std::ptrdiff_t>(FOptions.FMemoryBudget);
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
    // Only ever set while its slot waits: the node is alive.
    if (&node == FAwaitedNode && FAwaitedSlot >= claim.FSlot && FAwaitedSlot < node.FNextSlot)
        FAwaitedNode = nullptr;
    claim.FMarker = &scratch.FMarker;
    InsertLocked(scratch.FMarker, &node);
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
    if (node.FNextSlot == node.FSlotCount) {
        UnlinkLocked(node);
        claim.FEndsHold = node.FFd && &node != &FTop;
    }
}

bool TScanReaderPool::PickLocked(TClaim& claim, TReadScratch& scratch)
{
    TScanNode* node = nullptr;
    const bool room = UnderBudget();
    if (FAwaitedNode != nullptr && FAwaitedNode->FQueued &&
        FAwaitedNode->FNextSlot == FAwaitedSlot) {
        node = FAwaitedNode; // the walk's next folder, budget or not
    } else if (room) {
        node = FFirstClaimable;
        // A root ahead of the walk keeps its anchor open until the walk is through it.
        if (node == &FTop && FHeldFds.load(std::memory_order_relaxed) >= FOptions.FDescriptors) {
            FFdsWanted.store(true, std::memory_order_relaxed);
            node = nullptr;
        }
    } else {
        FRoomWanted.store(true, std::memory_order_relaxed);
    }
    if (node == nullptr)
        return false;
    // A share of what is left for each reader, so that only a wide folder is claimed a run at
    // a time and its slots are spread over them all: a reader busy with a run is not there for
    // the folders its run finds. The walk's own folder alone past the budget, roots one at a
    // time.
    std::uint32_t count = 1;
    if (room && node != &FTop) {
        const std::uint32_t left = node->FSlotCount - node->FNextSlot;
        count = left / static_cast<std::uint32_t>(std::max(1, FReaderCount));
        count = std::clamp<std::uint32_t>(
            count, 1, std::min<std::uint32_t>(KMaxBatch, static_cast<std::uint32_t>(left)));
        count = std::min<std::uint32_t>(count, static_cast<std::uint32_t>(scratch.FSpares.size()));
    }
    ClaimLocked(*node, count, claim, scratch);
    return true;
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

bool TScanReaderPool::ListLocked(const TClaim& claim, std::uint32_t i, TReadScratch&)
{
    TScanNode* child = claim.FChildren[i];
    if (child->FFd && FHeldFds.load(std::memory_order_relaxed) < FOptions.FDescriptors) {
        FHeldFds.fetch_add(1, std::memory_order_relaxed);
        child->FFdUsers.store(1, std::memory_order_relaxed); // the queue's hold
    } else {
        child->FFd.Reset(); // its claims open it again by its path
    }
    child->FClaimable = true;
    InsertLocked(*child, claim.FMarker);
    FirstAfterInsertLocked(*child);
    return FSleeping > 0 && UnderBudget();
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
            std::lock_guard lock(FLock);
        }
        FDone.notify_one();
    }
}

void TScanReaderPool::Resolve(TClaim& claim, TReadScratch& scratch)
{
    platform::TFileDescriptor reopened;
    const bool claimable = Read(claim, 0, -1, scratch, reopened, FWalkStops);
    bool wake = false;
    {
        std::lock_guard lock(FLock);
        if (claimable)
            wake = ListLocked(claim, 0, scratch);
        UnlinkLocked(*claim.FMarker);
    }
    if (wake)
        FWork.notify_one();
    Publish(claim, 0, scratch);
}

// One lock a claim, and one for each of its folders but the last that has slots: the end of one
// claim and the start of the next are made together.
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
    TClaim done;
    bool pending = false;   // done's last slot is read and not yet published
    bool claimable = false; // its folder has slots
    for (;;) {
        FreeHandedBack(reader);
        while (scratch.FSpares.size() < KMaxBatch)
            scratch.FSpares.push_back(std::make_unique<TScanNode>());
        TClaim claim;
        std::unique_lock lock(FLock);
        bool wake = false;
        if (pending) {
            if (claimable)
                wake = ListLocked(done, done.FCount - 1, scratch);
            UnlinkLocked(*done.FMarker);
        }
        const bool picked = !FStopping && PickLocked(claim, scratch);
        // Another reader only when a slot is left to claim: none is woken to find nothing.
        const bool more = picked && FSleeping > 0 && FFirstClaimable != nullptr && UnderBudget();
        if (!picked && !pending) {
            if (FStopping) {
                --FRunning;
                FEnded.notify_all();
                return;
            }
            ++FSleeping;
            FWork.wait(lock);
            --FSleeping;
            continue;
        }
        lock.unlock();
        if (wake || more)
            FWork.notify_one();
        if (pending)
            Publish(done, done.FCount - 1, scratch); // before any sleep: the walk may wait for it
        pending = picked;
        if (!picked)
            continue;
        done = claim;
        platform::TFileDescriptor reopened;
        for (std::uint32_t i = 0;; ++i) {
            claimable = Read(done, i, reader, scratch, reopened, FStops);
            if (i + 1 == done.FCount)
                break;
            if (claimable) {
                {
                    std::lock_guard listLock(FLock);
                    wake = ListLocked(done, i, scratch);
                }
                if (wake)
                    FWork.notify_one();
            }
            Publish(done, i, scratch);
        }
    }
}

bool TScanReaderPool::Await(TScanNode& node, std::uint32_t k,
                            const std::function<bool()>& stopAsked)
{
    TScanSlot& slot = node.FSlots[k];
    if (slot.FState.load(std::memory_order_acquire) == TScanSlot::Resolved)
        return true;
    if (FWalkScratch.FSpares.empty())
        FWalkScratch.FSpares.push_back(std::make_unique<TScanNode>());
    if (slot.FState.load(std::memory_order_relaxed) == TScanSlot::Unclaimed) {
        bool wake = false;
        TClaim claim;
        {
            std::lock_guard lock(FLock);
            if (slot.FState.load(std::memory_order_relaxed) == TScanSlot::Unclaimed) {
                // With no reader awake (none started, or all held back by the memory budget),
                // the walk reads its next folder itself: waking one costs more than the read.
                if (FOptions.FWalkReads && FSleeping == static_cast<int>(FReaders.size())) {
                    ClaimLocked(node, 1, claim, FWalkScratch);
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
    // A read takes a few microseconds: sleeping for one costs more than it waits. On a share a
    // read takes milliseconds, and the walk sleeps at once.
    const int spins = FOptions.FWalkReads ? 4000 : 0;
    for (int i = 0; i < spins; ++i) {
        if (slot.FState.load(std::memory_order_acquire) == TScanSlot::Resolved)
            return true;
        Pause();
    }
    std::unique_lock lock(FLock);
    FWalkWaits.store(true, std::memory_order_seq_cst);
    while (slot.FState.load(std::memory_order_seq_cst) != TScanSlot::Resolved) {
        if (FStopping || stopAsked()) {
            FWalkWaits.store(false, std::memory_order_relaxed);
            return false;
        }
        FDone.wait(lock); // woken by the read or by Interrupt
    }
    FWalkWaits.store(false, std::memory_order_relaxed);
    return true;
}

void TScanReaderPool::Interrupt()
{
    {
        std::lock_guard lock(FLock);
    }
    FDone.notify_all();
}

void TScanReaderPool::WakeForRoom()
{
    {
        std::lock_guard lock(FLock);
        FRoomWanted.store(false, std::memory_order_relaxed);
        FFdsWanted.store(false, std::memory_order_relaxed);
    }
    FWork.notify_all();
}

void TScanReaderPool::Free(TScanNode* node)
{
    if (node->FParent == nullptr && node->FAnchor) {
        node->FAnchor.Reset();
        FHeldFds.fetch_sub(1, std::memory_order_relaxed);
        if (FFdsWanted.load(std::memory_order_relaxed))
            WakeForRoom();
    }
    // Handed back a batch at a time: the count is the readers' too, and every change of it
    // takes the cache line from them.
    FFreedBytes += static_cast<std::ptrdiff_t>(node->FBytes);
    if (node->FReader >= 0) {
        std::atomic<TScanNode*>& head = FFreed[static_cast<std::size_t>(node->FReader)].FHead;
        node->FFreedNext = head.load(std::memory_order_relaxed);
        while (!head.compare_exchange_weak(node->FFreedNext, node, std::memory_order_release,
                                           std::memory_order_relaxed)) {
        }
    } else {
        delete node;
    }
    if (FFreedBytes < KFreedBatch && !FRoomWanted.load(std::memory_order_relaxed))
        return;
    const std::ptrdiff_t left =
        FLiveBytes.fetch_sub(FFreedBytes, std::memory_order_relaxed) - FFreedBytes;
    FFreedBytes = 0;
    if (FRoomWanted.load(std::memory_order_relaxed) &&
        left < static_cast<std::ptrdiff_t>(FOptions.FMemoryBudget) / 2)
        WakeForRoom();
}

TScanReaders::TScanReaders(const TScanRules& rules, const TScanReaderOptions& options,
                           const std::vector<TScanNode*>& roots)
    : FPool(std::make_shared<TScanReaderPool>(rules, options, roots))
{
    FPool->Start(FPool);
}

TScanReaders::~TScanReaders()
{
    Stop();
}

TScanNode& TScanReaders::Top()
{
    return FPool->Top();
}

bool TScanReaders::Await(TScanNode& node, std::uint32_t k, const std::function<bool()>& stopAsked)
{
    return FPool->Await(node, k, stopAsked);
}

void TScanReaders::Interrupt()
{
    FPool->Interrupt();
}

void TScanReaders::Free(TScanNode* node)
{
    FPool->Free(node);
}

bool TScanReaders::Stop()
{
    return FPool->Stop();
}

void TScanReaders::LeaveBehind(std::vector<TScanNode*> nodes)
{
    FPool->LeaveBehind(std::move(nodes));
}
