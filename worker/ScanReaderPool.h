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
    struct TClaim
    {
        TScanNode* FNode = nullptr;
        std::uint32_t FSlot = 0;
        TScanNode* FChild = nullptr; // in the list already, where the walk will reach it
        bool FEntered = false;       // FChild is the slot's node
        int FParentFd = -1;
        bool FUsesFd = false;   // holds one of FNode->FFdUsers
        bool FEndsHold = false; // the last slot: the queue's hold on FNode->FFd ends too
    };

    void ReaderLoop();
    // Under FLock: the next claim, or none when there is no slot to claim or no room. A claim
    // below a root takes `scratch`'s spare node.
    bool PickLocked(TClaim& claim, TReadScratch& scratch);
    void ClaimLocked(TScanNode& node, TClaim& claim, TReadScratch& scratch);
    // A claim's three steps: the read (no lock; true when the child has slots to claim), its
    // place in the list (under FLock; true when a sleeping reader should be woken), and the
    // slot's publication (no lock). Resolve makes all three.
    bool Read(TClaim& claim, TReadScratch& scratch, const platform::TStopFlags& stops);
    bool FinishLocked(const TClaim& claim, bool claimable);
    void Publish(const TClaim& claim, TReadScratch& scratch);
    void Resolve(TClaim& claim, TReadScratch& scratch);
    void InsertLocked(TScanNode& node, TScanNode* before);
    void UnlinkLocked(TScanNode& node);
    void LetGo(TScanNode& node); // a hold on node.FFd ends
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
    // Under FLock: the nodes with slots to claim, and the slot the walk waits for.
    TScanNode* FHead = nullptr;
    TScanNode* FTail = nullptr;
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
};
