// SPDX-License-Identifier: MIT
#include "platform/fs/ReadAheadPool.h"

#include "platform/fs/Descriptors.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <iterator>

namespace platform {

namespace {

constexpr std::ptrdiff_t KSettleEvery = 32;
constexpr std::size_t KSpareBatch = 64;
constexpr std::size_t KSpareMost = 512;
constexpr std::size_t KSpareBytes = 16 * 1024;
constexpr std::uint32_t KMeasureEvery = 256; // folders the walk takes between two measures

std::int64_t NanosecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                start)
        .count();
}

void Pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

} // namespace

std::size_t DefaultReadAheadWindow(int readers)
{
    const std::size_t descriptors = DescriptorLimit();
    const std::size_t affordable = descriptors / 2 > 64 ? descriptors / 2 - 64 : 0;
    const std::size_t wanted = std::max<std::size_t>(1024, 256 * static_cast<std::size_t>(readers));
    return std::min(wanted, affordable);
}

std::size_t DefaultReadAheadDescriptors(int readers)
{
    const std::size_t affordable = DefaultReadAheadWindow(readers);
    const auto reading = static_cast<std::size_t>(readers) + 1; // the walk reads too
    return affordable > reading ? affordable - reading : 0;
}

void TWalkKey::resize(std::size_t n)
{
    if (n > KInline) {
        if (FSize <= KInline)
            FSpill.assign(FInline, FInline + FSize);
        FSpill.resize(n);
    } else if (FSize > KInline) {
        std::copy_n(FSpill.begin(), n, FInline);
        FSpill.clear();
    } else if (n > FSize) {
        std::fill(FInline + FSize, FInline + n, 0u);
    }
    FSize = static_cast<std::uint32_t>(n);
}

void TWalkKey::push_back(std::uint32_t index)
{
    resize(FSize + 1u);
    Data()[FSize - 1] = index;
}

TWalkKey TWalkKey::Below(std::uint32_t index) const
{
    TWalkKey key(*this);
    key.push_back(index);
    return key;
}

bool operator<(const TWalkKey& a, const TWalkKey& b)
{
    return std::lexicographical_compare(a.Data(), a.Data() + a.FSize, b.Data(), b.Data() + b.FSize);
}

void TReadAheadPool::LetGo(TOpenFolder*& folder)
{
    // The last user's: what the others did with the folder happens before it is closed.
    if (folder && folder->FUsers.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        std::atomic<std::size_t>* count = folder->FOpenCount;
        delete folder;
        count->fetch_sub(1, std::memory_order_relaxed);
    }
    folder = nullptr;
}

TReadAheadPool::TNode::~TNode()
{
    LetGo(FParent); // freed unread
    // A chain of folders read ahead can be thousands deep: let go of it in a loop, not by
    // recursion. A sub-folder someone else still holds keeps its own.
    TNodes rest;
    for (auto& [entry, child] : FChildren)
        if (child) // most were taken by the walk: no allocation for those
            rest.push_back(std::move(child));
    while (!rest.empty()) {
        std::shared_ptr<TNode> node = std::move(rest.back());
        rest.pop_back();
        if (!node)
            continue; // the walk took it
        const std::uint8_t state = node->FState.load(std::memory_order_acquire);
        if (node.use_count() == 1 && state != Pending && state != Reading) {
            for (auto& [entry, child] : node->FChildren)
                rest.push_back(std::move(child));
            node->FChildren.clear();
        }
    }
}

TReadAheadPool::TReadAheadPool(const TReadAheadOptions& options)
    : FOptions(options), FLowWater(options.FWindow * 3 / 4), FAwake(options.FReaders),
      FAwakeLimit(options.FReaders),
      FMark(std::chrono::steady_clock::now()), FStops{&FStop, options.FJobStop}
{
    FReaders.reserve(static_cast<std::size_t>(options.FReaders));
    for (int i = 0; i < options.FReaders; ++i)
        FReaders.emplace_back([this] { ReaderLoop(); });
}

TReadAheadPool::~TReadAheadPool()
{
    Shutdown();
}

void TReadAheadPool::Stop()
{
    {
        std::lock_guard lock(FLock);
        FStopping = true;
        FStop = true;
    }
    FWork.notify_all();
    FDone.notify_all();
    FGate.notify_all();
    for (std::thread& t : FReaders)
        t.join();
    FReaders.clear();
}

void TReadAheadPool::Shutdown()
{
    Stop();
    // No reader is left: the list is ours alone.
    TNodes dead;
    while (FHead)
        Unlink(*FHead, dead);
}

void TReadAheadPool::Unlink(TNode& node, TNodes& dead)
{
    if (FCursor == &node)
        FCursor = node.FNext;
    (node.FPrev ? node.FPrev->FNext : FHead) = node.FNext;
    (node.FNext ? node.FNext->FPrev : FTail) = node.FPrev;
    node.FPrev = node.FNext = nullptr;
    dead.push_back(std::move(node.FListed));
}

void TReadAheadPool::Replace(TNode& at, TNodes& fresh, TNodes& dead)
{
    const bool inList = at.FListed != nullptr;
    if (!fresh.empty() && !FStopping) {
        // The list stays in the walk's order: sub-folders come right after their parent, and
        // those of a node the walk made for itself after whatever passed folders linger.
        TNode* before = &at;
        if (!inList) {
            before = nullptr;
            for (TNode* n = FHead; n != nullptr && n->FKey < at.FKey; n = n->FNext)
                before = n;
        }
        TNode* const after = before ? before->FNext : FHead;
        TNode* const first = fresh.front().get();
        for (std::shared_ptr<TNode>& n : fresh) {
            n->FPrev = before;
            (before ? before->FNext : FHead) = n.get();
            before = n.get();
            n->FListed = std::move(n);
        }
        before->FNext = after;
        (after ? after->FPrev : FTail) = before;
        // Nothing before the cursor is pending: it moves back when the parent lay before it.
        if (FCursor == nullptr || at.FKey < FCursor->FKey)
            FCursor = first;
    }
    fresh.clear();
    if (inList)
        Unlink(at, dead);
}

bool TReadAheadPool::HasRoom() const
{
    return FInWindow < static_cast<std::ptrdiff_t>(FOptions.FWindow) &&
           FMemory < static_cast<std::ptrdiff_t>(FOptions.FMemoryBudget);
}

TReadAheadPool::TNode* TReadAheadPool::Claim(TNodes& dead)
{
    // The cursor moves over what is no longer pending; a folder the walk keeps for itself stays
    // pending, and the readers look past it.
    bool beforeAnyPending = true;
    for (TNode* node = FCursor; node != nullptr;) {
        TNode* const next = node->FNext;
        std::uint8_t state = node->FState.load();
        if (state == Pending && !node->FReserved.load(std::memory_order_relaxed)) {
            if (!HasRoom()) {
                FRoomWanted = true;
                return nullptr;
            }
            if (node->FState.compare_exchange_strong(state, Reading)) {
                if (beforeAnyPending)
                    FCursor = next;
                node->FCounted = true;
                ++FInWindow;
                return node;
            }
        }
        if (state == Abandoned)
            Unlink(*node, dead); // moves the cursor on if it was there
        else if (state == Pending)
            beforeAnyPending = false;
        else if (beforeAnyPending)
            FCursor = next; // being read, by a reader or the walk
        node = next;
    }
    return nullptr;
}

TReadAheadPool::TPlace TReadAheadPool::AddRoot(std::uint32_t index, const std::string& path,
                                               std::uint64_t device, std::uint64_t tag)
{
    auto node = std::make_shared<TNode>(nullptr, AT_FDCWD, path, TWalkKey{index}, device, tag);
    TPlace place(node);
    {
        std::lock_guard lock(FLock);
        if (FStopping)
            return place;
        node->FPrev = FTail;
        (FTail ? FTail->FNext : FHead) = node.get();
        FTail = node.get();
        if (!FCursor)
            FCursor = node.get();
        node->FListed = std::move(node);
    }
    FWork.notify_one();
    return place;
}

TListingShape TReadAheadPool::Shape() const
{
    // Every entry is looked up when the walk asks for all: those listings stay whole.
    return {!FOptions.FLookUpAllEntries, !FOptions.FLookUpAllEntries && FOptions.FHiddenQuiet};
}

bool TReadAheadPool::Read(TNode& node, int parentFd, const char* name, TScratch& scratch)
{
    TNodes& fresh = scratch.FFresh;
    TListingBuffer& buffer = scratch.FBuffer;
    fresh.clear();
    std::unique_ptr<TFolderListing> listing;
    if (scratch.FSpare.empty()) {
        listing = std::make_unique<TFolderListing>();
    } else {
        listing = std::move(scratch.FSpare.back());
        scratch.FSpare.pop_back();
    }
    int error = 0;
    const bool listed =
        !FStops.Raised() && ReadListing(parentFd, name, FOptions.FLookUpAllEntries, Shape(), buffer,
                                        *listing, error, FStops) == TListingStatus::Listed;
    LetGo(node.FParent); // opened or not, it is done with its parent
    if (!listed)
        return false;
    // Its sub-folders' reads hold it open: the read's own hold goes when they are all made.
    TOpenFolder* open = nullptr;
    // Past the descriptor budget the folder is not held for its sub-folders: the walk reads
    // them itself, from its own open folders.
    bool mayHold = true;
    const int folderFd = listing->FHandle.Get(); // open while `open` or the listing holds it
    std::size_t bytes = listing->Bytes();
    node.FChildren.reserve(static_cast<std::size_t>(
        std::count_if(listing->FEntries.begin(), listing->FEntries.end(),
                      [](const TListedEntry& e) { return e.FType == TEntryType::Folder; })));
    for (std::size_t i = 0; i < listing->FEntries.size(); ++i) {
        if (FStops.Raised()) {
            // Freeing a wide folder's sub-folders takes longer than the stop may: they wait
            // for the pool's end, after the job is done.
            {
                std::lock_guard lock(FLock);
                FLeftOver.insert(FLeftOver.end(), std::make_move_iterator(fresh.begin()),
                                 std::make_move_iterator(fresh.end()));
            }
            node.FChildren.clear();
            fresh.clear();
            LetGo(open);
            return false;
        }
        TListedEntry& e = listing->FEntries[i];
        const std::string_view entryName = listing->Name(e);
        const bool folder = e.FType == TEntryType::Folder;
        std::uint64_t childTag = 0;
        const TReadAheadVerdict verdict =
            folder ? FOptions.FFilter->Judge(node.FTag, entryName, childTag)
                   : TReadAheadVerdict::Ignore;
        if (!FOptions.FLookUpAllEntries && verdict == TReadAheadVerdict::Ignore)
            continue;
        e.FInfo = StatAt(folderFd, entryName.data());
        e.FHasInfo = true;
        const TFolderInfo& info = e.FInfo;
        // The walk's own test for a folder it may enter; anything else it reads itself.
        if (verdict != TReadAheadVerdict::Read || info.FStatus != TInfoStatus::Ok ||
            !info.FIsFolder || info.FMountRoot || info.FDevice != node.FDevice ||
            (FOptions.FSkipReadOnly && info.FReadOnly) || !mayHold)
            continue;
        if (!open) {
            if (FOpenFolders.fetch_add(1, std::memory_order_relaxed) >= FOptions.FDescriptors) {
                FOpenFolders.fetch_sub(1, std::memory_order_relaxed);
                mayHold = false;
                continue;
            }
            open = new TOpenFolder{{1}, std::move(listing->FHandle), &FOpenFolders};
        }
        // Not yet seen by any other thread: no one contends for the count.
        open->FUsers.fetch_add(1, std::memory_order_relaxed);
        auto child = std::make_shared<TNode>(open, -1, entryName,
                                             node.FKey.Below(static_cast<std::uint32_t>(i)),
                                             info.FDevice, childTag);
        bytes += sizeof(TNode) + 32 + child->FName.capacity() + child->FKey.SpillBytes();
        node.FChildren.emplace_back(static_cast<std::uint32_t>(i), child);
        fresh.push_back(std::move(child));
    }
    // Only the sub-folders' reads need the folder open, and they hold it: closing it is then
    // theirs, off the walk's way (a descriptor table is one lock for all threads).
    LetGo(open);
    listing->FHandle.Reset();
    node.FListing = std::move(listing);
    node.FBytes = bytes;
    return true;
}

void TReadAheadPool::Finish(TNode& node, bool listed, TScratch& scratch, TNodes& dead)
{
    if (node.FCounted) // a read of the walk's own holds no place in the window
        FMemory += static_cast<std::ptrdiff_t>(node.FBytes);
    Replace(node, scratch.FFresh, dead);
    if (FAwaited.load() == &node)
        Reserve(node); // before this reader, free now, claims it: the walk is right behind
    // Under the lock the walk waits with: it sees the new state, or is woken after it.
    node.FState.store(listed ? Listed : Failed);
    if (FWalkWaits.load())
        FDone.notify_all();
}

void TReadAheadPool::ReaderLoop()
{
    TScratch scratch;
    TNodes dead;
    std::shared_ptr<TNode> node; // the one in hand; the list holds it too until it is replaced
    bool listed = false;
    std::unique_lock lock(FLock);
    for (;;) {
        if (node) {
            // The read is over: its sub-folders take its place, it is published, and the next
            // is claimed, in one turn of the lock.
            Finish(*node, listed, scratch, dead);
            node.reset();
        }
        while (!FStopping && FAwake > FAwakeLimit) {
            --FAwake;
            FGate.wait(lock);
            ++FAwake;
        }
        TNode* next = nullptr;
        while (!FStopping && (next = Claim(dead)) == nullptr) {
            ++FSleeping;
            FWork.wait(lock);
            --FSleeping;
        }
        if (FStopping)
            return;
        node = next->FListed;
        // Folders the walk has done with, to free, and listings to fill again, a few at a time.
        if (!FDead.empty()) {
            dead.swap(FDead); // what was in hand is the fewer: it follows
            std::move(FDead.begin(), FDead.end(), std::back_inserter(dead));
            FDead.clear();
        }
        for (int i = 0; i < 8 && !FSpare.empty() && scratch.FSpare.size() < 8; ++i) {
            scratch.FSpare.push_back(std::move(FSpare.back()));
            FSpare.pop_back();
        }
        // More than this one to read and readers asleep: wake one to take it, unless the window
        // is past half full. The walk is then far behind, and more readers would only jostle
        // for the lock and the descriptor table; they join in as it drains.
        const bool wakeOne = FSleeping > 0 && FCursor != nullptr && HasRoom() &&
                             FInWindow < static_cast<std::ptrdiff_t>(FOptions.FWindow / 2);
        lock.unlock();
        if (wakeOne)
            FWork.notify_one();
        dead.clear(); // closing and freeing outside the lock

        const int parentFd = node->FParent ? node->FParent->FFd.Get() : node->FParentFd;
        listed = Read(*node, parentFd, node->FName.c_str(), scratch);
        lock.lock();
    }
}

void TReadAheadPool::Measure()
{
    const std::int64_t spent = NanosecondsSince(FMark);
    const std::int64_t waited = FWaitedNs;
    FMark = std::chrono::steady_clock::now();
    FWaitedNs = 0;
    FTakes = 0;
    int wake = 0;
    {
        std::lock_guard lock(FLock);
        const int before = FAwakeLimit;
        // The walk's own pace drops as more readers run beside it (they fill the caches it
        // reads from), so its fastest is reached while it still waits for a good share of its
        // time; past that, readers add only CPU time. Under a quarter: one reader fewer. Over
        // half: one more, four more past four fifths (a cold disk, or a wide stretch of tree).
        if (waited * 4 < spent)
            FAwakeLimit = std::max(2, FAwakeLimit - 1);
        else if (waited * 2 > spent)
            FAwakeLimit =
                std::min(FOptions.FReaders, FAwakeLimit + (waited * 5 > spent * 4 ? 4 : 1));
        if (FAwakeLimit > before)
            wake = FAwakeLimit - FAwake;
    }
    for (int i = 0; i < wake; ++i)
        FGate.notify_one();
}

bool TReadAheadPool::WaitWhileRead(const TNode& node, const std::function<bool()>* stopAsked)
{
    struct TTimed
    {
        std::int64_t& FTotal;
        std::atomic<const TNode*>& FAwaited;
        const std::chrono::steady_clock::time_point FStart = std::chrono::steady_clock::now();
        ~TTimed()
        {
            FTotal += NanosecondsSince(FStart);
            FAwaited.store(nullptr);
        }
    } timed{FWaitedNs, FAwaited};
    FAwaited.store(&node);
    const auto read = [&node] {
        return node.FState.load(std::memory_order_acquire) != Reading;
    };
    // A read takes some microseconds: spin through it before sleeping. Reading another folder
    // meanwhile would only keep the walk from the one it waits for.
    for (int i = 0; i < 4000; ++i) {
        if (read())
            return true;
        Pause();
    }
    if (FTakenSlots > 0)
        Settle(); // the readers may be waiting for room
    std::unique_lock lock(FLock);
    FWalkWaits.store(true);
    while (node.FState.load() == Reading) {
        if (FStopping || (stopAsked && (*stopAsked)())) {
            FWalkWaits.store(false);
            return false;
        }
        FDone.wait_for(lock, std::chrono::milliseconds(5));
    }
    FWalkWaits.store(false);
    return true;
}

void TReadAheadPool::Release(TNode& node)
{
    if (!node.FCounted)
        return;
    node.FCounted = false;
    ++FTakenSlots;
    FTakenBytes += static_cast<std::ptrdiff_t>(node.FBytes);
    // A wide folder's listing may hold most of the budget: readers waiting for room get it
    // back at once, not after a batch of takes that the walk may then read all by itself.
    if (FTakenSlots >= KSettleEvery ||
        FTakenBytes >= static_cast<std::ptrdiff_t>(FOptions.FMemoryBudget / 8))
        Settle();
}

void TReadAheadPool::Settle()
{
    bool wake = false;
    {
        std::lock_guard lock(FLock);
        FInWindow -= FTakenSlots;
        FMemory -= FTakenBytes;
        // Readers that stopped at a full window sleep until it has drained to its low mark, so
        // that they wake once per stretch of reads, not once per folder.
        wake = FRoomWanted && FInWindow <= static_cast<std::ptrdiff_t>(FLowWater) &&
               FMemory <= static_cast<std::ptrdiff_t>(FOptions.FMemoryBudget / 4 * 3);
        if (wake)
            FRoomWanted = false;
    }
    FTakenSlots = 0;
    FTakenBytes = 0;
    if (wake)
        FWork.notify_one(); // it wakes the others as it finds work and the window drains
}

void TReadAheadPool::Abandon(std::shared_ptr<TNode> first)
{
    TNodes rest{std::move(first)};
    TNodes dead;
    while (!rest.empty()) {
        std::shared_ptr<TNode> node = std::move(rest.back());
        rest.pop_back();
        if (!node)
            continue;
        std::uint8_t state = Pending;
        if (node->FState.compare_exchange_strong(state, Abandoned)) {
            // No one will claim it: it leaves the list now, not when a reader happens by.
            std::lock_guard lock(FLock);
            if (node->FListed)
                Unlink(*node, dead);
            continue;
        }
        if (state == Reading && !WaitWhileRead(*node, nullptr))
            continue; // stopping: nothing is read any more
        Release(*node);
        node->FListing.reset();
        for (auto& [entry, child] : node->FChildren)
            rest.push_back(std::move(child));
        node->FChildren.clear();
    }
}

std::size_t TReadAheadPool::QueuedCount(bool& inOrder)
{
    std::lock_guard lock(FLock);
    std::size_t n = 0;
    inOrder = true;
    for (const TNode* node = FHead; node != nullptr; node = node->FNext, ++n)
        if (node->FNext && !(node->FKey < node->FNext->FKey))
            inOrder = false;
    return n;
}

TReadAheadPool::TPlace TReadAheadPool::Child(TPlace& parent, std::uint32_t entry)
{
    if (!parent.FNode)
        return {};
    TChildren& children = parent.FNode->FChildren;
    std::size_t& at = parent.FNextChild;
    for (; at < children.size() && children[at].first < entry; ++at)
        Abandon(std::move(children[at].second));
    if (at < children.size() && children[at].first == entry)
        return TPlace(std::move(children[at++].second));
    return {};
}

void TReadAheadPool::Leave(TPlace& place, std::unique_ptr<TFolderListing> listing)
{
    if (place.FNode) {
        TChildren& children = place.FNode->FChildren;
        for (std::size_t& at = place.FNextChild; at < children.size(); ++at)
            Abandon(std::move(children[at].second));
        FWalk.FDead.push_back(std::move(place.FNode));
        place = {};
    }
    // A listing grown large for a wide folder is not worth its memory.
    if (listing && listing->Bytes() <= KSpareBytes) {
        listing->FHandle.Reset();
        FWalk.FSpare.push_back(std::move(listing));
    }
    if (FWalk.FSpare.size() < KSpareBatch && FWalk.FDead.size() < KSpareBatch)
        return;
    {
        // Handed over in batches, one turn of the lock for many: the readers fill the listings
        // again and free the folders, off the walk's way.
        std::lock_guard lock(FLock);
        while (!FWalk.FSpare.empty() && FSpare.size() < KSpareMost) {
            FSpare.push_back(std::move(FWalk.FSpare.back()));
            FWalk.FSpare.pop_back();
        }
        if (FDead.size() < KSpareMost)
            std::move(FWalk.FDead.begin(), FWalk.FDead.end(), std::back_inserter(FDead));
    }
    FWalk.FDead.clear();                    // those the readers could not take go here
    if (FWalk.FSpare.size() >= KSpareBatch) // the readers have enough
        FWalk.FSpare.resize(KSpareBatch / 2);
}

std::unique_ptr<TFolderListing> TReadAheadPool::Take(TPlace& place, const TLocate& locate,
                                                     const char* name, std::uint64_t device,
                                                     std::uint64_t tag,
                                                     const std::function<bool()>& stopAsked)
{
    if (FStops.Raised()) {
        place = {}; // a reader may still be on it: the walk must not look at what it fills
        return nullptr;
    }
    if (++FTakes == KMeasureEvery)
        Measure();
    std::uint8_t state = Pending;
    if (place.FNode && !place.FNode->FState.compare_exchange_strong(state, Reading)) {
        // A reader has it.
        TNode& node = *place.FNode;
        if (state == Reading && !WaitWhileRead(node, &stopAsked)) {
            // Stopped while a reader is still on it: the walk must not look at what it fills.
            place = {};
            return nullptr;
        }
        Release(node);
        Reserve(node);
        return std::move(node.FListing);
    }
    // No reader has started on it, or it was not foreseen: read it here, as a node whose
    // sub-folders are then read ahead. A foreseen one has its parent held open for it, and its
    // place in the walk; else both come from the walk.
    int parentFd = -1;
    if (place.FNode) {
        const TNode& known = *place.FNode;
        parentFd = known.FParent ? known.FParent->FFd.Get() : known.FParentFd;
    }
    if (parentFd == -1) {
        TWalkKey key;
        parentFd = locate(key);
        if (!place.FNode)
            place.FNode = std::make_shared<TNode>(nullptr, -1, name, std::move(key), device, tag);
    }
    TNode& node = *place.FNode;
    const auto start = std::chrono::steady_clock::now();
    const bool listed = parentFd != -1 && Read(node, parentFd, name, FWalk);
    FWaitedNs += NanosecondsSince(start);
    TNodes dead;
    {
        std::lock_guard lock(FLock);
        Finish(node, listed, FWalk, dead);
        if (FSleeping > 0 && FCursor != nullptr && HasRoom()) // a reader woken for no room
            FWork.notify_one();                               // only sleeps again
    }
    Reserve(node);
    return std::move(node.FListing);
}

void TReadAheadPool::Reserve(const TNode& node)
{
    // Its first sub-folder is the next folder the walk reaches: were a reader to start on it
    // now, the walk would only wait for the read to change hands.
    if (!node.FChildren.empty())
        if (const std::shared_ptr<TNode>& first = node.FChildren.front().second;
            first && first->FState.load(std::memory_order_relaxed) == Pending)
            first->FReserved.store(true, std::memory_order_relaxed);
}

} // namespace platform
