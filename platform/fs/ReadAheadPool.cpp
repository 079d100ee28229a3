// SPDX-License-Identifier: MIT
#include "platform/fs/ReadAheadPool.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>

namespace platform {

std::size_t DefaultReadAheadWindow(int readers)
{
    rlimit limit{};
    std::size_t descriptors = 1024;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        descriptors = static_cast<std::size_t>(limit.rlim_cur);
    const std::size_t affordable = descriptors / 2 > 64 ? descriptors / 2 - 64 : 0;
    const std::size_t wanted = std::max<std::size_t>(1024, 256 * static_cast<std::size_t>(readers));
    return std::min(wanted, affordable);
}

TReadAheadPool::TReadAheadPool(const TReadAheadOptions& options)
    : FOptions(options), FLowWater(options.FWindow * 3 / 4),
      FSettleEvery(std::max<std::size_t>(1, options.FWindow / 4))
{
    FReaders.reserve(static_cast<std::size_t>(options.FReaders));
    for (int i = 0; i < options.FReaders; ++i)
        FReaders.emplace_back([this] { ReaderLoop(); });
}

TReadAheadPool::~TReadAheadPool()
{
    Shutdown();
}

void TReadAheadPool::Shutdown()
{
    {
        std::lock_guard lock(FLock);
        FStopping = true;
        FStop = true;
    }
    FWork.notify_all();
    FDone.notify_all();
    for (std::thread& t : FReaders)
        t.join();
    FReaders.clear();
    // No reader is left: the maps are ours alone.
    FPending.clear();
    FSlots.clear();
    FFinished.clear();
    FReady.clear();
    FConsumedSlots = 0;
    FConsumedBytes = 0;
    FInWindow = 0;
    FMemory = 0;
}

std::size_t TReadAheadPool::TaskBytes(const TWalkKey& key, const TTask& task)
{
    return sizeof(TTask) + 64 + key.capacity() * sizeof(std::uint32_t) + task.FName.capacity();
}

void TReadAheadPool::Wake(std::size_t readers)
{
    for (std::size_t i = 0; i < readers; ++i)
        FWork.notify_one();
}

void TReadAheadPool::AddRoot(std::uint32_t index, const std::string& path, std::uint64_t device,
                             std::uint64_t tag)
{
    TTask task;
    task.FParentFd = AT_FDCWD;
    task.FName = path;
    task.FDevice = device;
    task.FTag = tag;
    TWalkKey key{index};
    {
        std::lock_guard lock(FLock);
        if (FStopping)
            return;
        FMemory += TaskBytes(key, task);
        FPending.emplace(std::move(key), std::move(task));
    }
    FWork.notify_one();
}

void TReadAheadPool::Read(const TTask& task, const TWalkKey& key, TListingBuffer& buffer,
                          TResult& result)
{
    result.FChildren.clear();
    result.FChildBytes = 0;
    auto listing = std::make_unique<TFolderListing>();
    const int parentFd = task.FParent ? task.FParent->Get() : task.FParentFd;
    int error = 0;
    if (FStop.load(std::memory_order_relaxed) ||
        ReadListing(parentFd, task.FName.c_str(), FOptions.FLookUpAllEntries, buffer, *listing,
                    error, FStop) != TListingStatus::Listed) {
        result.FListing.reset();
        return;
    }
    bool anyFolder = false;
    for (std::size_t i = 0; i < listing->FEntries.size(); ++i) {
        if (FStop.load(std::memory_order_relaxed)) {
            result.FListing.reset();
            result.FChildren.clear();
            return;
        }
        TListedEntry& e = listing->FEntries[i];
        const std::string_view name = listing->Name(e);
        const bool folder = e.FType == TEntryType::Folder;
        anyFolder = anyFolder || folder;
        std::uint64_t childTag = 0;
        const TReadAheadVerdict verdict =
            folder ? FOptions.FFilter->Judge(task.FTag, name, childTag) : TReadAheadVerdict::Ignore;
        if (!FOptions.FLookUpAllEntries && verdict == TReadAheadVerdict::Ignore)
            continue;
        e.FInfo = StatAt(listing->FHandle->Get(), name.data());
        e.FHasInfo = true;
        const TFolderInfo& info = e.FInfo;
        // The walk's own test for a folder it may enter; anything else it reads itself.
        if (verdict != TReadAheadVerdict::Read || info.FStatus != TInfoStatus::Ok ||
            !info.FIsFolder || info.FMountRoot || info.FDevice != task.FDevice ||
            (FOptions.FSkipReadOnly && info.FReadOnly))
            continue;
        TWalkKey childKey;
        childKey.reserve(key.size() + 1);
        childKey = key;
        childKey.push_back(static_cast<std::uint32_t>(i));
        TTask child;
        child.FParent = listing->FHandle;
        child.FName = name;
        child.FDevice = info.FDevice;
        child.FTag = childTag;
        result.FChildBytes += TaskBytes(childKey, child);
        result.FChildren.emplace_hint(result.FChildren.end(), std::move(childKey),
                                      std::move(child));
    }
    if (!anyFolder)
        listing->FHandle.reset(); // opened only for the lookups
    result.FListing = std::move(listing);
}

std::size_t TReadAheadPool::Publish(const TWalkKey& key, TResult& result, bool asSlot,
                                    TGraveyard& dead)
{
    if (asSlot) {
        auto it = FSlots.find(key);
        if (it == FSlots.end() || it->second.FDropped) {
            if (it != FSlots.end()) {
                FSlots.erase(it);
                --FInWindow;
            }
            // The walk has passed it, and so its sub-folders too.
            dead.FListings.push_back(std::move(result.FListing));
            for (auto c = result.FChildren.begin(); c != result.FChildren.end();)
                dead.FTasks.push_back(result.FChildren.extract(c++));
            return 0;
        }
        TSlot& slot = it->second;
        FFinished.push_back(key);
        if (!result.FListing) {
            slot.FState = TState::Failed;
            return 0;
        }
        slot.FBytes = result.FListing->Bytes();
        FMemory += slot.FBytes;
        slot.FListing = std::move(result.FListing);
        slot.FState = TState::Listed;
    }
    const std::size_t found = result.FChildren.size();
    FMemory += result.FChildBytes;
    FPending.merge(result.FChildren); // moves the nodes: no allocation under the lock
    // This thread goes on with one of them; wake others for the rest, one each, while the
    // window has room (a full one wakes them when it has drained to its low mark).
    if (FInWindow >= FOptions.FWindow || found == 0)
        return 0;
    return std::min(FSleeping, asSlot ? found - 1 : found);
}

void TReadAheadPool::ReadFirstPending(std::unique_lock<TBriefLock>& lock, TListingBuffer& buffer)
{
    auto node = FPending.extract(FPending.begin());
    FMemory -= TaskBytes(node.key(), node.mapped());
    FSlots.emplace(node.key(), TSlot{});
    ++FInWindow;
    lock.unlock();

    TResult result;
    Read(node.mapped(), node.key(), buffer, result);
    TGraveyard dead;
    lock.lock();
    const std::size_t wake = Publish(node.key(), result, true, dead);
    const bool walkWaits = FWalkWaiting;
    lock.unlock();
    if (walkWaits)
        FDone.notify_one();
    Wake(wake);
    dead = TGraveyard{};
    node = {}; // lets go of the parent's descriptor outside the lock
    lock.lock();
}

void TReadAheadPool::ReaderLoop()
{
    TListingBuffer buffer;
    TResult result;
    TGraveyard dead;
    TTasks::node_type node; // the task in hand: the last one stays until the next is taken
    std::unique_lock lock(FLock);
    for (;;) {
        if (!HasWork()) {
            ++FSleeping;
            FWork.wait(lock, [this] { return HasWork(); });
            --FSleeping;
        }
        if (FStopping)
            return;
        TTasks::node_type previous = std::move(node);
        node = FPending.extract(FPending.begin());
        FMemory -= TaskBytes(node.key(), node.mapped());
        FSlots.emplace(node.key(), TSlot{});
        ++FInWindow;
        lock.unlock();
        previous = {}; // lets go of its parent's descriptor outside the lock
        dead = TGraveyard{};

        Read(node.mapped(), node.key(), buffer, result);
        lock.lock();
        // Handing over and taking the next share one turn of the lock unless someone waits.
        const std::size_t wake = Publish(node.key(), result, true, dead);
        if (wake > 0 || FWalkWaiting) {
            const bool walkWaits = FWalkWaiting;
            lock.unlock();
            if (walkWaits)
                FDone.notify_one();
            Wake(wake);
            lock.lock();
        }
    }
}

bool TReadAheadPool::HasWork() const
{
    return FStopping ||
           (!FPending.empty() && FInWindow < FOptions.FWindow && FMemory < FOptions.FMemoryBudget);
}

std::size_t TReadAheadPool::RefillCount() const
{
    // Readers that stopped at a full window sleep until it has drained to its low mark, so that
    // they wake once per stretch of reads, not once per folder.
    if (FSleeping == 0 || FInWindow > FLowWater || FMemory >= FOptions.FMemoryBudget)
        return 0;
    return std::min({FSleeping, FPending.size(), FOptions.FWindow - FInWindow});
}

void TReadAheadPool::ForgetBefore(const TWalkKey& key, TGraveyard& dead)
{
    const auto pendingEnd = FPending.lower_bound(key);
    for (auto it = FPending.begin(); it != pendingEnd;) {
        FMemory -= TaskBytes(it->first, it->second);
        dead.FTasks.push_back(FPending.extract(it++));
    }
    const auto slotsEnd = FSlots.lower_bound(key);
    for (auto it = FSlots.begin(); it != slotsEnd;) {
        if (it->second.FState == TState::Reading) {
            it->second.FDropped = true; // its reader removes it
            ++it;
            continue;
        }
        FMemory -= it->second.FBytes;
        --FInWindow;
        dead.FListings.push_back(std::move(it->second.FListing));
        it = FSlots.erase(it);
    }
}

std::unique_ptr<TFolderListing> TReadAheadPool::TakeReady(std::map<TWalkKey, TReady>::iterator it)
{
    std::unique_ptr<TFolderListing> listing = std::move(it->second.FListing);
    ++FConsumedSlots;
    FConsumedBytes += it->second.FBytes;
    FReady.erase(it);
    return listing;
}

std::unique_ptr<TFolderListing> TReadAheadPool::Take(const TWalkKey& key, int parentFd,
                                                     const char* name, std::uint64_t device,
                                                     std::uint64_t tag,
                                                     const std::function<bool()>& stopAsked)
{
    // The walk's own store first: no lock while it lasts.
    for (auto it = FReady.begin(); it != FReady.end() && it->first < key;) {
        ++FConsumedSlots;
        FConsumedBytes += it->second.FBytes;
        it = FReady.erase(it);
    }
    if (FConsumedSlots < FSettleEvery)
        if (auto mine = FReady.find(key); mine != FReady.end())
            return TakeReady(mine);

    TGraveyard dead;
    std::unique_lock lock(FLock);
    if (FStopping)
        return nullptr;
    FInWindow -= FConsumedSlots;
    FMemory -= FConsumedBytes;
    FConsumedSlots = 0;
    FConsumedBytes = 0;
    ForgetBefore(key, dead);
    for (auto it = FSlots.find(key); it != FSlots.end() && it->second.FState == TState::Reading;
         it = FSlots.find(key)) { // still there: only the walk removes a slot it has not passed
        if (FStopping || stopAsked())
            return nullptr;
        // Rather than wait for the reader, read what comes next meanwhile.
        if (!FPending.empty()) {
            ReadFirstPending(lock, FWalkBuffer);
            continue;
        }
        FWalkWaiting = true;
        FDone.wait_for(lock, std::chrono::milliseconds(5));
        FWalkWaiting = false;
    }
    if (FStopping)
        return nullptr;
    // Every finished read moves to the walk's store at once.
    for (const TWalkKey& k : FFinished) {
        auto it = FSlots.find(k);
        if (it == FSlots.end() || it->second.FState == TState::Reading)
            continue; // passed and dropped meanwhile
        FReady.emplace(k, TReady{std::move(it->second.FListing), it->second.FBytes});
        FSlots.erase(it);
    }
    FFinished.clear();
    std::size_t wake = RefillCount();
    if (auto mine = FReady.find(key); mine != FReady.end()) {
        lock.unlock();
        Wake(wake);
        return TakeReady(mine);
    }

    // Not read ahead (not yet started, or not foreseen): read it here, so that its sub-folders
    // are read ahead in turn.
    if (auto pending = FPending.find(key); pending != FPending.end()) {
        FMemory -= TaskBytes(pending->first, pending->second);
        dead.FTasks.push_back(FPending.extract(pending));
    }
    lock.unlock();
    Wake(wake);
    TTask task;
    task.FParentFd = parentFd;
    task.FName = name;
    task.FDevice = device;
    task.FTag = tag;
    TResult result;
    Read(task, key, FWalkBuffer, result);
    if (!result.FListing)
        return nullptr;
    if (!result.FChildren.empty()) {
        lock.lock();
        wake = FStopping ? 0 : Publish(key, result, false, dead);
        lock.unlock();
        Wake(wake);
    }
    return std::move(result.FListing);
}

} // namespace platform
