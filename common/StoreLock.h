// SPDX-License-Identifier: MIT
#pragma once

#include "platform/FileLock.h"

#include <QString>

// Holds the lock on one store file for one read-modify-write, so that the program and
// quillet-cli, running at the same time, never write over each other's changes. The lock is
// taken on a file beside the store ("Restore.ini.lock"), which stays in the data folder; the
// kernel lets go of it when its holder ends, so a crash leaves no stale lock. Waits up to
// KStoreLockWaitMs for another holder. Any thread; one object per operation, released when it
// goes.
class TStoreLock
{
public:
    static constexpr int KStoreLockWaitMs = 20000;

    explicit TStoreLock(const QString& storePath, int waitMs = KStoreLockWaitMs);

    bool Locked() const { return FLock.Locked(); }
    // Why the lock could not be taken, for a message; empty while it is held.
    const QString& Error() const { return FError; }

private:
    platform::TFileLock FLock;
    QString FError;
};

// The lock file's path for a store file.
QString StoreLockPath(const QString& storePath);
