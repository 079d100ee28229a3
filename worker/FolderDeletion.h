// SPDX-License-Identifier: MIT
#pragma once

#include "common/ScanResultRows.h"
#include "platform/fs/FolderInfo.h"
#include "worker/RemovalMiss.h"

#include <QHash>

#include <QDateTime>
#include <QStringList>

#include <functional>
#include <vector>

class TAppFrame;
class TQuilletThread;

// What one deletion did.
struct TDeletionOutcome
{
    // False when the restore point could not be written: then nothing was removed. When the
    // wait gave up, whether it was written by then.
    bool FPointWritten = false;
    // True when the point was not written because the caller's waiter gave up the wait for
    // another process's hold on the store.
    bool FPointGaveUp = false;
    // False when the caller's wait gave up (the worker went away): the lists below are empty.
    bool FFinished = false;
    // False when the point could not be rewritten to the folders that are gone; it then still
    // lists some that stayed, which a restore simply finds in place.
    bool FPointTrimmed = false;
    // Why the point could not be written, or trimmed after the removal; empty when it was.
    QString FPointError;
    // The restore point's section: named by the deletion's time, with " (2)" and so on when
    // another deletion has that name already.
    QString FPointName;
    QStringList FRemoved;              // the ticked rows' paths whose folders are gone
    QStringList FFailed;               // the ticked rows' paths whose folders are still there
    QStringList FStayed;               // every folder handed to the removal that is still there
    QHash<QString, TRemovalMiss> FWhy; // why each folder of FStayed stayed
    bool FStopped = false;             // a stop came before the removal reached every folder
    qsizetype FJunkTrashed = 0;        // junk files now in the Trash, named by the point
};

// One deletion of the ticked rows among `rows` (a list's rows as they stand, whose positions are
// the restore point's keys), each with the empty folders the scan found inside it, as the delete
// command runs it, all in the worker's removal job: the restore point of every folder first
// (nothing is removed unless it is on disk), then the removal, which checks each folder against
// its recorded identity, then the point rewritten to the folders that are really gone.
// `waitTurn` is called while the job runs; it lets events run or sleeps, may call the worker's
// StopDelete (the point then holds what went before the stop), and returns false when the worker
// has gone and must not be touched again. When the calling thread has a store lock waiter, a
// wait of the worker's point steps for another process's hold on the store goes through it (its
// note, its Give Up). The worker's delete job must be idle. Runs on the thread that owns the
// worker's job interface.
TDeletionOutcome RunFolderDeletion(TQuilletThread& worker, const TAppFrame& frame,
                                   const std::vector<TScanResultRow>& rows,
                                   const std::function<bool()>& waitTurn,
                                   const QDateTime& localTime = QDateTime::currentDateTime());
