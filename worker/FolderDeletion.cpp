// SPDX-License-Identifier: MIT
#include "worker/FolderDeletion.h"

#include "common/AppFrame_New.h"
#include "common/RestoreStore.h"
#include "worker/FolderRecord.h"
#include "worker/Unit_ScanThread.h"

#include <QSet>

#include <atomic>
#include <memory>
#include <mutex>

namespace {

// What the worker's steps before and after the removal report, shared with them: the caller's
// wait may give up while they run.
struct TPointSteps
{
    std::atomic<bool> FWritten{false};
    std::atomic<bool> FTrimmed{false};
    std::mutex FLock; // guards the texts, written on the worker thread
    QString FName;
    QString FError;
};

} // namespace

TDeletionOutcome RunFolderDeletion(TQuilletThread& worker, const TAppFrame& frame,
                                   const std::vector<TScanResultRow>& rows,
                                   const std::function<bool()>& waitTurn,
                                   const QDateTime& localTime)
{
    TDeletionOutcome outcome;
    outcome.FPointName = RestorePointName(localTime);
    QList<TRestoreRow> point;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TScanResultRow& row = rows[i];
        if (!row.FChecked)
            continue;
        point.append({row.FName, static_cast<int>(i), row.FPath, row.FId});
        for (const TFoundFolder& below : row.FBelow)
            point.append({FolderNameOf(below.FPath), static_cast<int>(i), below.FPath, below.FId});
    }

    worker.FDeleteList.clear();
    worker.FDeleteIds.clear();
    for (const TScanResultRow& row : rows) {
        if (!row.FChecked)
            continue;
        worker.FDeleteList.append(row.FPath);
        worker.FDeleteIds.push_back(row.FId);
        for (const TFoundFolder& below : row.FBelow) {
            worker.FDeleteList.append(below.FPath);
            worker.FDeleteIds.push_back(below.FId);
        }
    }
    // The point is written, and afterwards trimmed to what went, on the worker thread: a large
    // point, or a wait for quillet-cli's hold on the store, never stalls the caller's events.
    const auto steps = std::make_shared<TPointSteps>();
    QStringList recorded;
    for (const TRestoreRow& row : point)
        recorded.append(row.FPath);
    worker.FDeleteFirst = [steps, frame, point = std::move(point), localTime]() mutable {
        RecordFolderAttributes(point);
        QString name, error;
        const bool written = RecordRestorePoint(frame, point, localTime, &name, &error);
        {
            const std::lock_guard<std::mutex> hold(steps->FLock);
            steps->FName = name;
            steps->FError = error;
        }
        steps->FWritten = written;
        return written;
    };
    worker.FDeleteLast = [steps, frame,
                          recorded = std::move(recorded)](const QStringList& notRemoved) {
        QString name, error;
        {
            const std::lock_guard<std::mutex> hold(steps->FLock);
            name = steps->FName;
        }
        steps->FTrimmed = DropFromRestorePoint(frame, name, recorded, notRemoved, &error);
        const std::lock_guard<std::mutex> hold(steps->FLock);
        steps->FError = error;
    };
    worker.StartDelete();
    outcome.FFinished = true;
    while (!worker.FDeleteDone) {
        if (!waitTurn()) {
            outcome.FFinished = false;
            break;
        }
    }
    outcome.FPointWritten = steps->FWritten;
    {
        const std::lock_guard<std::mutex> hold(steps->FLock);
        if (!steps->FName.isEmpty())
            outcome.FPointName = steps->FName;
        outcome.FPointError = steps->FError;
    }
    if (!outcome.FFinished || !outcome.FPointWritten)
        return outcome;
    outcome.FStayed = worker.FDeleteFailed;
    outcome.FPointTrimmed = steps->FTrimmed;
    const QSet<QString> stayed(outcome.FStayed.cbegin(), outcome.FStayed.cend());
    for (const TScanResultRow& row : rows) {
        if (row.FChecked)
            (stayed.contains(row.FPath) ? outcome.FFailed : outcome.FRemoved).append(row.FPath);
    }
    return outcome;
}
