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

bool TReadAheadPool::Read(const TTask& task, const TWalkKey& key, TListingBuffer& buffer,
                          TFolderListing& listing, std::vector<TChild>& children)
{
    const int parentFd = task.FParent ? task.FParent->Get() : task.FParentFd;
    int error = 0;
    if (ReadListing(parentFd, task.FName.c_str(), FOptions.FLookUpAllEntries, buffer, listing,
                    error, FStop) != TListingStatus::Listed)
        return false;
    bool anyFolder = false;
    for (std::size_t i = 0; i < listing.FEntries.size(); ++i) {
        if (FStop.load(std::memory_order_relaxed))
            return false;
        TListedEntry& e = listing.FEntries[i];
        const std::string_view name = listing.Name(e);
        const bool folder = e.FType == TEntryType::Folder;
        anyFolder = anyFolder || folder;
        std::uint64_t childTag = 0;
        const TReadAheadVerdict verdict =
            folder ? FOptions.FFilter->Judge(task.FTag, name, childTag) : TReadAheadVerdict::Ignore;
        if (!FOptions.FLookUpAllEntries && verdict == TReadAheadVerdict::Ignore)
            continue;
        e.FInfo = StatAt(listing.FHandle->Get(), name.data());
        e.FHasInfo = true;
        const TFolderInfo& info = e.FInfo;
        // The walk's own test for a folder it may enter; anything else it reads itself.
        if (verdict != TReadAheadVerdict::Read || info.FStatus != TInfoStatus::Ok ||
            !info.FIsFolder || info.FMountRoot || info.FDevice != task.FDevice ||
            (FOptions.FSkipReadOnly && info.FReadOnly))
            continue;
        TChild& child = children.emplace_back();
        child.FKey.reserve(key.size() + 1);
        child.FKey = key;
        child.FKey.push_back(static_cast<std::uint32_t>(i));
        child.FTask.FParent = listing.FHandle;
        child.FTask.FName = name;
        child.FTask.FDevice = info.FDevice;
        child.FTask.FTag = childTag;
    }
    if (!anyFolder)
        listing.FHandle.reset(); // opened only for the lookups
    return true;
}

void TReadAheadPool::Publish(const TWalkKey& key, std::unique_ptr<TFolderListing> listing,
                             std::vector<TChild>& children, bool asSlot)
{
    if (asSlot) {
        auto it = FSlots.find(key);
        if (it == FSlots.end())
            return; // forgotten meanwhile
        TSlot& slot = it->second;
        if (slot.FDropped || !listing) {
            if (slot.FDropped) {
                FSlots.erase(it);
                --FInWindow;
                return; // the walk has passed it: its sub-folders too
            }
            slot.FState = TState::Failed;
            return;
        }
        slot.FBytes = listing->Bytes();
        FMemory += slot.FBytes;
        slot.FListing = std::move(listing);
        slot.FState = TState::Listed;
    }
    for (TChild& c : children) {
        FMemory += TaskBytes(c.FKey, c.FTask);
        FPending.emplace(std::move(c.FKey), std::move(c.FTask));
    }
    children.clear();
}

void TReadAheadPool::ReadPending(std::unique_lock<std::mutex>& lock, std::size_t most,
                                 TListingBuffer& buffer, TBatch& batch)
{
    // The folders the walk reaches soonest, as many as the window allows.
    const std::size_t room = FOptions.FWindow > FInWindow ? FOptions.FWindow - FInWindow : 1;
    const std::size_t count = std::min({most, FPending.size(), room});
    batch.FTasks.clear();
    for (std::size_t i = 0; i < count; ++i) {
        auto first = FPending.begin();
        FMemory -= TaskBytes(first->first, first->second);
        batch.FTasks.emplace_back(first->first, std::move(first->second));
        FPending.erase(first);
        FSlots.emplace(batch.FTasks.back().first, TSlot{});
    }
    FInWindow += count;
    lock.unlock();

    std::size_t published = 0;
    batch.FDone.clear();
    for (std::size_t i = 0; i < count; ++i) {
        auto& [key, task] = batch.FTasks[i];
        auto listing = std::make_unique<TFolderListing>();
        std::vector<TChild> children;
        if (!FStop.load(std::memory_order_relaxed) && Read(task, key, buffer, *listing, children)) {
            batch.FDone.push_back({std::move(listing), std::move(children)});
        } else {
            batch.FDone.push_back({nullptr, {}});
        }
        task = TTask{}; // lets go of the parent's descriptor outside the lock
        // A walk that waits gets what is done at once; otherwise it all goes in one go.
        if (i + 1 < count && FWalkWaiting.load(std::memory_order_relaxed)) {
            lock.lock();
            PublishBatch(batch, published, i + 1);
            lock.unlock();
            published = i + 1;
        }
    }
    lock.lock();
    PublishBatch(batch, published, count);
}

void TReadAheadPool::PublishBatch(TBatch& batch, std::size_t from, std::size_t to)
{
    std::size_t found = 0;
    for (std::size_t i = from; i < to; ++i) {
        TBatch::TDone& done = batch.FDone[i];
        found += done.FChildren.size();
        Publish(batch.FTasks[i].first, std::move(done.FListing), done.FChildren, true);
    }
    if (FWalkWaiting.load(std::memory_order_relaxed))
        FDone.notify_one();
    // Wake sleeping readers for what was found, while the window has room (a full window wakes
    // them when it has drained to its low mark).
    if (FInWindow < FOptions.FWindow && FSleeping > 0) {
        const std::size_t wake = std::min(FSleeping, (found + KBatch - 1) / KBatch);
        for (std::size_t i = 0; i < wake; ++i)
            FWork.notify_one();
    }
}

void TReadAheadPool::ReaderLoop()
{
    TListingBuffer buffer;
    TBatch batch;
    std::unique_lock lock(FLock);
    for (;;) {
        if (!HasWork()) {
            ++FSleeping;
            FWork.wait(lock, [this] { return HasWork(); });
            --FSleeping;
        }
        if (FStopping)
            return;
        ReadPending(lock, 1, buffer, batch);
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

void TReadAheadPool::ForgetBefore(const TWalkKey& key)
{
    const auto pendingEnd = FPending.lower_bound(key);
    for (auto it = FPending.begin(); it != pendingEnd;) {
        FMemory -= TaskBytes(it->first, it->second);
        it = FPending.erase(it);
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

    std::unique_lock lock(FLock);
    if (FStopping)
        return nullptr;
    FInWindow -= FConsumedSlots;
    FMemory -= FConsumedBytes;
    FConsumedSlots = 0;
    FConsumedBytes = 0;
    ForgetBefore(key);
    for (auto it = FSlots.find(key); it != FSlots.end() && it->second.FState == TState::Reading;
         it = FSlots.find(key)) { // still there: only the walk removes a slot it has not passed
        if (FStopping || stopAsked())
            return nullptr;
        // Rather than wait for the reader, read what comes next meanwhile.
        if (!FPending.empty()) {
            ReadPending(lock, 1, FWalkBuffer, FWalkBatch);
            continue;
        }
        FWalkWaiting = true;
        FDone.wait_for(lock, std::chrono::milliseconds(5));
        FWalkWaiting = false;
    }
    if (FStopping)
        return nullptr;
    // Every finished read moves to the walk's store at once.
    for (auto it = FSlots.begin(); it != FSlots.end();) {
        if (it->second.FState == TState::Reading) {
            ++it;
            continue;
        }
        FReady.emplace(it->first, TReady{std::move(it->second.FListing), it->second.FBytes});
        it = FSlots.erase(it);
    }
    if (auto mine = FReady.find(key); mine != FReady.end()) {
        const std::size_t wake = RefillCount();
        lock.unlock();
        for (std::size_t i = 0; i < wake; ++i)
            FWork.notify_one();
        return TakeReady(mine);
    }

    // Not read ahead (not yet started, or not foreseen): read it here, so that its sub-folders
    // are read ahead in turn.
    if (auto pending = FPending.find(key); pending != FPending.end()) {
        FMemory -= TaskBytes(pending->first, pending->second);
        FPending.erase(pending);
    }
    lock.unlock();
    TTask task;
    task.FParentFd = parentFd;
    task.FName = name;
    task.FDevice = device;
    task.FTag = tag;
    auto listing = std::make_unique<TFolderListing>();
    std::vector<TChild> children;
    if (!Read(task, key, FWalkBuffer, *listing, children))
        return nullptr;
    if (!children.empty()) {
        lock.lock();
        const std::size_t found = children.size();
        if (!FStopping)
            Publish(key, nullptr, children, false);
        const std::size_t wake = FInWindow < FOptions.FWindow ? std::min(found, FSleeping) : 0;
        lock.unlock();
        for (std::size_t i = 0; i < wake; ++i)
            FWork.notify_one();
    }
    return listing;
}

} // namespace platform
