// SPDX-License-Identifier: MIT
#include "worker/Unit_ScanThread.h"

#include <chrono>

// Runs scan, delete and re-create jobs one at a time on a single long-lived thread. StartJob
// clears a job's done flag and wakes the loop in Execute, which runs the jobs whose flag is false
// and then sleeps in IdleWait. Terminate ends the loop, and Execute empties the lists before it
// reports its end.
TQuilletThread* WorkerThread = nullptr;

TQuilletThread::TQuilletThread(QObject* parent) : QThread(parent)
{
    // With `this` as context, the lambda runs in the thread this object lives in, not in the one
    // that is ending.
    connect(this, &QThread::finished, this, [this] {
        if (FreeOnTerminate)
            deleteLater();
    });
}

TQuilletThread::~TQuilletThread()
{
    // Destroying a QThread that still runs aborts the program, so the destructor blocks until
    // Execute returns.
    if (isRunning()) {
        Terminate();
        wait();
    }
    (void)HasEnded(); // pairs with the last store of Execute: the lists are ours again
    if (WorkerThread == this)
        WorkerThread = nullptr;
}

void TQuilletThread::Initialize()
{
    FScanThreads = 0;
    FSkipReadOnly = false;
    FSkipSystem = true;
    FSkipHidden = true;
    FScanDone = true;
    FDeleteDone = true;
    FRecreateDone = true;
    FProgressMax = 100;
    FProgressPos = 0;
    FStopRequested = false;
    for (QStringList* list : {&FScanRoots, &FDeleteList, &FDeleteFailed, &FRecreateFailed})
        list->clear();
    FFound.clear();
    FRecreateList.clear();
    FExcludes = {};
    FJunk = {};
    FDeleteIds.clear();
    FDeleteJunk.clear();
    FDeleteMisses.clear();
    FRecreatePauses = 0;
    FFixedExclusion = TFixedExclusion::ForThisUser();
}

// The counters are reset before the done flag is cleared: the worker may pick the job up at
// once, and its own counter values must not be overwritten by ours.
void TQuilletThread::StartJob(std::atomic<bool>& done)
{
    FStopRequested = false;
    FProgressPos = 0;
    FProgressMax = 100;
    done = false;
    // After the store: an earlier wake-up could be used up by a pass that still reads the flag as
    // true, leaving the job to wait out FIdleWaitLimit.
    Wake();
}

void TQuilletThread::ClearResults()
{
    FFound.clear();
    FPassedOver.clear();
    FFoldersRead.store(0, std::memory_order_relaxed);
    FEmptyFound.store(0, std::memory_order_relaxed);
}

void TQuilletThread::Terminate()
{
    FTerminateRequested = true;
    requestInterruption();
    Wake();
    WakeScanWaits();
}

void TQuilletThread::SetScanWake(std::function<void()> wake)
{
    std::lock_guard lock(FScanWakeLock);
    FScanWake = std::move(wake);
}

void TQuilletThread::WakeScanWaits()
{
    std::lock_guard lock(FScanWakeLock);
    if (FScanWake)
        FScanWake();
}

QString TQuilletThread::CurrentPath() const
{
    std::lock_guard lock(FCurrentPathLock);
    FCurrentPathWanted.store(true, std::memory_order_relaxed);
    return FCurrentPath;
}

void TQuilletThread::SetCurrentPath(const QString& path)
{
    std::lock_guard lock(FCurrentPathLock);
    FCurrentPath = path;
}

void TQuilletThread::Wake()
{
    {
        std::lock_guard lock(FWakeLock);
        // Remembers a wake-up sent while the worker is busy, when nobody waits on the signal.
        FWakePending = true;
    }
    FWakeSignal.notify_all();
}

void TQuilletThread::IdleWait()
{
    std::unique_lock lock(FWakeLock);
    FWakeSignal.wait_for(lock, FIdleWaitLimit, [this] { return FWakePending || Terminated(); });
    FWakePending = false;
}

void TQuilletThread::PauseUnlessTerminated(int ms)
{
    std::unique_lock lock(FWakeLock);
    // FWakePending is left alone: a job started during the pause does not shorten it, and the next
    // IdleWait returns at once.
    FWakeSignal.wait_for(lock, std::chrono::milliseconds(ms), [this] { return Terminated(); });
}

void TQuilletThread::Execute()
{
    while (!Terminated()) {
        if (!FScanDone && !Terminated()) {
            DoScan();
            if (FJobEnded)
                FJobEnded(); // the scan's flag is set deep in its walk
        }
        if (!FDeleteDone && !Terminated())
            DoDelete();
        if (!FRecreateDone && !Terminated())
            DoRecreate();
        IdleWait();
    }
    // The loop may have ended on Qt's own flag, whose ordering (a mutex inside Qt) the thread
    // sanitizer cannot see. Terminate() stores ours first, so it is set by now: reading it makes
    // the order of the caller's last reads before the clean-up below visible, not only real.
    (void)FTerminateRequested.load();
    ClearResults();
    for (QStringList* list : {&FScanRoots, &FDeleteList, &FDeleteFailed, &FRecreateFailed})
        *list = QStringList();
    FRecreateList = {};
    FExcludes = {};
    FJunk = {};
    FDeleteIds = {};
    FDeleteJunk = {};
    FDeleteTrashed = {};
    FRecreateJunk = {};
    FRecreateJunkMissed = {};
    FDeleteMisses = {};
    FExecuteEnded = true;
}
