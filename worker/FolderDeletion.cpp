// SPDX-License-Identifier: MIT
#include "worker/FolderDeletion.h"

#include "common/AppFrame_New.h"
#include "common/RestoreStore.h"
#include "common/StoreLock.h"
#include "worker/FolderRecord.h"
#include "worker/Unit_ScanThread.h"

#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// What the worker's steps before and after the removal report, shared with them: the caller's
// wait may give up while they run.
struct TPointSteps
{
    std::atomic<bool> FWritten{false};
    std::atomic<bool> FTrimmed{false};
    std::atomic<qsizetype> FTrashed{0}; // junk files that went to the Trash
    std::mutex FLock;                   // guards the texts, written on the worker thread
    QString FName;
    QString FError;
    // A step waits for another process's hold on the store's lock: the caller's thread shows
    // that wait and may give it up.
    std::atomic<bool> FLockWaiting{false};
    std::atomic<bool> FGiveUp{false};
    QString FLockPath; // guarded by FLock
};

// The worker's side of a lock wait that the caller's thread shows: it sleeps between tries
// and gives up when the caller does, or when `over` says the wait no longer matters.
class TRelayedWaiter : public TStoreLockWaiter
{
public:
    TRelayedWaiter(std::shared_ptr<TPointSteps> steps, std::function<bool()> over)
        : FSteps(std::move(steps)), FOver(std::move(over))
    {
    }

    std::unique_ptr<TWait> BeginWait(const QString& lockPath) override
    {
        {
            const std::lock_guard<std::mutex> hold(FSteps->FLock);
            FSteps->FLockPath = lockPath;
        }
        FSteps->FGiveUp = false;
        FSteps->FLockWaiting = true;
        return std::make_unique<TTurns>(*this);
    }

private:
    class TTurns : public TWait
    {
    public:
        explicit TTurns(TRelayedWaiter& owner) : FOwner(owner) {}
        ~TTurns() override { FOwner.FSteps->FLockWaiting = false; }
        bool Turn(qint64) override
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return !FOwner.FSteps->FGiveUp && !FOwner.FOver();
        }

    private:
        TRelayedWaiter& FOwner;
    };

    std::shared_ptr<TPointSteps> FSteps;
    std::function<bool()> FOver;
};

// Sets the worker thread's waiter for one step, when the caller has one to relay to.
class TWaiterScope
{
public:
    explicit TWaiterScope(TStoreLockWaiter* waiter)
        : FSet(waiter != nullptr), FBefore(FSet ? SetStoreLockWaiter(waiter) : nullptr)
    {
    }
    ~TWaiterScope()
    {
        if (FSet)
            SetStoreLockWaiter(FBefore);
    }
    TWaiterScope(const TWaiterScope&) = delete;
    TWaiterScope& operator=(const TWaiterScope&) = delete;

private:
    bool FSet;
    TStoreLockWaiter* FBefore;
};

TStoreLockWaiter* CurrentStoreLockWaiter()
{
    TStoreLockWaiter* const waiter = SetStoreLockWaiter(nullptr);
    SetStoreLockWaiter(waiter);
    return waiter;
}

// Shows a wait of the worker's step through `waiter` until it ends or is given up. Touches
// only `steps`: the turns run events, and the worker may be freed meanwhile.
void RelayLockWait(TStoreLockWaiter& waiter, TPointSteps& steps)
{
    QString path;
    {
        const std::lock_guard<std::mutex> hold(steps.FLock);
        path = steps.FLockPath;
    }
    const std::unique_ptr<TStoreLockWaiter::TWait> wait = waiter.BeginWait(path);
    QElapsedTimer waited;
    waited.start();
    while (steps.FLockWaiting) {
        if (!wait->Turn(waited.elapsed())) {
            steps.FGiveUp = true;
            break;
        }
    }
}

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
    worker.FDeleteJunk.clear();
    QList<TJunkRecord> junk; // every junk file of the ticked rows, recorded before any moves
    const auto addJunk = [&](const QString& folder, const TJunkFiles& files) {
        for (const TJunkFile& file : files)
            junk.append({folder, file, {}});
    };
    for (const TScanResultRow& row : rows) {
        if (!row.FChecked)
            continue;
        worker.FDeleteList.append(row.FPath);
        worker.FDeleteIds.push_back(row.FId);
        worker.FDeleteJunk.push_back(row.FJunk);
        addJunk(row.FPath, row.FJunk);
        for (const TFoundFolder& below : row.FBelow) {
            worker.FDeleteList.append(below.FPath);
            worker.FDeleteIds.push_back(below.FId);
            worker.FDeleteJunk.push_back(below.FJunk);
            addJunk(below.FPath, below.FJunk);
        }
    }
    const bool withJunk = !junk.isEmpty();
    if (!withJunk)
        worker.FDeleteJunk.clear();
    // The point is written, and afterwards trimmed to what went, on the worker thread: a large
    // point, or a wait for quillet-cli's hold on the store, never stalls the caller's events.
    const auto steps = std::make_shared<TPointSteps>();
    QStringList recorded;
    for (const TRestoreRow& row : point)
        recorded.append(row.FPath);
    TStoreLockWaiter* const callerWaiter = CurrentStoreLockWaiter();
    TQuilletThread* const job = &worker; // the lambdas run in its own job
    // Before anything is removed any stop makes the wait pointless; the trim after the removal
    // is waited for after a stop as well, and given up only when the worker must end.
    const auto firstWaiter =
        callerWaiter == nullptr ? nullptr : std::make_shared<TRelayedWaiter>(steps, [job] {
            return job->FStopRequested || job->Terminated();
        });
    const auto lastWaiter =
        callerWaiter == nullptr
            ? nullptr
            : std::make_shared<TRelayedWaiter>(steps, [job] { return job->Terminated(); });
    worker.FDeleteFirst = [steps, frame, point = std::move(point), localTime, firstWaiter,
                           junk = std::move(junk)]() mutable {
        RecordFolderAttributes(point);
        QString name, error;
        const TWaiterScope relay(firstWaiter.get());
        const bool written = RecordRestorePoint(frame, point, localTime, &name, &error, junk);
        {
            const std::lock_guard<std::mutex> hold(steps->FLock);
            steps->FName = name;
            steps->FError = error;
        }
        steps->FWritten = written;
        return written;
    };
    worker.FDeleteLast = [steps, frame, recorded = std::move(recorded), lastWaiter, withJunk,
                          job](const std::vector<bool>& removed) {
        QString name, error;
        const TWaiterScope relay(lastWaiter.get());
        {
            const std::lock_guard<std::mutex> hold(steps->FLock);
            name = steps->FName;
        }
        steps->FTrimmed = DropFromRestorePoint(frame, name, recorded, removed, &error);
        // The point names the Trash entry of each file that went, and no longer the others.
        // It runs in the worker's own job, whose output it reads.
        if (withJunk) {
            steps->FTrashed = job->FDeleteTrashed.size();
            if (!SetRestorePointJunk(RestoreFilePath(frame), name, job->FDeleteTrashed,
                                     error.isEmpty() ? &error : nullptr))
                steps->FTrimmed = false;
        }
        const std::lock_guard<std::mutex> hold(steps->FLock);
        steps->FError = error;
    };
    worker.StartDelete();
    outcome.FFinished = true;
    while (!worker.FDeleteDone) {
        if (callerWaiter != nullptr && steps->FLockWaiting)
            RelayLockWait(*callerWaiter, *steps); // then a turn looks for the worker again
        if (!waitTurn()) {
            outcome.FFinished = false;
            break;
        }
    }
    outcome.FPointWritten = steps->FWritten;
    outcome.FPointGaveUp = !outcome.FPointWritten && steps->FGiveUp;
    {
        const std::lock_guard<std::mutex> hold(steps->FLock);
        if (!steps->FName.isEmpty())
            outcome.FPointName = steps->FName;
        outcome.FPointError = steps->FError;
    }
    if (!outcome.FFinished || !outcome.FPointWritten)
        return outcome;
    outcome.FStayed = worker.FDeleteFailed;
    outcome.FWhy = worker.FDeleteMisses;
    outcome.FStopped =
        std::any_of(outcome.FWhy.cbegin(), outcome.FWhy.cend(),
                    [](const auto& miss) { return miss.FKind == TRemovalMiss::TKind::NotReached; });
    outcome.FPointTrimmed = steps->FTrimmed;
    outcome.FJunkTrashed = steps->FTrashed;
    // Every folder that stayed has its reason: no second set of what may be most of the list.
    for (const TScanResultRow& row : rows) {
        if (row.FChecked)
            (outcome.FWhy.contains(row.FPath) ? outcome.FFailed : outcome.FRemoved)
                .append(row.FPath);
    }
    return outcome;
}
