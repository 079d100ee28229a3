// SPDX-License-Identifier: MIT
#pragma once

#include <QElapsedTimer>
#include <QPointer>

#include <functional>

#include "common/StoreLock.h"
#include "worker/Unit_ScanThread.h"

class QDialog;

// Waits `ms` milliseconds on a local event loop, so the windows keep answering (and Stop or
// Close can be clicked) while a job runs on the worker. GUI thread.
void WaitResponsive(int ms);

// The worker's three jobs.
enum class TWorkerJob
{
    Scan,
    Delete,
    Recreate
};

// How a job wait ended.
enum class TJobEnd
{
    Finished,  // the job's done flag is set: its output lists may be read
    Stopped,   // the stop request was seen and passed on to the job
    WorkerGone // the worker was freed meanwhile (its window closed): touch nothing of it
};

// What one job wait does between its looks at the job. Every callable runs on the GUI thread.
struct TJobWatch
{
    int FPollMs = 100; // events run this long between two looks at the job
    // Looked at before each wait; empty when the job cannot be stopped from here.
    std::function<bool()> FStopRequested;
    // After a stop: 0 returns at once; otherwise events run this long between looks until the
    // job has ended, so that its lists are free again and what it did is final.
    int FStopPollMs = 0;
    // Maps the worker's counters to a bar or a text; runs after a wait, at most every
    // FProgressMs milliseconds (0: after every wait).
    std::function<void(const TQuilletThread&)> FProgress;
    int FProgressMs = 0;
};

// Starts `job` on `worker` (its input lists filled) and lets events run until the job is done,
// the stop request holds, or the worker is freed. A null `worker` counts as freed. GUI thread.
TJobEnd RunJobResponsively(TQuilletThread* worker, TWorkerJob job, const TJobWatch& watch);

// The turns of a job wait whose loop runs elsewhere (the deletion, which also writes and trims
// its restore point): each call lets events run for FPollMs and shows the progress when it is
// due, and returns false once the worker is freed. The watch's stop request is not looked at;
// `watch` must outlive the turns. GUI thread.
class TJobTurns
{
public:
    TJobTurns(TQuilletThread* worker, const TJobWatch& watch);
    bool operator()();

private:
    QPointer<TQuilletThread> FWorker;
    const TJobWatch& FWatch;
    QElapsedTimer FSinceProgress;
};

// The window thread's wait for a store's lock that another process (another Quillet, or
// quillet-cli) holds: events keep running, and after a moment a note over the active window
// says that the program waits for another Quillet, with a button to give up (closing the note
// gives up too). The caller says so when the wait was given up (TStoreLock::GaveUp). Set for
// the GUI thread while the program's windows exist. GUI thread.
class TStoreLockNote : public TStoreLockWaiter
{
public:
    static constexpr int KNoteDelayMs = 300; // a lock held for a moment shows no note
    static constexpr int KTurnMs = 20;

    std::unique_ptr<TWait> BeginWait(const QString& lockPath) override;

    // The note of the innermost wait that shows one; null when none does. For tests.
    static QDialog* ShownNote();
};
