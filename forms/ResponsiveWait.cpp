// SPDX-License-Identifier: MIT
#include "forms/ResponsiveWait.h"

#include "worker/Unit_ScanThread.h"

#include <QEventLoop>
#include <QTimer>

namespace {

// A job's part of the worker's interface: its done flag and its start and stop operations.
struct TJobOps
{
    std::atomic<bool> TQuilletThread::*FDone;
    void (TQuilletThread::*FStart)();
    void (TQuilletThread::*FStop)();
};

TJobOps OpsOf(TWorkerJob job)
{
    using T = TQuilletThread;
    switch (job) {
    case TWorkerJob::Scan:
        return {&T::FScanDone, &T::StartScan, &T::StopScan};
    case TWorkerJob::Delete:
        return {&T::FDeleteDone, &T::StartDelete, &T::StopDelete};
    case TWorkerJob::Recreate:
        break;
    }
    return {&T::FRecreateDone, &T::StartRecreate, &T::StopRecreate};
}

} // namespace

void WaitResponsive(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

TJobEnd RunJobResponsively(TQuilletThread* worker, TWorkerJob job, const TJobWatch& watch)
{
    // The main window may go (and free the worker) while events run.
    const QPointer<TQuilletThread> alive = worker;
    if (alive.isNull())
        return TJobEnd::WorkerGone;
    const TJobOps ops = OpsOf(job);
    const auto done = [&] {
        return ((*alive).*ops.FDone).load();
    };
    ((*alive).*ops.FStart)();
    TJobTurns turn(worker, watch);
    // Any callable may run events, so the worker is looked for again before each use.
    while (!alive.isNull() && !done()) {
        if (watch.FStopRequested && watch.FStopRequested()) {
            if (alive.isNull())
                return TJobEnd::WorkerGone;
            ((*alive).*ops.FStop)();
            // The job ends at its next entry.
            while (watch.FStopPollMs > 0 && !alive.isNull() && !done())
                WaitResponsive(watch.FStopPollMs);
            return alive.isNull() ? TJobEnd::WorkerGone : TJobEnd::Stopped;
        }
        if (!turn())
            return TJobEnd::WorkerGone;
    }
    return alive.isNull() ? TJobEnd::WorkerGone : TJobEnd::Finished;
}

TJobTurns::TJobTurns(TQuilletThread* worker, const TJobWatch& watch)
    : FWorker(worker), FWatch(watch)
{
    FSinceProgress.start();
}

bool TJobTurns::operator()()
{
    WaitResponsive(FWatch.FPollMs);
    if (FWorker.isNull())
        return false;
    if (FWatch.FProgress &&
        (FWatch.FProgressMs <= 0 || FSinceProgress.elapsed() >= FWatch.FProgressMs)) {
        FWatch.FProgress(*FWorker);
        FSinceProgress.restart();
    }
    return !FWorker.isNull();
}
