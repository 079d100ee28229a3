// SPDX-License-Identifier: MIT
// The removal and re-creation jobs. The removal only ever removes empty folders: it never
// deletes a file and never asks to remove a folder whose listing showed anything else.
#include "worker/Unit_ScanThread.h"

#include "platform/fs/DirStream.h"
#include "platform/fs/EntryName.h"
#include "platform/fs/FolderAttributes.h"
#include "platform/fs/FolderInfo.h"
#include "platform/fs/FolderOps.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <climits>
#include <string>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

std::int32_t CountOf(const QStringList& list)
{
    return list.size() > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(list.size());
}

constexpr int KRecreatePauseMs = 100;
constexpr int KRecreatePauseBudgetMs = 1000;

// Whether a restore point's path (without its trailing "/") is one a deletion could have
// written: the scan's own rule for what it may report (on Windows after the drive, "C:/a/b").
// Anything else was edited by hand and would create another folder than the one deleted.
bool IsRestorablePath(const QString& given)
{
#ifdef _WIN32
    if (given.size() < 3 || !given[0].isLetter() || given[1] != u':')
        return false;
    const QString path = given.mid(2);
#else
    const QString& path = given;
#endif
    return platform::IsRestorablePath(QFile::encodeName(path).toStdString()) &&
           QFile::decodeName(QFile::encodeName(path)) == path;
}

QString WithoutTrailingSlash(const QString& path)
{
    qsizetype end = path.size();
    while (end > 1 && path[end - 1] == u'/')
        --end;
    return path.left(end);
}

// For each entry of `list`, the index of the outermost entry whose folder holds it (itself
// when none does): an entry inside another one's tree is removed with that tree. `plain`
// receives the entries without their trailing "/".
std::vector<qsizetype> TopEntries(const QStringList& list, QStringList& plain)
{
    QHash<QString, qsizetype> index;
    plain.clear();
    plain.reserve(list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        plain.append(WithoutTrailingSlash(list[i]));
        index.insert(plain.back(), i); // the last of equal entries, which never matters
    }
    std::vector<qsizetype> top(static_cast<std::size_t>(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString& path = plain[i];
        top[static_cast<std::size_t>(i)] = i;
        for (qsizetype slash = path.indexOf(u'/', 1); slash > 0;
             slash = path.indexOf(u'/', slash + 1)) {
            const auto hit = index.constFind(path.left(slash));
            if (hit != index.constEnd()) {
                top[static_cast<std::size_t>(i)] = hit.value();
                break;
            }
        }
    }
    return top;
}

} // namespace

QStringList TQuilletThread::EachEntry(const QStringList& list,
                                      const std::function<void(qsizetype)>& step,
                                      const std::function<bool(qsizetype)>& failed)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (ShouldStop())
            break;
        // A step allocates (paths, listings), so it can throw; the entry then stays as it is.
        try {
            step(i);
        } catch (...) {
        }
        FProgressPos = FProgressPos + 1;
    }
    QStringList out;
    for (qsizetype i = 0; i < list.size(); ++i)
        if (failed(i))
            out.append(list[i]);
    return out;
}

void TQuilletThread::DoDelete()
{
    // Taken, so that a later job started without them does not run them again.
    const std::function<bool()> first = std::exchange(FDeleteFirst, nullptr);
    const std::function<void(const std::vector<bool>&)> last = std::exchange(FDeleteLast, nullptr);
    // The counters first: grouping a long list takes a moment.
    FProgressPos = 0;
    FProgressMax = CountOf(FDeleteList);
    FDeleteMisses.clear();
    if (first && !first()) {
        FDeleteFailed = FDeleteList;
        EndJob(FDeleteDone);
        return;
    }
    const std::vector<TRemovalMiss> junkKept = MoveJunkToTrash();
    QStringList plain;
    const std::vector<qsizetype> top = TopEntries(FDeleteList, plain);
    std::unordered_map<qsizetype, std::unordered_map<std::string, qsizetype>> inside;
    std::vector<std::int32_t> group(static_cast<std::size_t>(FDeleteList.size()), 0);
    for (qsizetype j = 0; j < FDeleteList.size(); ++j) {
        const qsizetype i = top[static_cast<std::size_t>(j)];
        ++group[static_cast<std::size_t>(i)];
        if (i != j)
            inside[i].emplace(QFile::encodeName(plain[j].mid(plain[i].size() + 1)).toStdString(),
                              j);
    }
    const std::unordered_map<std::string, qsizetype> none;
    TRemovalTally tally;
    tally.FEntries.resize(static_cast<std::size_t>(FDeleteList.size()));
    platform::TParentOpener parents;
    bool stopped = false;
    qsizetype stoppedAt = FDeleteList.size(); // the top entry whose tree the stop cut or left
    std::int32_t counted = 0;
    for (qsizetype i = 0; i < FDeleteList.size() && !stopped; ++i) {
        // An entry inside another one's tree goes (or stays) with that tree.
        if (top[static_cast<std::size_t>(i)] != i)
            continue;
        stoppedAt = i;
        if (ShouldStop()) {
            stopped = true;
            break;
        }
        const auto below = inside.find(i);
        // The walk allocates (paths, listings), so it can throw; the rest of the tree then
        // stays as it is.
        try {
            stopped =
                RemoveFolderTree(parents, i, below == inside.end() ? none : below->second, tally);
        } catch (...) {
        }
        // The tree's entries the walk never reached count too.
        counted += group[static_cast<std::size_t>(i)];
        if (!stopped) {
            tally.FSettled = counted;
            SetProgress(counted);
        }
    }
    // An entry the walk never came to: it stays for the reason its nearest listed parent
    // stayed, or because the stop came first.
    QHash<QString, qsizetype> index;
    const auto unsettled = [&](qsizetype i) {
        if (index.isEmpty())
            for (qsizetype j = 0; j < plain.size(); ++j)
                index.insert(plain[j], j);
        const QString& path = plain[i];
        for (qsizetype slash = path.lastIndexOf(u'/'); slash > 0;
             slash = path.lastIndexOf(u'/', slash - 1)) {
            const auto hit = index.constFind(path.left(slash));
            if (hit == index.constEnd())
                continue;
            const TRemovalTally::TEntry& above = tally.FEntries[static_cast<std::size_t>(*hit)];
            if (above.FSettled && !above.FRemoved)
                return above.FMiss;
        }
        return stopped ? TRemovalMiss{TRemovalMiss::TKind::NotReached, 0}
                       : TRemovalMiss{TRemovalMiss::TKind::Changed, 0};
    };
    QStringList failed;
    const TRemovalMiss notReached{TRemovalMiss::TKind::NotReached, 0};
    if (stopped) {
        // An early stop leaves most of the list: room for it at once, not rehash after rehash
        // while the user waits for the process to end.
        const qsizetype left = FDeleteList.size() - counted;
        failed.reserve(left);
        FDeleteMisses.reserve(left);
    }
    for (qsizetype i = 0; i < FDeleteList.size(); ++i) {
        const TRemovalTally::TEntry& e = tally.FEntries[static_cast<std::size_t>(i)];
        if (e.FRemoved)
            continue;
        // What the stop left untouched is still there: no look at each of what can be most of
        // a large tree, so that the stop ends the job at once.
        if (stopped && top[static_cast<std::size_t>(i)] >= stoppedAt &&
            (!e.FSettled || e.FMiss.FKind == TRemovalMiss::TKind::NotReached)) {
            failed.append(FDeleteList[i]);
            FDeleteMisses.insert(FDeleteList[i], notReached);
            continue;
        }
        // What is still at an entry's path, folder or not, was not removed by this job.
        if (!platform::EntryExists(QFile::encodeName(plain[i]).toStdString()))
            continue;
        failed.append(FDeleteList[i]);
        // A junk file that stayed is the first reason of its folder's.
        const TRemovalMiss& junk = junkKept[static_cast<std::size_t>(i)];
        FDeleteMisses.insert(FDeleteList[i], !junk.FName.empty() ? junk
                                             : e.FSettled        ? e.FMiss
                                                                 : unsettled(i));
    }
    // The folders above one kept by its junk stay for the same reason.
    for (qsizetype i = 0; i < FDeleteList.size(); ++i) {
        const TRemovalMiss& junk = junkKept[static_cast<std::size_t>(i)];
        if (junk.FName.empty() || !FDeleteMisses.contains(FDeleteList[i]))
            continue;
        for (qsizetype j = top[static_cast<std::size_t>(i)]; j < i; ++j) {
            const auto hit = FDeleteMisses.find(FDeleteList[j]);
            if (hit != FDeleteMisses.end() && hit->FKind == TRemovalMiss::TKind::NotEmpty &&
                plain[i].startsWith(plain[j] + u'/'))
                *hit = junk;
        }
    }
    FDeleteFailed = std::move(failed);
    if (!FDeleteTrashed.isEmpty()) {
        QSet<QString> stayed;
        for (const QString& path : std::as_const(FDeleteFailed))
            stayed.insert(path.size() > 1 && path.endsWith(u'/') ? path.chopped(1) : path);
        KeepJunkOfStayed(stayed);
    }
    if (last) {
        // The restore point keeps exactly what this job removed: not what stayed, nor what was
        // gone before it began.
        std::vector<bool> removed(tally.FEntries.size());
        for (std::size_t i = 0; i < removed.size(); ++i)
            removed[i] = tally.FEntries[i].FRemoved;
        last(removed);
    }
    EndJob(FDeleteDone);
}

void TQuilletThread::DoRecreate()
{
    FProgressPos = 0;
    QStringList paths;
    paths.reserve(FRecreateList.size());
    for (const TRestoreFolder& folder : FRecreateList)
        paths.append(folder.FPath);
    FProgressMax = CountOf(paths);
    QStringList plain;
    const std::vector<qsizetype> top = TopEntries(paths, plain);
    const auto count = static_cast<std::size_t>(paths.size());
    std::vector<bool> reached(count, false);
    std::vector<bool> held(count, false); // a real folder is at the entry's path, no link on it
    // Folders with a record are made private (0700) and given their attributes once every
    // folder is made, so that none is ever wider open than it will end up.
    std::unordered_map<std::string, qsizetype> entryOf; // the entries' paths in bytes
    std::vector<std::string> bytes(count);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        bytes[static_cast<std::size_t>(i)] = QFile::encodeName(plain[i]).toStdString();
        entryOf[bytes[static_cast<std::size_t>(i)]] = i;
    }
    std::vector<const platform::TFolderAttributes*> record(count, nullptr);
    // Not what a deletion wrote: the store could not read the path exactly.
    std::vector<bool> refused(count, false);
    for (std::size_t at = 0; at < count; ++at) {
        const TRestoreFolder& folder = FRecreateList[static_cast<qsizetype>(at)];
        if (folder.FAttributes)
            record[at] = &*folder.FAttributes;
        refused[at] = !folder.FReadExactly;
    }
    std::vector<bool> made(count, false);
    std::vector<platform::TFolderId> madeId(count);
    platform::TFolderMaker maker;
    maker.FModeOf = [&](std::string_view prefix) -> unsigned {
        const auto hit = entryOf.find(std::string(prefix));
        return hit != entryOf.end() && record[static_cast<std::size_t>(hit->second)] != nullptr
                   ? 0700
                   : 0777;
    };
    maker.FMade = [&](std::string_view prefix, int fd) {
        const auto hit = entryOf.find(std::string(prefix));
        if (hit == entryOf.end())
            return;
        const auto at = static_cast<std::size_t>(hit->second);
        bool mountRoot = false;
        made[at] = platform::IdentityOf(fd, madeId[at], mountRoot);
    };
    platform::TFolderMaker look; // never creates: for the entries a stop left unreached
    int pausedMs = 0;
    FRecreatePauses = 0;
    FRecreateFailed = EachEntry(
        paths,
        [&](qsizetype i) {
            const auto at = static_cast<std::size_t>(i);
            reached[at] = true;
            if (!IsRestorablePath(plain[i]) || refused[at])
                return; // not what a deletion wrote: it is reported, never created as it reads
            const platform::TFolderMaker::TResult result =
                maker.Make(QFile::encodeName(plain[i]).toStdString());
            held[at] = result != platform::TFolderMaker::TResult::Failed;
            // One pause per folder the user ticked, not one for each folder below it, and only
            // for the first second in all: past that the restore runs at the disk's pace.
            if (result != platform::TFolderMaker::TResult::Existed && top[at] == i &&
                pausedMs < KRecreatePauseBudgetMs) {
                PauseUnlessTerminated(KRecreatePauseMs);
                pausedMs += KRecreatePauseMs;
                ++FRecreatePauses;
            }
        },
        [&](qsizetype i) {
            const auto at = static_cast<std::size_t>(i);
            if (reached[at])
                return !held[at];
            // Not reached before a stop: whatever is there already counts.
            return !IsRestorablePath(plain[i]) || refused[at] ||
                   look.Make(QFile::encodeName(plain[i]).toStdString(), false) ==
                       platform::TFolderMaker::TResult::Failed;
        });
    // The files before the folders' times: moving one in touches its folder.
    BringJunkBack();
    FRecreateNotExact.clear();
    FRecreateMade.clear();
    std::vector<std::size_t> given;
    for (std::size_t at = 0; at < count; ++at) {
        if (made[at])
            FRecreateMade.append(plain[static_cast<qsizetype>(at)]);
        if (made[at] && record[at] != nullptr)
            given.push_back(at);
    }
    // Children before their parents (a path sorts after the folders above it), so that making
    // or changing a child never moves its parent's times once they are set.
    std::sort(given.begin(), given.end(),
              [&](std::size_t a, std::size_t b) { return bytes[a] > bytes[b]; });
    platform::TParentOpener parents;
    for (const std::size_t at : given) {
        std::string name;
        const int parent = parents.OpenParent(bytes[at], name);
        const platform::TFileDescriptor fd =
            parent < 0 ? platform::TFileDescriptor() : platform::OpenFolderAt(parent, name.c_str());
        platform::TFolderId id;
        bool mountRoot = false;
        if (!fd || !platform::IdentityOf(fd.Get(), id, mountRoot) || id != madeId[at])
            continue; // not the folder made here any more: nothing of the record is given to it
        std::vector<platform::TGiveBackFailure> failures =
            platform::GiveBackFolderAttributes(fd.Get(), *record[at]);
        if (!failures.empty())
            FRecreateNotExact.append({plain[static_cast<qsizetype>(at)], std::move(failures)});
    }
    EndJob(FRecreateDone);
}
