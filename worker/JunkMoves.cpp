// SPDX-License-Identifier: MIT
// The junk files of the removal and the re-creation: to the Trash of their own volume before
// their folders are removed, and back from it once their folders are there again.
#include "worker/Unit_ScanThread.h"

#include "platform/fs/FileFacts.h"
#include "platform/fs/FolderOps.h"
#include "platform/fs/Trash.h"

#include <QFile>
#include <QSet>

#include <ctime>
#include <set>

namespace {

QString WithoutSlash(const QString& path)
{
    return path.size() > 1 && path.endsWith(u'/') ? path.chopped(1) : path;
}

} // namespace

std::vector<TRemovalMiss> TQuilletThread::MoveJunkToTrash()
{
    FDeleteTrashed.clear();
    std::vector<TRemovalMiss> kept(static_cast<std::size_t>(FDeleteList.size()));
    const std::string homeTrash = platform::HomeTrashPath();
    platform::TParentOpener parents;
    const auto entries = std::min(static_cast<std::size_t>(FDeleteList.size()), FDeleteJunk.size());
    for (std::size_t i = 0; i < entries && !ShouldStop(); ++i) {
        const TJunkFiles& files = FDeleteJunk[i];
        if (files.empty())
            continue;
        TRemovalMiss& miss = kept[i];
        const QString folder = WithoutSlash(FDeleteList[static_cast<qsizetype>(i)]);
        const std::string bytes = QFile::encodeName(folder).toStdString();
        // Only from the very folder the scan found: the removal would leave another one anyway.
        std::string name;
        const int parent = parents.OpenParent(bytes, name);
        const platform::TFileDescriptor fd =
            parent < 0 ? platform::TFileDescriptor() : platform::OpenFolderAt(parent, name.c_str());
        platform::TFolderId id;
        bool mountRoot = false;
        if (!fd || !platform::IdentityOf(fd.Get(), id, mountRoot) || i >= FDeleteIds.size() ||
            id != FDeleteIds[i])
            continue; // the removal finds it changed, or gone
        for (const TJunkFile& file : files) {
            platform::TFileFacts now;
            int error = 0;
            const platform::TFileLookUp look =
                platform::LookUpFileAt(fd.Get(), file.FName.c_str(), now, error);
            if (look == platform::TFileLookUp::Vanished)
                continue; // gone by itself: nothing to keep
            if (look != platform::TFileLookUp::Regular || !now.SameFile(file.FFacts)) {
                if (miss.FName.empty())
                    miss = {TRemovalMiss::TKind::JunkChanged, 0, file.FName};
                continue;
            }
            platform::TTrashEntry entry;
            const platform::TTrashStatus moved = platform::MoveToTrash(
                bytes + '/' + file.FName, homeTrash, entry, error, std::time(nullptr), false);
            if (moved != platform::TTrashStatus::Done) {
                if (miss.FName.empty())
                    miss = {TRemovalMiss::TKind::JunkNotMoved, error, file.FName};
                continue;
            }
            FDeleteTrashed.append({folder, file, entry});
        }
    }
    // One flush of each Trash used, before the point names what went there.
    std::set<std::string> trashes;
    for (const TJunkRecord& record : std::as_const(FDeleteTrashed))
        trashes.insert(record.FEntry.FTrash);
    for (const std::string& trash : trashes) {
        int error = 0;
        platform::SyncTrash(trash, error);
    }
    return kept;
}

void TQuilletThread::KeepJunkOfStayed(const QSet<QString>& stayed)
{
    QList<TJunkRecord> gone;
    for (const TJunkRecord& record : std::as_const(FDeleteTrashed)) {
        if (!stayed.contains(record.FFolder)) {
            gone.append(record);
            continue;
        }
        // Its folder stays: so does the file, as it was.
        int error = 0;
        if (platform::RestoreFromTrash(record.FEntry,
                                       QFile::encodeName(record.Path()).toStdString(),
                                       error) != platform::TTrashStatus::Done)
            gone.append(record); // still in the Trash: the point keeps the way back
    }
    FDeleteTrashed = std::move(gone);
}

void TQuilletThread::BringJunkBack()
{
    FRecreateJunkMissed.clear();
    for (const TJunkRecord& record : std::as_const(FRecreateJunk)) {
        const std::string path = QFile::encodeName(record.Path()).toStdString();
        int error = 0;
        platform::TTrashStatus status = platform::TTrashStatus::Missing;
        if (!record.FEntry.FTrash.empty())
            status = platform::RestoreFromTrash(record.FEntry, path, error);
        if (status == platform::TTrashStatus::Done) {
            // A rename keeps the times, but the file may have been read in the Trash.
            platform::SetFileTimes(path.c_str(), record.FFile.FFacts, error);
            continue;
        }
        FRecreateJunkMissed.append({record, status, error});
    }
}
