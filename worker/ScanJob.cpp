// SPDX-License-Identifier: MIT
// The scan job: a depth-first walk with an explicit stack, one listing per level, that reports
// every folder holding nothing but empty folders. With more than one thread, a pool of readers
// lists folders ahead of the walk; the walk itself, and so its results, stays the same.
#include "worker/Unit_ScanThread.h"

#include "common/ExclusionMatcher.h"
#include "platform/fs/Descriptors.h"
#include "platform/fs/DirStream.h"
#include "platform/fs/DiskKind.h"
#include "platform/fs/EntryName.h"
#include "platform/fs/FolderDate.h"
#include "platform/fs/FolderInfo.h"
#include "platform/fs/FolderListing.h"
#include "platform/fs/ReadAheadPool.h"
#include "worker/ScanProgress.h"
#include "worker/ScanRoot.h"

#include <QFile>

#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

struct TFolderRecord
{
    QString FPath;     // ends in "/"
    std::string FName; // the name inside its parent; empty for a root
    QString FDate;     // "mm/dd/yyyy" or empty
    // The listing comes either from the folder read as the walk goes, or read ahead in full.
    platform::TDirStream FSearch;
    std::unique_ptr<platform::TFolderListing> FListing;
    std::uint32_t FNext = 0; // entries of the listing taken so far
    // The folder itself, opened only when a listing read ahead lacks a lookup the walk needs.
    platform::TFileDescriptor FOwnFd;
    // With read-ahead only: what the readers know of the folder, and its place in the walk.
    platform::TReadAheadPool::TPlace FPlace;
    std::uint32_t FIndex = 0; // its entry in its parent's listing; a root's, its place among them
    std::int64_t FCount = 0;
    std::uint64_t FDevice = 0;
    platform::TFolderId FId;
    std::size_t FPathLen = 0; // bytes of this folder's path, its trailing "/" included
    // The exclusion automaton's state after this folder's path: a sub-folder feeds only its name.
    TExclusionMatcher::TState FMatchState = TExclusionMatcher::KStart;
    int FDepth = 0;
    bool FOpened = false;
    bool FExcluded = false;
    bool FVanished = false;
    bool FVolumeRoot = false;
    bool FFixed = false;       // in the fixed exclusion: never reported
    bool FNameSkipped = false; // a name it holds was passed over and said so
};

// A sub-folder's path: its parent's, its name and "/", made in one allocation when the name is
// ASCII, as nearly all are; the walk makes one for every folder.
QString ChildPath(const QString& parent, std::string_view name)
{
    const bool ascii = std::all_of(name.begin(), name.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii)
        return parent + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) +
               QLatin1Char('/');
    QString path(parent.size() + static_cast<qsizetype>(name.size()) + 1, Qt::Uninitialized);
    QChar* out = std::copy(parent.cbegin(), parent.cend(), path.data());
    for (const char c : name)
        *out++ = QLatin1Char(c);
    *out = QLatin1Char('/');
    return path;
}

// Folders made together share their date: one conversion serves the whole local day it falls
// in, and the texts share one buffer.
class TDateTexts
{
public:
    const QString& Of(std::int64_t unixSeconds)
    {
        if (!FDay.Covers(unixSeconds)) {
            char buffer[11];
            const std::string_view text = platform::FormatFolderDate(unixSeconds, buffer);
            FText = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
            FDay = platform::FolderDayOf(unixSeconds);
        }
        return FText;
    }

private:
    QString FText;
    platform::TFolderDay FDay; // empty at first
};

// What a sub-folder's name alone tells of the walk's verdict, for the readers: the rules of
// the walk below that need no lookup, and the exclusions. The tag holds the path's length and
// the automaton's state.
class TNameRules final : public platform::TReadAheadFilter
{
public:
    TNameRules(const TExclusionMatcher& exclusions, const TFixedExclusion& fixed, bool skipHidden)
        : FExclusions(exclusions), FFixed(fixed), FSkipHidden(skipHidden)
    {
    }

    static std::uint64_t Tag(std::size_t pathLen, TExclusionMatcher::TState state)
    {
        return static_cast<std::uint64_t>(pathLen) << 32 | state;
    }

    platform::TReadAheadVerdict Judge(std::uint64_t parentTag, std::string_view name,
                                      std::uint64_t& childTag) const override
    {
        const std::size_t pathLen = parentTag >> 32;
        if ((FSkipHidden && platform::IsHiddenName(name)) || !platform::IsNameHeldExactly(name) ||
            pathLen + name.size() + 1 >= PATH_MAX)
            return platform::TReadAheadVerdict::Ignore;
        auto state = static_cast<TExclusionMatcher::TState>(parentTag);
        if (FExclusions.Feed(state, name) || FExclusions.Feed(state, "/") ||
            IsFixedTree(pathLen, name))
            return platform::TReadAheadVerdict::LookUp; // the walk takes its date
        childTag = Tag(pathLen + name.size() + 1, state);
        return platform::TReadAheadVerdict::Read;
    }

private:
    // The system's trees sit right below "/" and "lost+found" below a volume root: reading
    // them ahead would be work the walk throws away. A "lost+found" elsewhere is merely read by
    // the walk itself.
    bool IsFixedTree(std::size_t pathLen, std::string_view name) const
    {
        if (name == "lost+found")
            return true;
        if (pathLen != 1)
            return false;
        const QString path = QLatin1Char('/') +
                             QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) +
                             QLatin1Char('/');
        return FFixed.Of(path, true) == TFixedExclusion::TKind::Tree;
    }

    const TExclusionMatcher& FExclusions;
    const TFixedExclusion& FFixed;
    const bool FSkipHidden;
};

} // namespace

void TQuilletThread::DoScan()
{
    ClearResults();
    TScanProgress progress;
    const qsizetype roots = FScanRoots.size();
    FProgressMax = roots > INT32_MAX / 10000 ? INT32_MAX : static_cast<std::int32_t>(roots * 10000);
    SetProgress(0);

    const TExclusionMatcher exclusions(FExcludes);
    TDateTexts dates;
    std::vector<TFolderRecord> stack;
    bool currentShown = false;

    std::vector<std::uint64_t> devices;
    for (qsizetype i = roots - 1; i >= 0; --i) {
        TFolderRecord& root = stack.emplace_back();
        root.FPath = FScanRoots[i];
        const std::string bytes = QFile::encodeName(root.FPath).toStdString();
        const platform::TFolderInfo info = platform::StatPath(bytes.c_str());
        root.FDevice = info.FDevice;
        root.FId = info.Id();
        root.FVolumeRoot = platform::IsVolumeRoot(bytes);
        // A volume root has no entry of its own to take a date from, like a drive root.
        if (info.FStatus == platform::TInfoStatus::Ok && !root.FVolumeRoot)
            root.FDate = dates.Of(info.FCreated);
        root.FPathLen = bytes.size();
        root.FIndex = static_cast<std::uint32_t>(i);
        const TFixedExclusion::TKind fixed = FFixedExclusion.OfGivenPath(root.FPath);
        root.FFixed = fixed != TFixedExclusion::TKind::None;
        root.FExcluded = exclusions.Feed(root.FMatchState, bytes) ||
                         fixed == TFixedExclusion::TKind::Tree ||
                         CheckScanRoot(root.FPath) != TScanRootVerdict::Accepted;
        devices.push_back(info.FDevice);
    }

    const TNameRules nameRules(exclusions, FFixedExclusion, FSkipHidden);
    std::optional<platform::TReadAheadPool> pool;
    const int readers = FScanThreads > 0 ? FScanThreads : platform::DefaultReaderCount(devices);
    if (readers > 1 && !stack.empty()) {
        platform::TReadAheadOptions options;
        options.FReaders = std::min(readers, 64);
        options.FWindow = platform::DefaultReadAheadWindow(options.FReaders);
        options.FDescriptors = platform::DefaultReadAheadDescriptors(options.FReaders);
        options.FJobStop = &FStopRequested;
        options.FLookUpAllEntries = FSkipReadOnly;
        options.FSkipReadOnly = FSkipReadOnly;
        options.FHiddenQuiet = FSkipHidden;
        options.FFilter = &nameRules;
        if (options.FWindow > 0) {
            pool.emplace(options);
            for (auto r = stack.rbegin(); r != stack.rend(); ++r) // in the walk's order
                if (!r->FExcluded)
                    r->FPlace =
                        pool->AddRoot(r->FIndex, QFile::encodeName(r->FPath).toStdString(),
                                      r->FDevice, TNameRules::Tag(r->FPathLen, r->FMatchState));
        }
    }
    const std::function<bool()> stopAsked = [this] {
        return ShouldStop();
    };

    // The readers' descriptors must never make a folder unreadable that the walk alone could
    // read: when the walk runs short it takes them all back and goes on alone. The nodes the
    // records hold go first: their open folders count in the pool.
    const auto dropPool = [&] {
        for (TFolderRecord& r : stack)
            r.FPlace = {};
        pool.reset();
    };

    // The open folder at `level` of the stack, for lookups and for opening its sub-folders; -1
    // when it cannot be opened. Only outside the pool's own calls may it drop the pool.
    const auto folderFd = [&](auto& self, std::size_t level, bool mayDrop) -> int {
        TFolderRecord& r = stack[level];
        if (r.FSearch.IsOpen())
            return r.FSearch.Fd();
        if (r.FListing && r.FListing->FHandle)
            return r.FListing->FHandle.Get();
        if (!r.FOwnFd) {
            const int parent = r.FDepth == 0 ? AT_FDCWD : self(self, level - 1, mayDrop);
            const QByteArray rootBytes = r.FDepth == 0 ? QFile::encodeName(r.FPath) : QByteArray();
            const auto open = [&] {
                int error = 0;
                r.FOwnFd = r.FDepth == 0 ? platform::OpenFolder(rootBytes.constData(), error)
                                         : platform::OpenFolderAt(parent, r.FName.c_str(), error);
                return error;
            };
            if (r.FDepth == 0 || parent >= 0) {
                if (platform::IsDescriptorShortage(open()) && pool && mayDrop) {
                    dropPool();
                    open();
                }
            }
        }
        return r.FOwnFd.Get();
    };

    // For the pool, when the walk reads the folder on top itself: its place in the walk (the
    // records below it are its parents, down to its root) and its open parent. A listing read
    // ahead needs neither, so the walk opens nothing for it.
    const std::function<int(platform::TWalkKey&)> locateTop = [&](platform::TWalkKey& key) {
        const std::size_t top = stack.size() - 1;
        const auto depth = static_cast<std::size_t>(stack[top].FDepth);
        key.resize(depth + 1);
        for (std::size_t d = 0; d <= depth; ++d)
            key[d] = stack[top - depth + d].FIndex;
        return depth == 0 ? AT_FDCWD : folderFd(folderFd, top - 1, false);
    };

    // A folder's listing has ended: report it if empty, hand its count to its parent, pop it.
    const auto endFolder = [&] {
        TFolderRecord& f = stack.back();
        f.FSearch.Close();
        if (pool)
            pool->Leave(f.FPlace, std::move(f.FListing));
        const std::int64_t w = TScanProgress::WeightOf(f.FDepth);
        if (f.FCount == 0 && !f.FVanished) {
            if (!(f.FDepth == 0 && f.FVolumeRoot) && !f.FFixed) {
                FFoundPaths.append(f.FPath);
                FFoundDates.append(f.FDate);
                FFoundIds.push_back(f.FId);
                FEmptyFound.store(FFoundPaths.size(), std::memory_order_relaxed);
            }
            progress.EmptyFolderStep(w);
        }
        if (stack.size() > 1) {
            TFolderRecord& below = stack[stack.size() - 2];
            if (f.FDepth > 0)
                below.FCount += f.FCount;
            progress.FinishingStep(w);
        }
        SetProgress(progress.Counter());
        stack.pop_back();
        currentShown = false;
    };

    while (!stack.empty()) {
        if (ShouldStop())
            break;
        TFolderRecord& f = stack.back();
        if (!currentShown) {
            SetCurrentPath(f.FPath);
            currentShown = true;
        }
        if (!f.FOpened) {
            if (f.FExcluded) {
                f.FCount = 1;
                endFolder();
                continue;
            }
            f.FOpened = true;
            const QByteArray rootBytes = f.FDepth == 0 ? QFile::encodeName(f.FPath) : QByteArray();
            const char* name = f.FDepth == 0 ? rootBytes.constData() : f.FName.c_str();
            if (pool) {
                f.FListing = pool->Take(f.FPlace, locateTop, name, f.FDevice,
                                        TNameRules::Tag(f.FPathLen, f.FMatchState), stopAsked);
                if (!f.FListing && ShouldStop())
                    break; // not worth opening: a wide folder's first batch alone takes a while
            }
            if (!f.FListing) {
                // Read as the walk goes: without read-ahead, or where it could not list.
                const int parentFd =
                    f.FDepth == 0 ? AT_FDCWD : folderFd(folderFd, stack.size() - 2, true);
                const auto open = [&] {
                    return f.FDepth == 0 ? f.FSearch.Open(name) : f.FSearch.OpenAt(parentFd, name);
                };
                platform::TOpenStatus status = open();
                if (status == platform::TOpenStatus::Failed && pool &&
                    platform::IsDescriptorShortage(f.FSearch.Error())) {
                    dropPool();
                    status = open();
                }
                if (status != platform::TOpenStatus::Opened) {
                    // A folder that cannot be listed may hold anything: it is not empty. One
                    // that vanished is simply gone.
                    if (status == platform::TOpenStatus::Vanished) {
                        f.FVanished = true;
                    } else {
                        f.FCount = 1;
                        FPassedOver.push_back({f.FPath, f.FSearch.Error()});
                    }
                    endFolder();
                    continue;
                }
            }
            FFoldersRead.store(FFoldersRead.load(std::memory_order_relaxed) + 1,
                               std::memory_order_relaxed);
        }

        // The next entry, and what the readers already looked up of it.
        std::string_view name; // NUL-terminated
        platform::TEntryType type;
        const platform::TFolderInfo* known = nullptr;
        const std::uint32_t index = f.FNext++;
        if (f.FListing) {
            if (index == f.FListing->FEntries.size()) {
                endFolder();
                continue;
            }
            const platform::TListedEntry& e = f.FListing->FEntries[index];
            if (e.IsStretch()) {
                // Entries that are not folders, by number: each is content, and a file's step
                // for all but the hidden ones the walk skips.
                f.FCount += e.FContent + e.FQuiet;
                const std::int64_t w = TScanProgress::WeightOf(f.FDepth);
                for (std::uint32_t k = 0; k < e.FContent; ++k) {
                    progress.FileStep(w);
                    SetProgress(progress.Counter());
                }
                continue;
            }
            name = f.FListing->Name(e);
            type = e.FType;
            if (e.FHasInfo)
                known = &e.FInfo;
        } else {
            platform::TDirEntry entry;
            if (!f.FSearch.Next(entry)) {
                if (f.FSearch.Failed()) {
                    ++f.FCount; // part of the listing is unknown
                    FPassedOver.push_back({f.FPath, f.FSearch.Error()});
                }
                endFolder();
                continue;
            }
            name = entry.FName; // it views the dirent
            type = entry.FType;
        }
        const auto lookUp = [&] {
            return known != nullptr
                       ? *known
                       : platform::StatAt(folderFd(folderFd, stack.size() - 1, true), name.data());
        };

        const std::int64_t w = TScanProgress::WeightOf(f.FDepth);
        if ((FSkipHidden && platform::IsHiddenName(name)) ||
            (FSkipReadOnly && lookUp().FReadOnly)) {
            ++f.FCount;
            continue;
        }
        if (type != platform::TEntryType::Folder) {
            // Files, links (never followed), devices and the like are all content.
            ++f.FCount;
            progress.FileStep(w);
            SetProgress(progress.Counter());
            continue;
        }

        // Whether a sub-folder is entered is decided here, and only here.
        if (!platform::IsNameHeldExactly(name)) {
            ++f.FCount;
            if (!f.FNameSkipped)
                FPassedOver.push_back({f.FPath, 0});
            f.FNameSkipped = true;
            continue;
        }
        if (f.FPathLen + name.size() + 1 >= PATH_MAX) {
            ++f.FCount;
            FPassedOver.push_back({ChildPath(f.FPath, name), ENAMETOOLONG});
            continue;
        }
        const platform::TFolderInfo info = lookUp();
        if (info.FStatus == platform::TInfoStatus::Vanished)
            continue;
        if (info.FStatus == platform::TInfoStatus::Failed) {
            // A folder that cannot be looked up (its parent may be listed but not searched) is
            // passed over; opening it tells why.
            ++f.FCount;
            const int fd = folderFd(folderFd, stack.size() - 1, true);
            platform::TDirStream probe;
            if (fd >= 0 && probe.OpenAt(fd, name.data()) == platform::TOpenStatus::Failed)
                FPassedOver.push_back({ChildPath(f.FPath, name), probe.Error()});
            continue;
        }
        if (!info.FIsFolder || info.FMountRoot || info.FDevice != f.FDevice) {
            ++f.FCount; // another filesystem, or no longer a folder: content, never entered
            continue;
        }
        QString path = ChildPath(f.FPath, name);
        const TFixedExclusion::TKind fixed =
            FFixedExclusion.Of(path, f.FDepth == 0 && f.FVolumeRoot);
        if (fixed != TFixedExclusion::TKind::None) {
            ++f.FCount; // it stays whatever it holds, so the folder above it can never be emptied
            if (fixed == TFixedExclusion::TKind::Tree)
                continue;
        }

        TFolderRecord child;
        child.FMatchState = f.FMatchState;
        child.FExcluded =
            exclusions.Feed(child.FMatchState, name) || exclusions.Feed(child.FMatchState, "/");
        child.FPath = std::move(path);
        child.FFixed = fixed != TFixedExclusion::TKind::None;
        child.FName = name;
        child.FDate = dates.Of(info.FCreated);
        child.FDevice = info.FDevice;
        child.FId = info.Id();
        child.FPathLen = f.FPathLen + name.size() + 1;
        child.FDepth = f.FDepth + 1;
        if (pool) {
            child.FPlace = pool->Child(f.FPlace, index);
            child.FIndex = index;
        }
        stack.push_back(std::move(child)); // invalidates f
        currentShown = false;
    }

    if (pool)
        pool->Stop(); // the readers are gone when it returns
    // Done before the memory goes: freeing what was read ahead of a wide folder takes longer
    // than the stop itself, and touches nothing the results are made of.
    FScanDone = true;
    dropPool();
    stack.clear(); // a stop leaves records behind; their listings close here
}
