// SPDX-License-Identifier: MIT
// The removal and re-creation jobs. The removal only ever removes empty folders: it never
// deletes a file and never asks to remove a folder whose listing showed anything else.
#include "worker/Unit_ScanThread.h"

#include "platform/fs/DirStream.h"
#include "platform/fs/FolderInfo.h"
#include "platform/fs/FolderOps.h"

#include <QDir>
#include <QFile>

#include <climits>
#include <string>
#include <vector>

namespace {

std::int32_t CountOf(const QStringList& list)
{
    return list.size() > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(list.size());
}

bool IsFolder(const QString& path)
{
    return platform::FolderExists(QFile::encodeName(path).toStdString());
}

struct TRemovalLevel
{
    platform::TDirStream FSearch;
    QString FPath;     // ends in "/"
    std::string FName; // the name inside the level below
    std::uint64_t FDevice = 0;
    bool FKeep = false; // something in it stays, so it must stay too
};

} // namespace

void TQuilletThread::DoDelete()
{
    FProgressPos = 0;
    FProgressMax = CountOf(FDeleteList);
    for (const QString& entry : FDeleteList) {
        if (ShouldStop())
            break;
        try {
            if (IsFolder(entry))
                RemoveFolderTree(entry);
        } catch (...) {
            // A failed entry stays where it is; the next one goes on.
        }
        FProgressPos = FProgressPos + 1;
    }
    QStringList failed;
    for (const QString& entry : FDeleteList)
        if (IsFolder(entry))
            failed.append(entry);
    FDeleteFailed = failed;
    FDeleteDone = true;
}

// Walks the tree depth first with one open listing per level and removes each folder relative
// to its already-open parent, bottom-up. Links and other filesystems are never entered, so the
// walk cannot leave the tree it was given.
void TQuilletThread::RemoveFolderTree(const QString& path)
{
    if (FFixedExclusion.OfGivenPath(path) != TFixedExclusion::TKind::None)
        return;
    platform::TFileDescriptor top;
    std::string topName;
    if (!platform::OpenParentFolder(QFile::encodeName(path).toStdString(), top, topName))
        return;
    const platform::TFolderInfo topInfo = platform::StatAt(top.Get(), topName.c_str());
    if (topInfo.FStatus != platform::TInfoStatus::Ok || !topInfo.FIsFolder || topInfo.FMountRoot)
        return;

    std::vector<TRemovalLevel> stack;
    {
        TRemovalLevel& first = stack.emplace_back();
        if (first.FSearch.OpenAt(top.Get(), topName.c_str()) != platform::TOpenStatus::Opened)
            return; // what cannot be listed might hold anything
        first.FName = topName;
        first.FPath = QDir::cleanPath(path) + u'/';
        first.FDevice = topInfo.FDevice;
    }

    while (!stack.empty()) {
        TRemovalLevel& level = stack.back();
        platform::TDirEntry entry;
        if (level.FSearch.Next(entry)) {
            if (entry.FType != platform::TEntryType::Folder) {
                level.FKeep = true;
                continue;
            }
            const char* name = entry.FName.data();
            QString childPath = level.FPath + QFile::decodeName(name) + u'/';
            // No level is a volume root: the walk enters neither mount roots nor other devices.
            if (FFixedExclusion.Of(childPath, false) != TFixedExclusion::TKind::None) {
                level.FKeep = true;
                continue;
            }
            const platform::TFolderInfo info = platform::StatAt(level.FSearch.Fd(), name);
            if (info.FStatus == platform::TInfoStatus::Vanished)
                continue;
            if (info.FStatus != platform::TInfoStatus::Ok || !info.FIsFolder || info.FMountRoot ||
                info.FDevice != level.FDevice) {
                level.FKeep = true;
                continue;
            }
            TRemovalLevel child;
            const platform::TOpenStatus status = child.FSearch.OpenAt(level.FSearch.Fd(), name);
            if (status == platform::TOpenStatus::Vanished)
                continue;
            if (status != platform::TOpenStatus::Opened) {
                level.FKeep = true;
                continue;
            }
            child.FName = entry.FName;
            child.FPath = std::move(childPath);
            child.FDevice = info.FDevice;
            stack.push_back(std::move(child)); // invalidates level
            continue;
        }

        const bool listedWhole = !level.FSearch.Failed();
        bool keep = level.FKeep || !listedWhole;
        const std::string name = std::move(level.FName);
        stack.pop_back();
        const int parentFd = stack.empty() ? top.Get() : stack.back().FSearch.Fd();
        if (!keep && !platform::RemoveEmptyFolderAt(parentFd, name.c_str()))
            keep = true;
        if (keep && !stack.empty())
            stack.back().FKeep = true;
    }
}

void TQuilletThread::DoRecreate()
{
    FProgressPos = 0;
    FProgressMax = CountOf(FRecreateList);
    for (const QString& entry : FRecreateList) {
        if (ShouldStop())
            break;
        try {
            if (!IsFolder(entry)) {
                platform::CreateFolderWithParents(QFile::encodeName(entry).toStdString());
                PauseUnlessTerminated(100);
            }
        } catch (...) {
            // As with the removal: the entry stays as it is and the job goes on.
        }
        FProgressPos = FProgressPos + 1;
    }
    QStringList failed;
    for (const QString& entry : FRecreateList)
        if (!IsFolder(entry))
            failed.append(entry);
    FRecreateFailed = failed;
    FRecreateDone = true;
}
