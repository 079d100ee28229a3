// SPDX-License-Identifier: MIT
// The removal of one ticked folder's tree: depth first, each folder removed relative to its
// already open parent, bottom-up, with a look at the stop request before every folder.
#include "worker/Unit_ScanThread.h"

#include "platform/fs/Descriptors.h"
#include "platform/fs/DirStream.h"
#include "platform/fs/OpenBelow.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace {

// The walk keeps the last few levels open, for the way back up, and a few evenly spaced ones
// further up to open a closed level again from; the rest are closed, so that a tree far deeper
// than the descriptor limit is removed whole.
constexpr std::size_t KOpenLevels = 8;
constexpr std::size_t KMarks = 16;

struct TRemovalLevel
{
    platform::TFileDescriptor FFd;     // closed while the level is far above the walk's end
    std::vector<std::string> FFolders; // the sub-folders to enter, read when it was opened
    std::size_t FNext = 0;
    QString FPath;         // ends in "/"
    std::string FName;     // the name inside the level above
    std::string FRelative; // the path below the top entry's folder; empty for that folder
    qsizetype FEntry = -1; // the entry of the list this folder is, if any
    platform::TFolderId FId;
    bool FKeep = false; // something in it stays, so it must stay too
    TRemovalMiss FMiss; // the first reason it stays
};

void Keep(TRemovalLevel& level, TRemovalMiss miss)
{
    if (!level.FKeep)
        level.FMiss = miss;
    level.FKeep = true;
}

TRemovalMiss FailedWith(int error)
{
    // A link where a folder was, or a path that no longer leads to it: the tree changed.
    if (error == ELOOP || error == ENOTDIR || error == EXDEV)
        return {TRemovalMiss::TKind::Changed, 0};
    if (error == ENOTEMPTY || error == EEXIST)
        return {TRemovalMiss::TKind::NotEmpty, 0};
    return {TRemovalMiss::TKind::Failed, error};
}

// The levels of the walk and which of them hold an open descriptor.
class TRemovalStack
{
public:
    std::vector<TRemovalLevel> FLevels;

    // After a level was pushed: closes the one that leaves the window at the end, unless it is
    // a mark; keeps at most KMarks marks by spacing them wider.
    void Pushed()
    {
        const std::size_t depth = FLevels.size() - 1;
        if (depth <= KOpenLevels)
            return;
        const std::size_t left = depth - KOpenLevels;
        if (left % FStride != 0)
            FLevels[left].FFd.Reset();
        if (left / FStride <= KMarks)
            return;
        for (std::size_t i = FStride; i <= left; i += FStride)
            if (i % (FStride * 2) != 0)
                FLevels[i].FFd.Reset();
        FStride *= 2;
    }

    // Makes sure level `at` is open, opening it again below the nearest open level above it
    // and checking that it is the folder the walk left there. False with `miss` set when not.
    bool Open(std::size_t at, TRemovalMiss& miss)
    {
        if (FLevels[at].FFd)
            return true;
        std::size_t from = at;
        while (!FLevels[from].FFd)
            --from; // level 0 is never closed
        const std::size_t firstKept = at + 1 > KOpenLevels ? at + 1 - KOpenLevels : 1;
        platform::TFileDescriptor far;
        int fd = FLevels[from].FFd.Get();
        int error = 0;
        if (firstKept > from + 1) {
            std::string relative;
            for (std::size_t i = from + 1; i < firstKept; ++i) {
                if (!relative.empty())
                    relative.push_back('/');
                relative += FLevels[i].FName;
            }
            far = relative.size() < PATH_MAX
                      ? platform::OpenFolderBelow(fd, relative.c_str(), error)
                      : platform::OpenFolderBelowStepByStep(fd, relative.c_str(), error);
            if (!Same(far, firstKept - 1, error, miss))
                return false;
            fd = far.Get();
            from = firstKept - 1;
        }
        for (std::size_t i = from + 1; i <= at; ++i) {
            platform::TFileDescriptor next =
                platform::OpenFolderAt(fd, FLevels[i].FName.c_str(), error);
            if (!Same(next, i, error, miss))
                return false;
            FLevels[i].FFd = std::move(next);
            fd = FLevels[i].FFd.Get();
        }
        return true;
    }

private:
    bool Same(const platform::TFileDescriptor& fd, std::size_t level, int error,
              TRemovalMiss& miss) const
    {
        if (!fd) {
            miss =
                error == ENOENT ? TRemovalMiss{TRemovalMiss::TKind::Changed, 0} : FailedWith(error);
            return false;
        }
        platform::TFolderId id;
        bool mountRoot = true;
        if (!platform::IdentityOf(fd.Get(), id, mountRoot)) {
            miss = FailedWith(errno);
            return false;
        }
        if (mountRoot || id != FLevels[level].FId) {
            miss = {TRemovalMiss::TKind::Changed, 0};
            return false;
        }
        return true;
    }

    std::size_t FStride = 1;
};

} // namespace

// Only what the scan found and the restore point records goes: a folder made or moved here
// since, one the scan left out, a link or a file is content, so it stays and so does every
// folder above it. The top folder is reached from "/" without following a link and must be the
// folder the scan recorded, as must every listed folder inside it; links and other filesystems
// are never entered, so the walk cannot leave the tree it was given.
bool TQuilletThread::RemoveFolderTree(platform::TParentOpener& parents, qsizetype topEntry,
                                      const std::unordered_map<std::string, qsizetype>& below,
                                      TRemovalTally& tally)
{
    const auto expected = [this](qsizetype entry, const platform::TFolderId& id) {
        return entry < static_cast<qsizetype>(FDeleteIds.size()) &&
               FDeleteIds[static_cast<std::size_t>(entry)] == id && id != platform::TFolderId{};
    };
    const auto settle = [&tally, this](qsizetype entry, bool removed, TRemovalMiss miss) {
        if (entry < 0)
            return;
        TRemovalTally::TEntry& e = tally.FEntries[static_cast<std::size_t>(entry)];
        e.FRemoved = removed;
        e.FMiss = miss;
        e.FSettled = true;
        SetProgress(++tally.FSettled);
    };
    // Lists an opened level whole, so that its descriptor can be closed while the walk is
    // deeper; what is not a listed folder makes it stay.
    const auto read = [&](TRemovalLevel& level) {
        platform::TDirStream search;
        if (search.OpenAt(level.FFd.Get(), ".") != platform::TOpenStatus::Opened) {
            Keep(level, FailedWith(search.Error()));
            return;
        }
        platform::TDirEntry entry;
        while (search.Next(entry)) {
            if (entry.FType != platform::TEntryType::Folder) {
                Keep(level, {});
                continue;
            }
            const std::string name(entry.FName);
            const std::string relative =
                level.FRelative.empty() ? name : level.FRelative + '/' + name;
            if (below.find(relative) == below.end() ||
                FFixedExclusion.Of(level.FPath + QFile::decodeName(name.c_str()) + u'/', false) !=
                    TFixedExclusion::TKind::None) {
                Keep(level, {});
                continue;
            }
            level.FFolders.push_back(name);
        }
        if (search.Failed())
            Keep(level, FailedWith(search.Error()));
    };

    if (FFixedExclusion.OfGivenPath(FDeleteList[topEntry]) != TFixedExclusion::TKind::None)
        return false;
    std::string topName;
    const int top =
        parents.OpenParent(QFile::encodeName(FDeleteList[topEntry]).toStdString(), topName);
    if (top < 0)
        return false;

    TRemovalStack stack;
    {
        int error = 0;
        platform::TFileDescriptor fd = platform::OpenFolderAt(top, topName.c_str(), error);
        if (!fd) {
            // Gone needs no word; a link or what cannot be listed might hold anything.
            if (error != ENOENT)
                settle(topEntry, false, FailedWith(error));
            return false;
        }
        platform::TFolderId id;
        bool mountRoot = true;
        if (!platform::IdentityOf(fd.Get(), id, mountRoot) || mountRoot ||
            !expected(topEntry, id)) {
            settle(topEntry, false, {TRemovalMiss::TKind::Changed, 0});
            return false;
        }
        TRemovalLevel& first = stack.FLevels.emplace_back();
        first.FFd = std::move(fd);
        first.FPath = QDir::cleanPath(FDeleteList[topEntry]) + u'/';
        first.FName = topName;
        first.FEntry = topEntry;
        first.FId = id;
        read(first);
    }

    std::vector<TRemovalLevel>& levels = stack.FLevels;
    while (!levels.empty()) {
        // Between any two folders: a stop leaves the rest of the tree as it is.
        if (ShouldStop()) {
            for (const TRemovalLevel& level : levels)
                if (level.FEntry >= 0)
                    tally.FEntries[static_cast<std::size_t>(level.FEntry)] = {
                        true, false, {TRemovalMiss::TKind::NotReached, 0}};
            return true;
        }
        const std::size_t depth = levels.size() - 1;
        TRemovalLevel& level = levels.back();
        if (level.FNext < level.FFolders.size()) {
            const std::string name = level.FFolders[level.FNext++];
            TRemovalMiss miss;
            if (!stack.Open(depth, miss)) {
                Keep(level, miss);
                level.FNext = level.FFolders.size();
                continue;
            }
            std::string relative = level.FRelative.empty() ? name : level.FRelative + '/' + name;
            const qsizetype entry = below.find(relative)->second;
            int error = 0;
            platform::TFileDescriptor fd =
                platform::OpenFolderAt(level.FFd.Get(), name.c_str(), error);
            if (!fd && error == ENOENT)
                continue; // gone since the listing
            if (!fd) {
                settle(entry, false, FailedWith(error));
                Keep(level, FailedWith(error));
                continue;
            }
            platform::TFolderId id;
            bool mountRoot = true;
            if (!platform::IdentityOf(fd.Get(), id, mountRoot)) {
                Keep(level, FailedWith(errno));
                continue;
            }
            if (mountRoot || id.FDevice != level.FId.FDevice) {
                Keep(level, {}); // another filesystem is content
                continue;
            }
            if (!expected(entry, id)) {
                settle(entry, false, {TRemovalMiss::TKind::Changed, 0});
                Keep(level, {TRemovalMiss::TKind::Changed, 0});
                continue;
            }
            TRemovalLevel child;
            child.FFd = std::move(fd);
            child.FRelative = std::move(relative);
            child.FEntry = entry;
            child.FName = name;
            child.FPath = level.FPath + QFile::decodeName(name.c_str()) + u'/';
            child.FId = id;
            read(child);
            levels.push_back(std::move(child)); // invalidates level
            stack.Pushed();
            continue;
        }

        bool keep = level.FKeep;
        TRemovalMiss miss = level.FMiss;
        const std::string name = std::move(level.FName);
        const qsizetype entry = level.FEntry;
        levels.pop_back();
        TRemovalMiss closed;
        if (!keep && !levels.empty() && !stack.Open(depth - 1, closed)) {
            keep = true;
            miss = closed;
        }
        const int parentFd = levels.empty() ? top : levels.back().FFd.Get();
        if (!keep && !platform::RemoveEmptyFolderAt(parentFd, name.c_str())) {
            keep = true;
            miss = FailedWith(errno);
        }
        settle(entry, !keep, miss);
        if (keep && !levels.empty())
            Keep(levels.back(), miss);
    }
    return false;
}
