// SPDX-License-Identifier: MIT
#pragma once

#include "platform/fs/FolderListing.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace platform {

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
// The folders the readers may hold open at once for their sub-folders' reads: half the
// process's descriptors less a reserve and one being read per reader. The walk keeps the
// other half, one per level, as it would alone.
std::size_t DefaultReadAheadDescriptors(int readers);

// A mutex that spins a little before it sleeps: the pool's lock is held for a few stack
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
    std::size_t FWindow = 1024;            // folders being read or read and not yet taken
    std::size_t FMemoryBudget = 64u << 20; // bytes those listings may hold
    bool FLookUpAllEntries = false;        // every entry, not only sub-folders
    bool FSkipReadOnly = false;            // a read-only sub-folder is never entered
    // Without FLookUpAllEntries, the listings hold only folders by name (see TListingShape);
    // hidden entries are then counted apart when this is set.
    bool FHiddenQuiet = false;
    const TReadAheadFilter* FFilter = nullptr; // required; outlives the pool
    // Folders held open for their sub-folders' reads, at most; past it a read lets its folder
    // go and the walk reads its sub-folders itself.
    std::size_t FDescriptors = 256;
    // The job's stop, seen by every read as soon as the job is asked to stop; outlives the pool.
    const std::atomic<bool>* FJobStop = nullptr;
};

// A folder's place in a depth-first walk: the index of its root, then the index of each entry
// on the way down in its parent's listing. The walk reaches folders in increasing order. Kept
// inside the folder's node up to a usual depth, so that making a node costs no allocation of
// its own and comparing two, under the pool's lock, touches no other memory.
class TWalkKey
{
public:
    TWalkKey() = default;
    explicit TWalkKey(std::uint32_t root) { push_back(root); }

    std::size_t size() const { return FSize; }
    std::uint32_t& operator[](std::size_t i) { return Data()[i]; }
    std::uint32_t operator[](std::size_t i) const { return Data()[i]; }
    void resize(std::size_t n);
    void push_back(std::uint32_t index);
    // This key with `index` appended.
    TWalkKey Below(std::uint32_t index) const;
    friend bool operator<(const TWalkKey& a, const TWalkKey& b);
    std::size_t SpillBytes() const { return FSpill.capacity() * sizeof(std::uint32_t); }

private:
    static constexpr std::size_t KInline = 20;
    std::uint32_t* Data() { return FSize <= KInline ? FInline : FSpill.data(); }
    const std::uint32_t* Data() const { return FSize <= KInline ? FInline : FSpill.data(); }

    std::uint32_t FSize = 0;
    std::uint32_t FInline[KInline] = {};
    std::vector<std::uint32_t> FSpill; // the whole key, once deeper than FInline holds
};

// Reader threads that list the folders of a depth-first walk ahead of it: each opens a folder
// from its already open parent, reads all its entries and looks up its sub-folders, so that when
// the walk reaches the folder its listing is in memory. The folders the walk reaches soonest
// are read first; at most a window of listings (and a memory budget) wait for the walk, so
// memory stays bounded whatever the tree's size.
//
// Each folder read ahead is a node that goes from pending to being read to listed. The pending
// ones and those being read form one list in the walk's order, where a read's sub-folders take
// its place, so the soonest pending folder is always found in a step or two; that list is all
// the pool's lock guards. A reader claims a node, and the walk takes a listed one, through the
// node's own state: the walk takes no lock for a folder read ahead.
//
// Owned by the walking thread, which alone calls the operations; the readers only ever touch
// the pool's own state. The destructor stops the readers and waits for them.
class TReadAheadPool
{
    struct TNode;
    // A folder left open for its sub-folders' reads. The read that made it holds it, and counts
    // each sub-folder in as it makes it, before any is published; each lets go when its read has
    // opened it, or when it is freed unread. The last one closes the folder.
    struct TOpenFolder
    {
        std::atomic<std::uint32_t> FUsers;
        TFileDescriptor FFd;
        std::atomic<std::size_t>* FOpenCount; // the pool's count of folders held open
    };
    static void LetGo(TOpenFolder*& folder);

public:
    // A folder of the walk as the pool knows it; empty when the readers did not foresee it.
    // The walk's: one for each folder on its stack.
    class TPlace
    {
    public:
        TPlace() = default;
        explicit operator bool() const { return FNode != nullptr; }

    private:
        friend class TReadAheadPool;
        explicit TPlace(std::shared_ptr<TNode> node) : FNode(std::move(node)) {}
        std::shared_ptr<TNode> FNode;
        std::size_t FNextChild = 0; // the first of FNode's sub-folders the walk has not reached
    };

    explicit TReadAheadPool(const TReadAheadOptions& options);
    ~TReadAheadPool();
    TReadAheadPool(const TReadAheadPool&) = delete;
    TReadAheadPool& operator=(const TReadAheadPool&) = delete;

    // A root to read: its index among the roots, its path (links followed), the device it lies
    // on and its tag. Roots come in the walk's order.
    TPlace AddRoot(std::uint32_t index, const std::string& path, std::uint64_t device,
                   std::uint64_t tag);

    // The sub-folder at entry `entry` of `parent`, whose listing the walk has taken; entries come
    // in increasing order, and the sub-folders read ahead before `entry` are let go: the walk has
    // passed them. Empty when it was not foreseen.
    TPlace Child(TPlace& parent, std::uint32_t entry);

    // Asked only when the walk reads a folder itself: fills in the folder's place in the walk
    // (the index of its root, then the index of each entry on the way down) and gives its open
    // parent (AT_FDCWD for a root, whose name is its path; -1 when it cannot be opened).
    using TLocate = std::function<int(TWalkKey& key)>;

    // The walk has reached the folder of `place`, named `name`, lying on `device` with tag `tag`.
    // Gives its listing: the one read ahead (waiting while a reader is on it), else one read here
    // and now, whose sub-folders are then read ahead; the folder is not left open in it. Null
    // when the folder cannot be listed this way or the pool has stopped: the walk then reads it
    // as it would without the pool; after a stop `place` is then emptied, since a reader may
    // still be filling its node. `stopAsked` is polled while waiting.
    std::unique_ptr<TFolderListing> Take(TPlace& place, const TLocate& locate, const char* name,
                                         std::uint64_t device, std::uint64_t tag,
                                         const std::function<bool()>& stopAsked);

    // The walk has left the folder of `place`: what was read ahead below it and not reached goes,
    // and `listing`, the folder's, is kept to be filled again (listings are made in the readers'
    // threads: refilling them spares both sides the allocator's locks).
    void Leave(TPlace& place, std::unique_ptr<TFolderListing> listing);

    // Stops the readers at once and waits for them; Take gives null from then on. What they
    // read stays in memory until Shutdown or the destructor, so a stop need not wait for it.
    void Stop();
    // Stops the readers and lets go of every pending folder.
    void Shutdown();

    // The folders waiting to be read or being read, and whether they are in the walk's order;
    // for tests. Once the walk has left every folder, none is.
    std::size_t QueuedCount(bool& inOrder);

private:
    enum TState : std::uint8_t
    {
        Pending,
        Reading,
        Listed,
        Failed,
        Abandoned, // passed by the walk before anyone claimed it
    };
    using TChildren = std::vector<std::pair<std::uint32_t, std::shared_ptr<TNode>>>;
    using TNodes = std::vector<std::shared_ptr<TNode>>;
    struct TNode
    {
        TNode(TOpenFolder* parent, int parentFd, std::string_view name, TWalkKey key,
              std::uint64_t device, std::uint64_t tag)
            : FParent(parent), FParentFd(parentFd), FName(name), FKey(std::move(key)),
              FDevice(device), FTag(tag)
        {
        }
        ~TNode();

        std::atomic<std::uint8_t> FState{Pending};
        std::atomic<bool> FReserved{false}; // the walk reads it itself: readers pass it by
        // Under FLock: the node's links in the list of pending folders and folders being read,
        // and the list's hold on it.
        TNode* FPrev = nullptr;
        TNode* FNext = nullptr;
        std::shared_ptr<TNode> FListed;
        // Set when the node is made, read by whoever claims it.
        TOpenFolder* FParent = nullptr; // one of its users; null: FParentFd (AT_FDCWD for a root)
        int FParentFd = -1;
        std::string FName;
        const TWalkKey FKey;
        std::uint64_t FDevice = 0;
        std::uint64_t FTag = 0;
        // Written by the thread that claimed the node before it leaves Reading; the walk's after.
        std::unique_ptr<TFolderListing> FListing; // null when the read failed
        TChildren FChildren;                      // the sub-folders to read, by entry index
        std::size_t FBytes = 0;                   // counted in FMemory until the walk takes it
        bool FCounted = false; // a reader claimed it: it holds a place in the window
    };

    void ReaderLoop();
    // Under FLock: claims the pending node the walk reaches soonest; null when there is none or
    // no room. Passed nodes it meets leave the list into `dead`.
    TNode* Claim(TNodes& dead);
    // Under FLock: `fresh`, the sub-folders of `at` in order, take its place in the list (at the
    // front for a node not in it).
    void Replace(TNode& at, TNodes& fresh, TNodes& dead);
    void Unlink(TNode& node, TNodes& dead);
    bool HasRoom() const; // under FLock
    // Lists the claimed `node`, named `name` inside `parentFd`, and makes nodes of the
    // sub-folders to read, also put in the scratch's FFresh. Runs without the lock. Gives whether
    // it listed. What one thread reuses from read to read.
    struct TScratch
    {
        TListingBuffer FBuffer;
        TNodes FFresh;
        std::vector<std::unique_ptr<TFolderListing>> FSpare; // listings to fill again
        TNodes FDead;                                        // the walk's: folders to free
    };
    bool Read(TNode& node, int parentFd, const char* name, TScratch& scratch);
    // Under FLock: ends a read once its sub-folders (the scratch's FFresh) are in the list, so
    // that whoever sees it listed finds them there; wakes the walk if it waits for it.
    void Finish(TNode& node, bool listed, TScratch& scratch, TNodes& dead);
    TListingShape Shape() const;

    // Keeps the first sub-folder of `node`, whose listing the walk takes or waits for, for the
    // walk to read itself.
    void Reserve(const TNode& node);
    // The walk's: waits while a reader is on `node`; false when stopped.
    bool WaitWhileRead(const TNode& node, const std::function<bool()>* stopAsked);
    // The walk's: every few folders, fewer readers stay awake when it has waited little for
    // them, more when it has waited much.
    void Measure();
    // The walk's: a listed or failed node leaves the window, counted a batch at a time by Settle.
    void Release(TNode& node);
    void Settle();
    // The walk's: `node` and all read ahead below it will never be reached.
    void Abandon(std::shared_ptr<TNode> node);

    const TReadAheadOptions FOptions;
    const std::size_t FLowWater; // a full window wakes the readers again when drained to this
    TBriefLock FLock;
    std::condition_variable_any FWork; // readers: a pending node, room in the window, the stop
    std::condition_variable_any FDone; // the walk: a read has ended
    // Under FLock: the list, in the walk's order, and the first node in it that may be pending.
    TNode* FHead = nullptr;
    TNode* FTail = nullptr;
    TNode* FCursor = nullptr;
    std::size_t FSleeping = 0; // under FLock: readers waiting for work
    bool FStopping = false;    // under FLock
    // Under FLock: claimed by a reader and not yet taken, the bytes those hold (the walk's share
    // comes in batches, so the two may briefly cross zero), and whether a reader sleeps for room.
    std::ptrdiff_t FInWindow = 0;
    std::ptrdiff_t FMemory = 0;
    bool FRoomWanted = false;
    // The walk's: what it has taken since it last settled with FInWindow and FMemory.
    std::ptrdiff_t FTakenSlots = 0;
    std::ptrdiff_t FTakenBytes = 0;
    // Readers the walk does not need only contend with the others for the pool's lock, the
    // descriptor table and each other's memory: as many stay awake as keep the walk at its
    // fastest (see Measure). On a cold disk reads are slow, the walk waits, and all of them
    // stay awake.
    std::condition_variable_any FGate; // readers resting at the limit
    int FAwake = 0;                    // under FLock: readers not resting at the limit
    int FAwakeLimit = 0;               // under FLock; the walk's to change
    // The walk's: since its last measure, the folders it took and the time it spent reading
    // or waiting for reads.
    std::int64_t FWaitedNs = 0;
    std::uint32_t FTakes = 0;
    std::chrono::steady_clock::time_point FMark;
    std::atomic<bool> FWalkWaits{false};         // the walk sleeps for a read to end
    std::atomic<const TNode*> FAwaited{nullptr}; // the read the walk waits for, spinning or not
    std::atomic<bool> FStop{false};              // read by readers between batches of entries
    TStopFlags FStops;                           // FStop and the job's
    std::atomic<std::size_t> FOpenFolders{0};
    std::vector<std::thread> FReaders;
    TScratch FWalk; // for the reads the walk makes in Take, and the listings it has done with
    std::vector<std::unique_ptr<TFolderListing>> FSpare; // under FLock: for the readers to refill
    TNodes FDead;                                        // under FLock: for the readers to free
    TNodes FLeftOver; // under FLock: what stopped reads had made, freed with the pool
};

} // namespace platform
