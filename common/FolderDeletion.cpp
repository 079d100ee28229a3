// SPDX-License-Identifier: MIT
#include "common/FolderDeletion.h"

#include "worker/Unit_ScanThread.h"

#include <QSet>

TDeletionOutcome RunFolderDeletion(TQuilletThread& worker, const TAppFrame& frame,
                                   const QList<TRestoreRow>& rows,
                                   const std::function<bool()>& waitTurn,
                                   const QDateTime& localTime)
{
    TDeletionOutcome outcome;
    outcome.FPointName = RestorePointName(localTime);
    if (!RecordRestorePoint(frame, rows, localTime))
        return outcome;
    outcome.FPointWritten = true;

    worker.FDeleteList.clear();
    for (const TRestoreRow& row : rows)
        worker.FDeleteList.append(row.FPath);
    worker.StartDelete();
    while (!worker.FDeleteDone) {
        if (!waitTurn())
            return outcome;
    }
    outcome.FFinished = true;
    const QSet<QString> failed(worker.FDeleteFailed.cbegin(), worker.FDeleteFailed.cend());
    for (const TRestoreRow& row : rows)
        (failed.contains(row.FPath) ? outcome.FFailed : outcome.FRemoved).append(row.FPath);
    return outcome;
}
