// SPDX-License-Identifier: MIT
// The inside of TScanReaders, for its own source alone.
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
    // The most slots one claim takes: enough that a wide folder costs few meetings on the lock,
    // few enough that the walk never waits long behind a claim's earlier slots.
    static constexpr std::uint32_t KMaxBatch = 8;

    // Slots FSlot .. FSlot + FCount - 1 of FNode, read in that order by one thread. Those whose
    // folders have slots go into the list right before FMarker, the claiming thread's own, which
    // holds the claim's place in the walk's order until its last slot is read.
    struct TClaim
    {
        TScanNode* FNode = nullptr;
        TScanNode* FMarker = nullptr;
        std::uint32_t FSlot = 0;
        std::uint32_t FCount = 0;
        TScanNode* FChildren[KMaxBatch] = {};
        bool FEntered[KMaxBatch] = {};
        int FParentFd = -1;
        bool FUsesFd = false;   // holds one of FNode->FFdUsers
        bool FEndsHold = false; // the last slot: the queue's hold on FNode->FFd ends too
    };

    void ReaderLoop(int reader);
    void FreeHandedBack(int reader);
    // Under FLock: the next claim, or none when there is no slot to claim or no room. A claim
    // below a root takes `scratch`'s spare nodes.
    bool PickLocked(TClaim& claim, TReadScratch& scratch);
    void ClaimLocked(TScanNode& node, std::uint32_t count, TClaim& claim, TReadScratch& scratch);
    // A claim's slot `i` read without the lock: true when its folder has slots to claim. The
    // parent's descriptor is let go after the last one.
    bool Read(TClaim& claim, std::uint32_t i, int reader, TReadScratch& scratch,
              platform::TFileDescriptor& reopened, const platform::TStopFlags& stops);
    // Under FLock: slot i's folder, which has slots, takes its place in the list; true when a
    // sleeping reader should be woken.
    bool ListLocked(const TClaim& claim, std::uint32_t i, TReadScratch& scratch);
    // Slot i's publication (no lock): from here the walk may take its folder.
    void Publish(const TClaim& claim, std::uint32_t i, TReadScratch& scratch);
    void Resolve(TClaim& claim, TReadScratch& scratch);
    void InsertLocked(TScanNode& node, TScanNode* before);
    void UnlinkLocked(TScanNode& node);
    void FirstAfterInsertLocked(TScanNode& node);
    void LetGo(TScanNode& node); // a hold on node.FFd ends
    bool UnderBudget() const;
    void WakeForRoom();

    // The rules' own copies: the caller's may go before a reader left behind does.
    const std::shared_ptr<const TExclusionMatcher> FExclusions;
    const TFixedExclusion FFixed;
    const TJunkMatcher FJunk; // empty: no junk rule
    const TScanRules FRules;
    const TScanReaderOptions FOptions;
    TScanNode FTop;
    TBriefLock FLock;
    std::condition_variable_any FWork;  // readers: a slot to claim, room, the stop
    std::condition_variable_any FDone;  // the walk: a slot was resolved
    std::condition_variable_any FEnded; // the stop: a reader ended
    // Under FLock: in the walk's order, the nodes with slots to claim and the claims' markers;
    // the first node with slots to claim (the markers before it are passed over once, when it
    // changes, not at every claim); the slot the walk waits for.
    TScanNode* FHead = nullptr;
    TScanNode* FTail = nullptr;
    TScanNode* FFirstClaimable = nullptr;
    TScanNode* FAwaitedNode = nullptr;
    std::uint32_t FAwaitedSlot = 0;
    int FSleeping = 0;
    int FRunning = 0;
    bool FStopping = false;
    std::vector<TScanNode*> FLeftBehind; // freed with the pool
    // Folders held open for their slots and roots' anchors, against FOptions.FDescriptors.
    std::atomic<std::size_t> FHeldFds{0};
    std::atomic<bool> FWalkWaits{false};
    std::atomic<std::ptrdiff_t> FLiveBytes{0};
    static constexpr std::ptrdiff_t KFreedBatch = 256 << 10;
    std::ptrdiff_t FFreedBytes = 0; // the walk's: freed and not yet taken off FLiveBytes
    std::atomic<bool> FRoomWanted{false};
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
    int FReaderCount = 0;
};
