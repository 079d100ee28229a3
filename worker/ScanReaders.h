// SPDX-License-Identifier: MIT
#pragma once

#include "platform/fs/FolderListing.h"
#include "worker/ScanFolderReader.h"
#include "worker/ScanNode.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct TScanReaderOptions
{
    int FReaders = 0;                      // 0: the walk resolves every slot itself
    std::size_t FMemoryBudget = 64u << 20; // bytes of nodes read and not yet freed by the walk
    std::size_t FDescriptors = 256;        // folders held open for their slots, at most
    const std::atomic<bool>* FJobStop = nullptr; // seen by every read; outlives the readers
};

// A mutex that spins a little before it sleeps: the readers hold it for a few list operations
// at a time, far shorter than a sleep and a wake-up.
class TBriefLock
{
public:
    void lock()
    {
        for (int i = 0; i < 100; ++i) {
            if (FMutex.try_lock())
                return;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        FMutex.lock();
    }
    bool try_lock()
    {
        return FMutex.try_lock();
    }
    void unlock()
    {
        FMutex.unlock();
    }

private:
    std::mutex FMutex;
};

// The folders the readers may hold open at once: half the process's descriptors less a
// reserve and a few per reader, so that the rest of the program never runs short.
std::size_t DefaultScanDescriptors(int readers);

// Reader threads that resolve the slots of a scan's tree ahead of its walk. One list holds, in
// the walk's order, the folders being read and those with slots left to claim: a claimed
// sub-folder takes its place right before its parent, after the ones claimed before it, so the
// first slot left in the list is always the one the walk reaches first. The slot the walk waits
// for is claimed first whatever memory the read nodes hold; past the memory budget no other
// claim is made until the walk frees nodes.
//
// Owned by the walking thread, which alone calls the operations. The destructor stops the
// readers and waits for them.
class TScanReaders
{
public:
    // `roots` in the walk's order, made but not listed: their slots are those of Top().
    TScanReaders(const TScanRules& rules, const TScanReaderOptions& options,
                 const std::vector<TScanNode*>& roots);
    ~TScanReaders();
    TScanReaders(const TScanReaders&) = delete;
    TScanReaders& operator=(const TScanReaders&) = delete;

    // The node whose slot k is root k.
    TScanNode& Top() { return FTop; }

    // Waits until slot `k` of `node` is resolved, resolving it here when no reader runs; false
    // when the job stops first (`stopAsked` is polled meanwhile).
    bool Await(TScanNode& node, std::uint32_t k, const std::function<bool()>& stopAsked);

    // The walk is done with `node` (its memory goes back to the budget); frees it.
    void Free(TScanNode* node);

    // Stops the readers and waits for them; every claim they made is resolved by then.
    void Stop();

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
    bool Read(TClaim& claim, TReadScratch& scratch);
    bool FinishLocked(const TClaim& claim, bool claimable);
    void Publish(const TClaim& claim, TReadScratch& scratch);
    void Resolve(TClaim& claim, TReadScratch& scratch);
    void InsertLocked(TScanNode& node, TScanNode* before);
    void UnlinkLocked(TScanNode& node);
    void LetGo(TScanNode& node); // a hold on node.FFd ends

    const TScanRules FRules;
    const TScanReaderOptions FOptions;
    TScanNode FTop;
    TBriefLock FLock;
    std::condition_variable_any FWork; // readers: a slot to claim, room, the stop
    std::condition_variable_any FDone; // the walk: a slot was resolved
    // Under FLock: the nodes with slots to claim, and the slot the walk waits for.
    TScanNode* FHead = nullptr;
    TScanNode* FTail = nullptr;
    TScanNode* FAwaitedNode = nullptr;
    std::uint32_t FAwaitedSlot = 0;
    int FSleeping = 0;
    bool FStopping = false;
    std::atomic<std::size_t> FHeldFds{0}; // nodes holding their folder open
    std::atomic<bool> FWalkWaits{false};
    std::atomic<std::ptrdiff_t> FLiveBytes{0};
    static constexpr std::ptrdiff_t KFreedBatch = 256 << 10;
    std::ptrdiff_t FFreedBytes = 0; // the walk's: freed and not yet taken off FLiveBytes
    std::atomic<bool> FRoomWanted{false};
    std::atomic<bool> FStop{false};
    platform::TStopFlags FStops;
    TReadScratch FWalkScratch; // for the slots the walk resolves itself
    std::vector<std::thread> FReaders;
};
