// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <memory>

class QLockFile;

// Holds the lock on one store file for one read-modify-write, so that the program and
// quillet-cli, running at the same time, never write over each other's changes. The lock is a
// file beside the store ("Restore.ini.lock"); one left behind by a process that crashed (its
// id no longer names a live process of the same program) is taken over at once, and one older
// than a minute in any case. Waits up to KStoreLockWaitMs for a live holder. Any thread; one
// object per operation, released when it goes.
class TStoreLock
{
public:
    static constexpr int KStoreLockWaitMs = 20000;

    explicit TStoreLock(const QString& storePath, int waitMs = KStoreLockWaitMs);
    ~TStoreLock();
    TStoreLock(const TStoreLock&) = delete;
    TStoreLock& operator=(const TStoreLock&) = delete;

    bool Locked() const { return FLocked; }
    // Why the lock could not be taken, for a message; empty while it is held.
    const QString& Error() const { return FError; }

private:
    std::unique_ptr<QLockFile> FLock;
    bool FLocked = false;
    QString FError;
};

// The lock file's path for a store file.
QString StoreLockPath(const QString& storePath);
