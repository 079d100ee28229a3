// SPDX-License-Identifier: MIT
// The inside of TScanReaders, for its own sources alone.
#pragma once

#include "worker/ScanReaders.h"

// What the readers share with the walk. Held by the walk's handle and by each reader, so that it
// lives as long as the last of them: a reader left in the kernel by a stop touches nothing else.
class TScanReaderPool
{
public:
    TScanReaderPool(const TScanRules& rules, const TScanReaderOptions& options,
                    const std::vector<TScanNode*>& roots);
    ~TScanReaderPool();
    void Start(const std::shared_ptr<TScanReaderPool>& self);

    TScanNode& Top() { return FTop; }
    bool Await(TScanNode& node, std::uint32_t k, const std::function<bool()>& stopAsked);
    void Free(TScanNode* node);
    void Interrupt();
    bool Stop();
    void LeaveBehind(std::vector<TScanNode*> nodes);

private:
    // The most slots one claim takes: enough that a wide folder costs few meetings on a queue's
    // lock, few enough that the walk never waits long behind a claim's earlier slots.
    static constexpr std::uint32_t KMaxBatch = 8;

    // Slots FSlot .. FSlot + FCount - 1 of FNode, read in that order by one thread.
    struct TClaim
    {
        TScanNode* FNode = nullptr;
        std::uint32_t FSlot = 0;
        std::uint32_t FCount = 0;
        TScanNode* FChildren[KMaxBatch] = {};
        bool FEntered[KMaxBatch] = {};
        int FParentFd = -1;
        bool FUsesFd = false;   // holds one of FNode->FFdUsers
        bool FEndsHold = false; // the last slot: the queue's hold on FNode->FFd ends too
        bool FMore = false;     // slots were left to claim after it
        int FQueue = -1;        // where its folders go; -1: the claiming reader's own queue
    };

    // A reader's own folders with slots to claim, oldest first. Its reader takes the newest (the
    // walk's order within what it read: depth first); a reader without work takes the oldest of
    // another's, the largest part of the tree left there. Nodes never move between queues.
    struct alignas(64) TQueue
    {
        TBriefLock FLock;
        TScanNode* FOldest = nullptr;
        TScanNode* FNewest = nullptr;
        // Read without the lock, to pass over empty queues; the top node is not counted.
        std::atomic<std::uint32_t> FSize{0};
    };
    // The walk's nodes for one reader to free, handed over a batch at a time.
    struct TWalkFreed
    {
        TScanNode* FHead = nullptr;
        TScanNode* FTail = nullptr;
        int FCount = 0;
    };
    static constexpr int KFreedNodes = 32;

    void ReaderLoop(int reader);
    void FreeHandedBack(int reader);
    // A claim for `reader`: the walk's posted slot; else, while the walk is hungry or past the
    // budget, the newest where the walk waits; else its own newest folder, else another's
    // oldest. False when nothing can be claimed now.
    bool Pick(int reader, TClaim& claim, TReadScratch& scratch);
    bool PickAwaited(TClaim& claim, TReadScratch& scratch);
    bool PickFrom(TQueue& queue, bool newest, TClaim& claim, TReadScratch& scratch,
                  bool single = false);
    // Under the lock of node's queue.
    void ClaimLocked(TScanNode& node, std::uint32_t count, TClaim& claim, TReadScratch& scratch);
    bool BlockedLocked(const TScanNode& node);
    // A claim's slot `i` read without any lock: true when its folder has slots to claim. The
    // parent's descriptor is let go after the last one.
    bool Read(TClaim& claim, std::uint32_t i, int reader, TReadScratch& scratch,
              platform::TFileDescriptor& reopened, const platform::TStopFlags& stops);
    // A claim's folder, which has slots, goes into queue `q` right below `below` (the claim's
    // earlier folder there, so that they keep the walk's order), or as its newest.
    void Queue(int q, TScanNode& child, TScanNode* below);
    // Slot i's publication (no lock): from here the walk may take its folder.
    void Publish(const TClaim& claim, std::uint32_t i, TReadScratch& scratch);
    void Resolve(TClaim& claim, TReadScratch& scratch);
    void LinkNewestLocked(TQueue& queue, TScanNode& node, TScanNode* below);
    void UnlinkLocked(TQueue& queue, TScanNode& node);
    void LetGo(TScanNode& node); // a hold on node.FFd ends
    bool UnderBudget() const;
    bool UnderHardBudget() const;
    bool WorkLeft() const; // a guess without locks, for the sleep's check
    void WakeOne();
    void WakeForRoom();

    // The rules' own copies: the caller's may go before a reader left behind does.
    const std::shared_ptr<const TExclusionMatcher> FExclusions;
    const TFixedExclusion FFixed;
    const TJunkMatcher FJunk; // empty: no junk rule
    const TScanRules FRules;
    const TScanReaderOptions FOptions;
    TScanNode FTop;
    int FReaderCount = 0;
    std::unique_ptr<TQueue[]> FQueues; // one per reader; the top node starts in the first
    std::atomic<bool> FTopQueued{false};

    // Sleep and wake-up: the readers' (a slot to claim, room, the stop) and the stop's.
    std::mutex FSleepLock;
    std::condition_variable FWork;
    std::condition_variable FEnded;
    std::atomic<int> FSleeping{0};
    int FRunning = 0;                    // under FSleepLock
    bool FStopping = false;              // under FSleepLock
    std::vector<TScanNode*> FLeftBehind; // under FSleepLock; freed with the pool

    // The slot the walk waits for when it leaves the read to a reader: taken first, budget or not.
    std::mutex FAwaitedLock;
    TScanNode* FAwaitedNode = nullptr;
    std::uint32_t FAwaitedSlot = 0;
    std::atomic<bool> FAwaitedPosted{false};

    // The queue of the last slot the walk had to wait for: readers claim there first while the
    // walk is hungry or past the memory budget; past twice the budget they claim nothing.
    std::atomic<int> FWalkQueue{-1};
    // The walk caught up with the readers there: every reader helps in that queue first.
    std::atomic<bool> FWalkHungry{false};
    static constexpr int KFedInARow = 1024;
    int FFedInARow = 0; // the walk's: slots found read since it last waited

    // The walk's wait for a slot.
    std::mutex FDoneLock;
    std::condition_variable FDone;
    std::atomic<bool> FWalkWaits{false};

    // Folders held open for their slots and roots' anchors, against FOptions.FDescriptors.
    std::atomic<std::size_t> FHeldFds{0};
    std::atomic<std::ptrdiff_t> FLiveBytes{0};
    static constexpr std::ptrdiff_t KFreedBatch = 256 << 10;
    std::ptrdiff_t FFreedBytes = 0;       // the walk's: freed and not yet taken off FLiveBytes
    std::atomic<bool> FRoomWanted{false}; // a reader waits past twice the budget
    std::atomic<bool> FFdsWanted{false};
    std::atomic<bool> FStop{false};
    const platform::TStopFlags FStops;     // the readers'
    const platform::TStopFlags FWalkStops; // the walk's own reads: the job's flag too
    TReadScratch FWalkScratch;             // for the slots the walk resolves itself
    std::vector<std::thread> FReaders;
    // Per reader, the nodes the walk is done with, for it to free: a free from another thread
    // takes the lock of the heap the node came from, against that reader's own allocations.
    struct alignas(64) TFreed
    {
        std::atomic<TScanNode*> FHead{nullptr};
    };
    std::unique_ptr<TFreed[]> FFreed;
    std::vector<TWalkFreed> FWalkFreed; // the walk's, per reader
    void HandBack(TWalkFreed& freed, int reader);
};
