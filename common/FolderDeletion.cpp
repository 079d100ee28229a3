// SPDX-License-Identifier: MIT
#include "common/FolderDeletion.h"

#include "common/RestoreStore.h"
#include "worker/Unit_ScanThread.h"

#include <QSet>

// Deletes the folders of the chosen rows, but only after a restore point listing them has been
// written. Each row and the folders in its FBelow go into the point and the worker's job in the
// same order. The worker then runs while `waitTurn` is polled, and the paths that stayed are
// dropped from the point. Only the rows' own paths are sorted into removed and failed.
TDeletionOutcome RunFolderDeletion(TQuilletThread& worker, const TAppFrame& frame,
                                   const std::vector<TDeletionRow>& rows,
                                   const std::function<bool()>& waitTurn,
                                   const QDateTime& localTime)
{
    TDeletionOutcome outcome;
    outcome.FPointName = RestorePointName(localTime);
    QList<TRestoreRow> point;
    for (const TDeletionRow& row : rows) {
        point.append({row.FName, row.FIndex, row.FPath});
        for (const TFoundFolder& below : row.FBelow)
            point.append({FolderNameOf(below.FPath), row.FIndex, below.FPath});
    }
    if (!RecordRestorePoint(frame, point, localTime))
        return outcome;
    outcome.FPointWritten = true;

    // Both lists are refilled in step, so that one position in each describes the same folder.
    worker.FDeleteList.clear();
    worker.FDeleteIds.clear();
    for (const TDeletionRow& row : rows) {
        worker.FDeleteList.append(row.FPath);
        worker.FDeleteIds.push_back(row.FId);
        for (const TFoundFolder& below : row.FBelow) {
            worker.FDeleteList.append(below.FPath);
            worker.FDeleteIds.push_back(below.FId);
        }
    }
    worker.StartDelete();
    while (!worker.FDeleteDone) {
        // Leaves before FDeleteFailed is read, so the restore point keeps every folder, removed or
        // not.
        if (!waitTurn())
            return outcome;
    }
    outcome.FFinished = true;
    outcome.FStayed = worker.FDeleteFailed;
    outcome.FPointTrimmed = DropFromRestorePoint(frame, localTime, outcome.FStayed);
    const QSet<QString> stayed(outcome.FStayed.cbegin(), outcome.FStayed.cend());
    for (const TDeletionRow& row : rows)
        (stayed.contains(row.FPath) ? outcome.FFailed : outcome.FRemoved).append(row.FPath);
    return outcome;
}
