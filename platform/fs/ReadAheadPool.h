// SPDX-License-Identifier: MIT
#pragma once

#include "platform/fs/FolderListing.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace platform {

// A folder's place in a depth-first walk: the index of its root, then the index of each entry
// on the way down in its parent's listing. The walk reaches folders in increasing order.
using TWalkKey = std::vector<std::uint32_t>;

// What the pool may do with a sub-folder, decided from its parent's tag and its name alone.
// A wrong guess costs time, never a different result: the walk decides for itself.
enum class TReadAheadVerdict : std::uint8_t
{
    Ignore, // the walk will not look at it: no lookup
    LookUp, // the walk will look it up but not enter it
    Read,   // the walk will enter it if the lookup allows: read it ahead
};

// A window for `readers` readers that the process's descriptor limit can afford (each listing
// in it may hold its folder open), leaving most descriptors to the rest of the program; 0 when
// the limit is too tight for any read-ahead.
std::size_t DefaultReadAheadWindow(int readers);

// A mutex that spins a little before it sleeps: the pool's lock is held for a few map
// operations at a time, far shorter than a sleep and a wake-up, which on a busy machine can
// cost the sleeper its processor for a long while.
class TBriefLock
{
public:
    void lock()
    {
        for (int i = 0; i < 200; ++i) {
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

class TReadAheadFilter
{
public:
    virtual ~TReadAheadFilter() = default;
    // Thread-safe: called by every reader. `childTag` receives the sub-folder's own tag.
    virtual TReadAheadVerdict Judge(std::uint64_t parentTag, std::string_view name,
                                    std::uint64_t& childTag) const = 0;
};

struct TReadAheadOptions
{
    int FReaders = 2;
    std::size_t FWindow = 1024;                // folders being read or read and not yet taken
    std::size_t FMemoryBudget = 64u << 20;     // bytes those listings may hold
    bool FLookUpAllEntries = false;            // every entry, not only sub-folders
    bool FSkipReadOnly = false;                // a read-only sub-folder is never entered
    const TReadAheadFilter* FFilter = nullptr; // required; outlives the pool
};

// Reader threads that list the folders of a depth-first walk ahead of it: each opens a folder
// from its already open parent, reads all its entries and looks up its sub-folders, so that when
// the walk reaches the folder its listing is in memory. The folders the walk reaches soonest
// are read first; at most a window of listings (and a memory budget) wait for the walk, so
// memory stays bounded whatever the tree's size.
//
// Owned by the walking thread, which alone calls the operations; the readers only ever touch
// the pool's own state. The destructor stops the readers and waits for them.
class TReadAheadPool
{
public:
    explicit TReadAheadPool(const TReadAheadOptions& options);
    ~TReadAheadPool();
    TReadAheadPool(const TReadAheadPool&) = delete;
    TReadAheadPool& operator=(const TReadAheadPool&) = delete;

    // A root to read: its path (links followed), the device it lies on and its tag.
    void AddRoot(std::uint32_t index, const std::string& path, std::uint64_t device,
                 std::uint64_t tag);

    // The walk has reached the folder at `key`, named `name` inside the open folder `parentFd`
    // (for a root: AT_FDCWD and its path), lying on `device` with tag `tag`. Gives its listing:
    // the one read ahead (waiting while a reader is on it), else one read here and now. Null when
    // the folder cannot be listed this way or the pool has stopped: the walk then reads it as it
    // would without the pool. Every folder before `key` is forgotten: the walk has passed it.
    // `stopAsked` is polled while waiting.
    std::unique_ptr<TFolderListing> Take(const TWalkKey& key, int parentFd, const char* name,
                                         std::uint64_t device, std::uint64_t tag,
                                         const std::function<bool()>& stopAsked);

    // Stops the readers at once, waits for them and lets go of every listing and descriptor the
    // pool holds. Take gives null from then on.
    void Shutdown();

private:
    struct TTask
    {
        std::shared_ptr<TFileDescriptor> FParent; // null: FParentFd (AT_FDCWD for a root)
        int FParentFd = -1;
        std::string FName;
        std::uint64_t FDevice = 0;
        std::uint64_t FTag = 0;
    };
    using TTasks = std::map<TWalkKey, TTask>;
    enum class TState : std::uint8_t
    {
        Reading,
        Listed,
        Failed,
    };
    struct TSlot
    {
        TState FState = TState::Reading;
        bool FDropped = false; // the walk passed it while a reader was on it
        std::unique_ptr<TFolderListing> FListing;
        std::size_t FBytes = 0;
    };
    struct TReady
    {
        std::unique_ptr<TFolderListing> FListing; // null: the read failed
        std::size_t FBytes = 0;
    };
    // What one read gives: the listing (null when it failed) and the sub-folders to read next,
    // all allocated before the lock is taken to hand them over.
    struct TResult
    {
        std::unique_ptr<TFolderListing> FListing;
        TTasks FChildren;
        std::size_t FChildBytes = 0;
    };
    // Things to free once the lock is let go: closing a folder is a system call.
    struct TGraveyard
    {
        std::vector<std::unique_ptr<TFolderListing>> FListings;
        std::vector<TTasks::node_type> FTasks;
    };

    void ReaderLoop();
    // Lists a task's folder and looks up its entries into `result`. Runs without the lock.
    void Read(const TTask& task, const TWalkKey& key, TListingBuffer& buffer, TResult& result);
    // With FLock held in `lock`: reads the pending folder the walk reaches soonest, unlocking
    // while it reads and while it wakes others; FLock is held again on return.
    void ReadFirstPending(std::unique_lock<TBriefLock>& lock, TListingBuffer& buffer);
    // Under FLock: hands a finished read over; gives how many sleeping readers to wake.
    std::size_t Publish(const TWalkKey& key, TResult& result, bool asSlot, TGraveyard& dead);
    void ForgetBefore(const TWalkKey& key, TGraveyard& dead);
    bool HasWork() const;            // under FLock: a reader may start a read
    std::size_t RefillCount() const; // under FLock: how many sleeping readers to wake
    void Wake(std::size_t readers);  // without FLock
    static std::size_t TaskBytes(const TWalkKey& key, const TTask& task);
    // The walk's: hands over a listing from its own store.
    std::unique_ptr<TFolderListing> TakeReady(std::map<TWalkKey, TReady>::iterator it);

    const TReadAheadOptions FOptions;
    const std::size_t FLowWater; // a full window wakes the readers again when drained to this
    TBriefLock FLock;
    std::condition_variable_any FWork; // readers: a task, room in the window, or the stop
    std::condition_variable_any FDone; // the walk: a read has ended
    TTasks FPending;
    std::map<TWalkKey, TSlot> FSlots;
    std::vector<TWalkKey> FFinished; // slots whose read has ended, for the walk to collect
    std::size_t FInWindow = 0;
    std::size_t FMemory = 0;
    std::size_t FSleeping = 0; // readers waiting for work
    bool FStopping = false;
    bool FWalkWaiting = false;      // the walk waits in Take for a reader
    std::atomic<bool> FStop{false}; // read by readers between batches of entries
    std::vector<std::thread> FReaders;
    // The walk's alone: finished reads it moved out of FSlots in one go, and what it has taken
    // or passed since it last held the lock (still counted in the window until then).
    std::map<TWalkKey, TReady> FReady;
    std::size_t FConsumedSlots = 0;
    std::size_t FConsumedBytes = 0;
    const std::size_t FSettleEvery;
    TListingBuffer FWalkBuffer; // for the reads the walk makes in Take
};

} // namespace platform
