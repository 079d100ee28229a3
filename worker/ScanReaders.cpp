// SPDX-License-Identifier: MIT
#include "worker/ScanReaders.h"

#include "worker/ScanReaderPool.h"

#include "platform/fs/Descriptors.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>

namespace {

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
      FOptions(options),
      FReaderCount(options.FReaders > 0 || options.FWalkReads ? options.FReaders : 1),
      FQueues(std::make_unique<TQueue[]>(static_cast<std::size_t>(std::max(FReaderCount, 1)))),
      FStops{&FStop, nullptr}, FWalkStops{&FStop, options.FJobStop},
      FFreed(std::make_unique<TFreed[]>(static_cast<std::size_t>(std::max(FReaderCount, 1)))),
      FWalkFreed(static_cast<std::size_t>(std::max(FReaderCount, 1)))
{
    FTop.FSlotCount = static_cast<std::uint32_t>(roots.size());
    FTop.FSlots = std::make_unique<TScanSlot[]>(roots.size());
    for (std::size_t i = 0; i < roots.size(); ++i)
        FTop.FSlots[i].FChild = roots[i];
    FTop.FQueue = 0;
    if (!roots.empty())
        LinkNewestLocked(FQueues[0], FTop, nullptr); // no reader runs yet
}

void TScanReaderPool::Start(const std::shared_ptr<TScanReaderPool>& self)
{
    FRunning = FReaderCount;
    for (int i = 0; i < FReaderCount; ++i)
        FReaders.emplace_back([self, i] { self->ReaderLoop(i); });
}

TScanReaderPool::~TScanReaderPool()
{
    // Only ever the last owner: every reader has ended, every claim is resolved.
    for (int i = 0; i < FReaderCount; ++i) {
        FreeHandedBack(i);
        TScanNode* node = FWalkFreed[static_cast<std::size_t>(i)].FHead;
        while (node != nullptr)
            delete std::exchange(node, node->FFreedNext);
    }
    for (TScanNode* node : FLeftBehind)
        FreeScanTree(node);
}

bool TScanReaderPool::Stop()
{
    std::unique_lock lock(FSleepLock);
    FStopping = true;
    FStop = true;
    FWork.notify_all();
    Interrupt();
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
    std::lock_guard lock(FSleepLock);
    FLeftBehind.insert(FLeftBehind.end(), nodes.begin(), nodes.end());
}

void TScanReaderPool::WakeForRoom()
{
    {
        std::lock_guard lock(FSleepLock);
        FRoomWanted.store(false, std::memory_order_relaxed);
        FFdsWanted.store(false, std::memory_order_relaxed);
    }
    FWork.notify_all();
}

void TScanReaderPool::HandBack(TWalkFreed& freed, int reader)
{
    std::atomic<TScanNode*>& head = FFreed[static_cast<std::size_t>(reader)].FHead;
    freed.FTail->FFreedNext = head.load(std::memory_order_relaxed);
    while (!head.compare_exchange_weak(freed.FTail->FFreedNext, freed.FHead,
                                       std::memory_order_release, std::memory_order_relaxed)) {
    }
    freed = {};
}

void TScanReaderPool::Free(TScanNode* node)
{
    if (node->FParent == nullptr && node->FAnchor) {
        node->FAnchor.Reset();
        FHeldFds.fetch_sub(1, std::memory_order_seq_cst);
        if (FFdsWanted.load(std::memory_order_seq_cst))
            WakeForRoom();
    }
    // Counted and handed back a batch at a time: both are the readers' too, and every change
    // takes the cache line from them.
    FFreedBytes += static_cast<std::ptrdiff_t>(node->FBytes);
    if (node->FReader >= 0) {
        TWalkFreed& freed = FWalkFreed[static_cast<std::size_t>(node->FReader)];
        node->FFreedNext = freed.FHead;
        freed.FHead = node;
        if (freed.FTail == nullptr)
            freed.FTail = node;
        if (++freed.FCount == KFreedNodes)
            HandBack(freed, node->FReader);
    } else {
        delete node;
    }
    if (FFreedBytes < KFreedBatch && !FRoomWanted.load(std::memory_order_seq_cst))
        return;
    const std::ptrdiff_t left =
        FLiveBytes.fetch_sub(FFreedBytes, std::memory_order_seq_cst) - FFreedBytes;
    FFreedBytes = 0;
    // Those held back past twice the budget read again from one and a half times it.
    const auto budget = static_cast<std::ptrdiff_t>(FOptions.FMemoryBudget);
    if (FRoomWanted.load(std::memory_order_seq_cst) && left < budget + budget / 2)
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
