// SPDX-License-Identifier: MIT
#pragma once

#include <QHash>
#include <QStringList>
#include <QThread>

#include "common/ExclusionMatcher.h"
#include "common/FoundFolder.h"
#include "common/JunkFile.h"
#include "common/JunkMatcher.h"
#include "common/RestoreStore.h"
#include "platform/fs/FolderAttributes.h"
#include "platform/fs/FolderInfo.h"
#include "platform/fs/FolderOps.h"
#include "worker/FixedExclusion.h"
#include "worker/RemovalMiss.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// The folder worker: one background thread that runs the scan, removal and re-creation jobs.
//
// The fields are the whole interface. A window fills a job's input list while the job is idle,
// calls the job's Start operation, then polls the done flag and the counters from the GUI thread
// until the flag is true again; only then does it read the output lists. Start, Stop,
// ClearResults, Initialize and Terminate are called from the GUI thread; the jobs run on the
// worker thread only. Nothing here ever touches a widget.
class TQuilletThread : public QThread
{
    Q_OBJECT

public:
    explicit TQuilletThread(QObject* parent = nullptr);
    // Ends a still running thread and waits for it (for owners that do not free on terminate).
    ~TQuilletThread() override;

    std::atomic<bool> FScanDone{true};
    std::atomic<bool> FDeleteDone{true};
    std::atomic<bool> FRecreateDone{true};
    std::atomic<std::int32_t> FProgressMax{100};
    std::atomic<std::int32_t> FProgressPos{0};
    std::atomic<bool> FStopRequested{false};
    // Scan output, read after FScanDone: the folders found empty, in the order the walk ended
    // them, each with its date and the device and inode (so that a later job can tell whether
    // the folder at a path is still the one the scan found).
    std::vector<TFoundFolder> FFound;
    // Scan output, in the order the walk met them: what it passed over, each counted as content
    // so that the folder above it is not reported. A folder it could not list, or not to its
    // end, with the error; or (FError 0) a folder holding a name that cannot be kept exactly.
    struct TPassedOver
    {
        QString FPath; // ends in "/"
        int FError = 0;
    };
    std::vector<TPassedOver> FPassedOver;
    // Shown while the scan runs, from any thread: folders listed so far, and empty ones found.
    std::atomic<std::int64_t> FFoldersRead{0};
    std::atomic<std::int64_t> FEmptyFound{0};
    QStringList FScanRoots; // scan input, each ending in "/"
    // Scan input: upper-case patterns in the path's encoding, matched as substrings.
    TPatternBytes FExcludes;
    // Scan input: the names of files that count as nothing (a regular file only, never a link,
    // folder, device or FIFO); empty, as nothing sets it yet, every file is content.
    TJunkMatcher FJunk;
    // Removal input: the folders to remove, each top folder followed by the folders inside it
    // that go with it. A folder inside an entry's tree that is not itself an entry is content:
    // it stays, and so does every folder above it.
    QStringList FDeleteList;
    // Parallel to FDeleteList: the device and inode the scan recorded for each entry. An entry is
    // removed only while the folder at its path is still that folder; one without an id stays.
    std::vector<platform::TFolderId> FDeleteIds;
    // Parallel to FDeleteList, and may be shorter: each entry's junk files as the scan found
    // them. Before any folder is removed, each one still unchanged goes to the Trash of its own
    // volume; a changed one, or one that cannot go, is content and keeps its folder.
    std::vector<TJunkFiles> FDeleteJunk;
    // Written by the removal job before FDeleteLast runs: the junk files in the Trash whose
    // folders are gone (those of a folder that stayed are moved back), with their entries.
    QList<TJunkRecord> FDeleteTrashed;
    // Scan and removal input: the folders that are never reported and never removed. Initialize
    // sets it for the user this process runs as.
    TFixedExclusion FFixedExclusion;
    // Re-creation input: the folders of a restore point as the store read them, each an absolute
    // path with what to give back to the folder the job creates (one without attributes comes
    // back as a plain new folder). An entry that no deletion could have written (a relative
    // path, an empty, "." or ".." component, a name the scan would not report) or that the store
    // could not read exactly is never created; nor is one whose path passes through a link.
    QList<TRestoreFolder> FRecreateList;
    // Re-creation input: junk files to move back from the Trash once their folders are there,
    // with their recorded times. Written by the job before FRecreateDone: those that could not.
    QList<TJunkRecord> FRecreateJunk;
    struct TJunkMiss
    {
        TJunkRecord FRecord;
        platform::TTrashStatus FStatus = platform::TTrashStatus::Failed;
        int FError = 0;
    };
    QList<TJunkMiss> FRecreateJunkMissed;
    // Scan input: how many threads read folders for the walk. 0 picks one per processor the
    // process may use but one (at most 16; one on a spinning disk, 64 on a share), no more than
    // the descriptors afford; 1 walks alone (but on a share, where one reader reads for it).
    // Every count finds the same.
    int FScanThreads = 0;
    // For tests: the bytes the readers' nodes may hold ahead of the walk, and the folders they
    // may hold open; KScanDefault picks what the machine affords.
    static constexpr std::size_t KScanDefault = static_cast<std::size_t>(-1);
    std::size_t FScanMemoryBudget = KScanDefault;
    std::size_t FScanDescriptors = KScanDefault;
    // For tests: called on the worker thread with every value the scan gives FProgressPos, in
    // order. Set while the worker is idle.
    std::function<void(std::int32_t)> FProgressProbe;
    // Called on the worker thread right after each scan set FScanDone, so that a waiter can
    // sleep until then. Set while the worker is idle.
    std::function<void()> FScanEnded;
    // Called on the worker thread right after each job (scan, removal, re-creation) set its
    // done flag, so that a waiter can sleep until then (the job may still be freeing what it
    // built). Set while the worker is idle.
    std::function<void()> FJobEnded;
    bool FSkipReadOnly = false;
    bool FSkipSystem = true;
    bool FSkipHidden = true;
    // Written by the removal job before FDeleteDone: the entries of FDeleteList whose folder
    // still exists when the job ends, and why each stayed.
    QStringList FDeleteFailed;
    QHash<QString, TRemovalMiss> FDeleteMisses;
    // Removal input, each optional and taken by the next removal job, on the worker thread, so
    // that no window waits for the file work they do. FDeleteFirst runs before anything is
    // removed: when it returns false nothing is, every entry is in FDeleteFailed and FDeleteLast
    // does not run. FDeleteLast runs once FDeleteFailed is written, before FDeleteDone, also
    // after a stop, with whether this job removed each entry of FDeleteList (parallel to it: an
    // entry that stayed, or was gone before the job began, is false). Both must own what they
    // capture: the window may stop waiting before they run.
    std::function<bool()> FDeleteFirst;
    std::function<void(const std::vector<bool>& removed)> FDeleteLast;
    // Written by the re-creation job before FRecreateDone: the entries of FRecreateList that do
    // not exist as folders when the job ends.
    QStringList FRecreateFailed;
    // Written by the re-creation job before FRecreateDone: the folders it created whose
    // recorded attributes could not all be given back, and what was not.
    struct TNotExact
    {
        QString FPath;
        std::vector<platform::TGiveBackFailure> FFailures;
    };
    QList<TNotExact> FRecreateNotExact;
    // Written by the re-creation job before FRecreateDone: the entries whose folder it created
    // (the others were there already, failed or were not reached).
    QStringList FRecreateMade;
    // Written by the re-creation job before FRecreateDone: how many pauses it took.
    int FRecreatePauses = 0;
    // How long an idle wait lasts when no request wakes it. Tests lengthen it to show that a
    // request wakes the thread; set before start().
    std::chrono::milliseconds FIdleWaitLimit{1000};
    // When set, the thread object deletes itself (on its owner's thread) once Execute returns.
    std::atomic<bool> FreeOnTerminate{false};

    void Initialize();
    void StartScan() { StartJob(FScanDone); }
    void StartDelete() { StartJob(FDeleteDone); }
    void StartRecreate() { StartJob(FRecreateDone); }
    void StopScan()
    {
        FStopRequested = true;
        WakeScanWaits();
    }
    void StopDelete() { FStopRequested = true; }
    void StopRecreate() { FStopRequested = true; }
    void ClearResults();

    // Asks the thread to end: a running job stops at its next check and the idle wait ends at
    // once. Never waits.
    void Terminate();
    // Our own flag comes first: its sequentially consistent store orders everything the GUI
    // thread did before Terminate() before the worker's last writes (Qt's own flag is relaxed).
    bool Terminated() const { return FTerminateRequested || isInterruptionRequested(); }

    // True once Execute has returned and the lists are emptied; after reading true, the caller
    // may touch the lists again.
    bool HasEnded() const { return FExecuteEnded; }

    // The folder the scan is working on, for display; safe from any thread.
    QString CurrentPath() const;

protected:
    void run() override { Execute(); }
    void Execute();

private:
    // Resets the stop flag and the counters, then clears the job's done flag and wakes the
    // thread.
    void StartJob(std::atomic<bool>& done);
    // The shape of the removal and the re-creation: runs `step` for each entry of `list` until
    // a stop, counting each in FProgressPos, then returns the entries for which `failed` holds.
    // An entry whose step throws stays as it is and the next one goes on.
    QStringList EachEntry(const QStringList& list, const std::function<void(qsizetype)>& step,
                          const std::function<bool(qsizetype)>& failed);
    void DoScan();
    void DoDelete();
    // What the removal job knows of each entry of FDeleteList so far.
    struct TRemovalTally
    {
        struct TEntry
        {
            bool FSettled = false; // removed, or known to stay
            bool FRemoved = false;
            TRemovalMiss FMiss; // why it stays, when settled and not removed
        };
        std::vector<TEntry> FEntries; // parallel to FDeleteList
        std::int32_t FSettled = 0;    // shown in FProgressPos
    };
    // Removes the tree of the top entry `top` of FDeleteList; `below` maps the paths (relative
    // to it) of the list's entries inside that tree to their indexes. Settles in `tally` the
    // entries it removed or found to stay, one by one. True when a stop cut it short.
    bool RemoveFolderTree(platform::TParentOpener& parents, qsizetype top,
                          const std::unordered_map<std::string, qsizetype>& below,
                          TRemovalTally& tally);
    void DoRecreate();
    // The removal's first step, once the point is written: moves each entry's unchanged junk
    // files to the Trash (FDeleteTrashed), and says for each entry why one of them stayed.
    std::vector<TRemovalMiss> MoveJunkToTrash();
    // After the removal: the junk of folders that stayed goes back where it was.
    void KeepJunkOfStayed(const QSet<QString>& stayed);
    // The re-creation's step once the folders are there: FRecreateJunk back from the Trash.
    void BringJunkBack();

    // Sets a removal's or re-creation's done flag and says so through FJobEnded.
    void EndJob(std::atomic<bool>& done)
    {
        done = true;
        if (FJobEnded)
            FJobEnded();
    }
    void SetCurrentPath(const QString& path);
    // The scan's: only when CurrentPath was read since, so that the walk copies a path at the
    // rate it is shown, not at every folder.
    void OfferCurrentPath(const QString& path)
    {
        if (FCurrentPathWanted.load(std::memory_order_relaxed)) {
            FCurrentPathWanted.store(false, std::memory_order_relaxed);
            SetCurrentPath(path);
        }
    }
    // What ends the scan's waits for its readers at once, so that they wait on the readers'
    // state and the stop alone, never on a clock; set by the scan while it runs.
    void SetScanWake(std::function<void()> wake);
    void WakeScanWaits();
    void SetProgress(std::int32_t position)
    {
        // Only shown: a plain store, where a sequentially consistent one would fence the walk
        // at every file.
        FProgressPos.store(position, std::memory_order_relaxed);
        if (FProgressProbe)
            FProgressProbe(position);
    }
    bool ShouldStop() const { return FStopRequested || Terminated(); }
    void Wake();
    void IdleWait();
    // Sleeps for `ms` unless Terminate comes first.
    void PauseUnlessTerminated(int ms);

    std::mutex FScanWakeLock;
    std::function<void()> FScanWake;

    mutable std::mutex FCurrentPathLock;
    QString FCurrentPath;
    mutable std::atomic<bool> FCurrentPathWanted{true};

    std::mutex FWakeLock;
    std::condition_variable FWakeSignal;
    bool FWakePending = false;
    std::atomic<bool> FExecuteEnded{false};
    std::atomic<bool> FTerminateRequested{false};
};

// The one worker of the process, created by the main window.
extern TQuilletThread* WorkerThread;
