// SPDX-License-Identifier: MIT
#include "worker/FolderDeletion.h"

#include "common/AppFrame_New.h"
#include "common/RestoreStore.h"
#include "worker/Unit_ScanThread.h"

#include <QSet>

#include <atomic>
#include <memory>

namespace {

// What the worker's steps before and after the removal report, shared with them: the caller's
// wait may give up while they run.
struct TPointSteps
{
    std::atomic<bool> FWritten{false};
    std::atomic<bool> FTrimmed{false};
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
        point.append({row.FName, static_cast<int>(i), row.FPath});
        for (const TFoundFolder& below : row.FBelow)
            point.append({FolderNameOf(below.FPath), static_cast<int>(i), below.FPath});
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
    worker.FDeleteFirst = [steps, frame, point = std::move(point), localTime] {
        steps->FWritten = RecordRestorePoint(frame, point, localTime);
        return steps->FWritten.load();
    };
    worker.FDeleteLast = [steps, frame, localTime](const QStringList& failed) {
        steps->FTrimmed = DropFromRestorePoint(frame, localTime, failed);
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
