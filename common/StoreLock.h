// SPDX-License-Identifier: MIT
#pragma once

#include "platform/FileLock.h"

#include <QString>

#include <functional>
#include <memory>

// How one thread waits while another process holds a store's lock. Without a waiter the thread
// sleeps between tries for up to TStoreLock::KStoreLockWaitMs; a window's thread sets one that
// keeps its events running, says that it waits and lets the user give up. Owned by whoever set
// it; used on the thread that set it only.
class TStoreLockWaiter
{
public:
    // One wait for one lock; it ends when the object goes.
    class TWait
    {
    public:
        virtual ~TWait() = default;
        // Called between two tries, `waitedMs` into the wait. False gives up.
        virtual bool Turn(qint64 waitedMs) = 0;
        // How long one try may wait in the kernel for the holder to let go: 0 for a thread that
        // must keep running events (its turns then pace the tries).
        virtual int TryMs() const { return 0; }
    };

    virtual ~TStoreLockWaiter() = default;
    // Called when the lock at `lockPath` is found held elsewhere. A turn may run events, and
    // with them another wait: each has its own object.
    virtual std::unique_ptr<TWait> BeginWait(const QString& lockPath) = 0;
};

// Sets the calling thread's waiter (null: sleep between tries); returns the one it replaces.
TStoreLockWaiter* SetStoreLockWaiter(TStoreLockWaiter* waiter);
// Sets the waiter of every thread that has none of its own (null: none), for a process that
// says on any thread that it waits, as quillet-cli does. Its waits must work on any thread.
void SetDefaultStoreLockWaiter(TStoreLockWaiter* waiter);

// Holds the lock on one store file for one read-modify-write, so that the program and
// quillet-cli, running at the same time, never write over each other's changes. The lock is
// taken on a file beside the store ("Restore.ini.lock"), which stays in the data folder; the
// kernel lets go of it when its holder ends, so a crash leaves no stale lock. Waits up to
// KStoreLockWaitMs for another holder, through the thread's waiter when it has one. Any
// thread; one object per operation, released when it goes.
class TStoreLock
{
public:
    static constexpr int KStoreLockWaitMs = 20000;

    explicit TStoreLock(const QString& storePath, int waitMs = KStoreLockWaitMs);

    bool Locked() const { return FLock.Locked(); }
    // True when the wait ended without the lock because another process still held it (the
    // time ran out, or the user gave up).
    bool Busy() const { return FBusy; }
    // True when the thread's waiter gave up before the time ran out.
    bool GaveUp() const { return FGaveUp; }
    // Why the lock could not be taken, for a message; empty while it is held.
    const QString& Error() const { return FError; }

private:
    platform::TFileLock FLock;
    QString FError;
    bool FBusy = false;
    bool FGaveUp = false;
};

// The lock file's path for a store file.
QString StoreLockPath(const QString& storePath);

// Runs `work` while holding the store's lock. Throws TStoreWaitGivenUp when the user gave up
// waiting for another holder and TStoreError when the lock cannot be taken; `work` then does
// not run.
void RunUnderStoreLock(const QString& storePath, const std::function<void()>& work);
