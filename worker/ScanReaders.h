// SPDX-License-Identifier: MIT
#pragma once

#include "platform/fs/FolderListing.h"
#include "worker/ScanFolderReader.h"
#include "worker/ScanNode.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct TScanReaderOptions
{
    int FReaders = 0; // 0: the walk resolves every slot itself
    // Bytes of nodes read and not yet freed by the walk. Past it the readers read where the walk
    // is first; past twice it nothing but the walk's next folder.
    std::size_t FMemoryBudget = 16u << 20;
    std::size_t FDescriptors = 256; // folders held open for their slots, at most
    // Seen by the walk's own reads; the readers see a stop only through Stop(), so that one
    // left in the kernel by a stop never touches the job once it comes back.
    const std::atomic<bool>* FJobStop = nullptr;
    // Whether the walk may read a folder itself when no reader is free. Where a folder can hang
    // (a network share, FUSE), it never does: a stop must always be able to leave the read, and
    // at least one reader runs.
    bool FWalkReads = true;
    // Kept alive with the readers: a reader a stop leaves in the kernel still applies it.
    std::shared_ptr<const TExclusionMatcher> FExclusions;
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

// The folders the readers may hold open at once (roots' anchors too): half the process's
// descriptors less a reserve and a few per reader, so that the rest of the program never runs
// short.
std::size_t DefaultScanDescriptors(int readers);

// At most `wanted`, and no more readers than half the process's descriptors keep busy: each
// holds a few folders open while it reads.
int AffordableScanReaders(int wanted);

class TScanReaderPool;

// Reader threads that resolve the slots of a scan's tree ahead of its walk. Each reader keeps
// the folders it read that have slots left to claim in a queue of its own and claims from the
// newest, so that it reads its part of the tree depth first, in the walk's order; one without
// work takes the oldest of another's, the largest part left there. The walk takes the slot it
// waits for itself when no reader has claimed it (where a read may hang, a reader takes it before
// anything else). Past the memory budget the readers read where the walk waits first, and past
// twice the budget nothing but the folder the walk waits for, until the walk frees nodes.
//
// Owned by the walking thread, which alone calls the operations. The readers share what they
// touch with this handle, so that a stop can leave behind a reader still waiting in the kernel
// (a share or a FUSE file system that stopped answering): it ends by itself whenever its call
// returns, and the last one out frees what is left.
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
    TScanNode& Top();

    // Waits until slot `k` of `node` is resolved, resolving it here when no reader runs and the
    // walk may read; false when the job stops first (`stopAsked` is polled meanwhile).
    bool Await(TScanNode& node, std::uint32_t k, const std::function<bool()>& stopAsked);

    // Ends Await's wait so that it asks `stopAsked` again; from any thread.
    void Interrupt();

    // The walk is done with `node` (its memory and descriptor go back to the budgets); frees it.
    void Free(TScanNode* node);

    // Stops the readers and waits a moment for them. True when every one ended: every claim is
    // resolved then. False when some are still in a call: the caller must then hand what it
    // still holds of the tree to LeaveBehind instead of freeing it.
    bool Stop();

    // After a Stop that left readers behind: `nodes` (and everything below them) are freed when
    // the last of them ends.
    void LeaveBehind(std::vector<TScanNode*> nodes);

private:
    std::shared_ptr<TScanReaderPool> FPool;
};
