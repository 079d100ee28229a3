// SPDX-License-Identifier: MIT
// The removal and re-creation jobs. The removal only ever removes empty folders: it never
// deletes a file and never asks to remove a folder whose listing showed anything else.
#include "worker/Unit_ScanThread.h"

#include "platform/fs/DirStream.h"
#include "platform/fs/EntryName.h"
#include "platform/fs/FolderInfo.h"
#include "platform/fs/FolderOps.h"

#include <QDir>
#include <QFile>
#include <QHash>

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
// written: absolute, no empty, "." or ".." component, no replacement character (a name the file
// could not carry was decoded to it) and every name one the scan can hold exactly. Anything else
// was edited by hand and would create another folder than the one deleted.
bool IsRestorablePath(const QString& given)
{
#ifdef _WIN32
    // A drive's path, "C:/a/b": what follows the drive is checked as a path from "/" is.
    if (given.size() < 3 || !given[0].isLetter() || given[1] != u':')
        return false;
    const QString path = given.mid(2);
#else
    const QString& path = given;
#endif
    if (!path.startsWith(u'/') || path.contains(QChar::ReplacementCharacter))
        return false;
    const QStringList parts = path.split(u'/');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (part.isEmpty() || part == u"."_s || part == u".."_s)
            return false;
    }
    return parts.size() > 1 && platform::IsPathHeldExactly(QFile::encodeName(path).toStdString());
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

struct TRemovalLevel
{
    platform::TDirStream FSearch;
    QString FPath;         // ends in "/"
    std::string FName;     // the name inside the level below
    std::string FRelative; // the path below the top entry's folder; empty for that folder
    qsizetype FEntry = -1; // the entry of the list this folder is, if any
    std::uint64_t FDevice = 0;
    bool FKeep = false; // something in it stays, so it must stay too
};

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
    const std::function<void(const QStringList&)> last = std::exchange(FDeleteLast, nullptr);
    // The counters first: grouping a long list takes a moment.
    FProgressPos = 0;
    FProgressMax = CountOf(FDeleteList);
    if (first && !first()) {
        FDeleteFailed = FDeleteList;
        FDeleteDone = true;
        return;
    }
    QStringList plain;
    const std::vector<qsizetype> top = TopEntries(FDeleteList, plain);
    std::unordered_map<qsizetype, std::unordered_map<std::string, qsizetype>> inside;
    for (qsizetype j = 0; j < FDeleteList.size(); ++j) {
        const qsizetype i = top[static_cast<std::size_t>(j)];
        if (i != j)
            inside[i].emplace(QFile::encodeName(plain[j].mid(plain[i].size() + 1)).toStdString(),
                              j);
    }
    const std::unordered_map<std::string, qsizetype> none;
    std::vector<bool> removed(static_cast<std::size_t>(FDeleteList.size()), false);
    platform::TParentOpener parents;
    FDeleteFailed = EachEntry(
        FDeleteList,
        [&](qsizetype i) {
            // An entry inside another one's tree goes (or stays) with that tree.
            if (top[static_cast<std::size_t>(i)] != i)
                return;
            const auto below = inside.find(i);
            RemoveFolderTree(parents, i, below == inside.end() ? none : below->second, removed);
        },
        [&](qsizetype i) {
            // What is still at an entry's path, folder or not, was not removed by this job.
            return !removed[static_cast<std::size_t>(i)] &&
                   platform::EntryExists(QFile::encodeName(plain[i]).toStdString());
        });
    if (last) {
        // The restore point keeps exactly what this job removed: not what stayed, nor what was
        // gone before it began.
        QStringList notRemoved;
        for (qsizetype i = 0; i < FDeleteList.size(); ++i)
            if (!removed[static_cast<std::size_t>(i)])
                notRemoved.append(FDeleteList[i]);
        last(notRemoved);
    }
    FDeleteDone = true;
}

// Walks the tree depth first with one open listing per level and removes each folder relative
// to its already-open parent, bottom-up. The top folder is reached from "/" without following a
// link and must be the folder the scan recorded, as must every listed folder inside it; links
// and other filesystems are never entered, so the walk cannot leave the tree it was given.
void TQuilletThread::RemoveFolderTree(platform::TParentOpener& parents, qsizetype topEntry,
                                      const std::unordered_map<std::string, qsizetype>& below,
                                      std::vector<bool>& removed)
{
    const auto expected = [this](qsizetype entry, const platform::TFolderId& id) {
        return entry < static_cast<qsizetype>(FDeleteIds.size()) &&
               FDeleteIds[static_cast<std::size_t>(entry)] == id && id != platform::TFolderId{};
    };
    if (FFixedExclusion.OfGivenPath(FDeleteList[topEntry]) != TFixedExclusion::TKind::None)
        return;
    std::string topName;
    const int top =
        parents.OpenParent(QFile::encodeName(FDeleteList[topEntry]).toStdString(), topName);
    if (top < 0)
        return;

    std::vector<TRemovalLevel> stack;
    {
        TRemovalLevel& first = stack.emplace_back();
        if (first.FSearch.OpenAt(top, topName.c_str()) != platform::TOpenStatus::Opened)
            return; // gone, a link, or not listable: what cannot be listed might hold anything
        platform::TFolderId id;
        bool mountRoot = true;
        if (!platform::IdentityOf(first.FSearch.Fd(), id, mountRoot) || mountRoot ||
            !expected(topEntry, id))
            return; // another folder is at this path now
        first.FPath = QDir::cleanPath(FDeleteList[topEntry]) + u'/';
        first.FName = topName;
        first.FEntry = topEntry;
        first.FDevice = id.FDevice;
    }

    while (!stack.empty()) {
        TRemovalLevel& level = stack.back();
        platform::TDirEntry entry;
        if (level.FSearch.Next(entry)) {
            if (entry.FType != platform::TEntryType::Folder) {
                level.FKeep = true;
                continue;
            }
            const std::string name(entry.FName);
            std::string relative = level.FRelative.empty() ? name : level.FRelative + '/' + name;
            // Only what the scan found and the restore point records goes: a folder made or
            // moved here since, or one the scan left out, is content like a file.
            const auto listed = below.find(relative);
            if (listed == below.end()) {
                level.FKeep = true;
                continue;
            }
            QString childPath = level.FPath + QFile::decodeName(name.c_str()) + u'/';
            // No level is a volume root: the walk enters neither mount roots nor other devices.
            if (FFixedExclusion.Of(childPath, false) != TFixedExclusion::TKind::None) {
                level.FKeep = true;
                continue;
            }
            TRemovalLevel child;
            const platform::TOpenStatus status =
                child.FSearch.OpenAt(level.FSearch.Fd(), name.c_str());
            if (status == platform::TOpenStatus::Vanished)
                continue;
            platform::TFolderId id;
            bool mountRoot = true;
            if (status != platform::TOpenStatus::Opened ||
                !platform::IdentityOf(child.FSearch.Fd(), id, mountRoot) || mountRoot ||
                id.FDevice != level.FDevice) {
                level.FKeep = true; // not listable, or another filesystem
                continue;
            }
            if (!expected(listed->second, id)) {
                level.FKeep = true; // not the folder the scan found here
                continue;
            }
            child.FRelative = std::move(relative);
            child.FEntry = listed->second;
            child.FName = name;
            child.FPath = std::move(childPath);
            child.FDevice = level.FDevice;
            stack.push_back(std::move(child)); // invalidates level
            continue;
        }

        const bool listedWhole = !level.FSearch.Failed();
        bool keep = level.FKeep || !listedWhole;
        const std::string name = std::move(level.FName);
        const qsizetype listed = level.FEntry;
        stack.pop_back();
        const int parentFd = stack.empty() ? top : stack.back().FSearch.Fd();
        if (!keep && !platform::RemoveEmptyFolderAt(parentFd, name.c_str()))
            keep = true;
        if (!keep && listed >= 0)
            removed[static_cast<std::size_t>(listed)] = true;
        if (keep && !stack.empty())
            stack.back().FKeep = true;
    }
}

void TQuilletThread::DoRecreate()
{
    FProgressPos = 0;
    FProgressMax = CountOf(FRecreateList);
    QStringList plain;
    const std::vector<qsizetype> top = TopEntries(FRecreateList, plain);
    const auto count = static_cast<std::size_t>(FRecreateList.size());
    std::vector<bool> reached(count, false);
    std::vector<bool> held(count, false); // a real folder is at the entry's path, no link on it
    platform::TFolderMaker maker;
    platform::TFolderMaker look; // never creates: for the entries a stop left unreached
    int pausedMs = 0;
    FRecreatePauses = 0;
    FRecreateFailed = EachEntry(
        FRecreateList,
        [&](qsizetype i) {
            const auto at = static_cast<std::size_t>(i);
            reached[at] = true;
            if (!IsRestorablePath(plain[i]))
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
            return !IsRestorablePath(plain[i]) ||
                   look.Make(QFile::encodeName(plain[i]).toStdString(), false) ==
                       platform::TFolderMaker::TResult::Failed;
        });
    FRecreateDone = true;
}
