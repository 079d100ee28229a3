// SPDX-License-Identifier: MIT
#pragma once

#include "common/RestoreStore.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

#include <functional>

class TAppFrame;
class TQuilletThread;

// What one deletion did.
struct TDeletionOutcome
{
    // False when the restore point could not be written: then nothing was removed.
    bool FPointWritten = false;
    // False when the caller's wait gave up (the worker went away): the lists below are empty.
    bool FFinished = false;
    QString FPointName;   // the restore point's section
    QStringList FRemoved; // the rows' paths whose folders are gone
    QStringList FFailed;  // the rows' paths whose folders are still there
};

// One deletion of `rows`, as the delete command runs it: the restore point first (nothing is
// removed unless it is on disk), then the worker's removal job. `waitTurn` is called while the
// job runs; it lets events run or sleeps, may call the worker's StopDelete, and returns false
// when the worker has gone and must not be touched again. The worker's delete job must be idle.
// Runs on the thread that owns the worker's job interface.
TDeletionOutcome RunFolderDeletion(TQuilletThread& worker, const TAppFrame& frame,
                                   const QList<TRestoreRow>& rows,
                                   const std::function<bool()>& waitTurn,
                                   const QDateTime& localTime = QDateTime::currentDateTime());
