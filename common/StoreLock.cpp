// SPDX-License-Identifier: MIT
#include "common/StoreLock.h"

#include "common/StoreError.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

// Takes a store's lock file, waiting for another holder either inside the lock call or through a
// waiter that is given a turn between tries. A thread's own waiter goes before the process-wide
// default, which is atomic because any thread may read it.
thread_local TStoreLockWaiter* GWaiter = nullptr;
std::atomic<TStoreLockWaiter*> GDefaultWaiter{nullptr};

} // namespace

TStoreLockWaiter* SetStoreLockWaiter(TStoreLockWaiter* waiter)
{
    TStoreLockWaiter* const before = GWaiter;
    GWaiter = waiter;
    return before;
}

void SetDefaultStoreLockWaiter(TStoreLockWaiter* waiter)
{
    GDefaultWaiter = waiter;
}

QString StoreLockPath(const QString& storePath)
{
    return storePath + QStringLiteral(".lock");
}

TStoreLock::TStoreLock(const QString& storePath, int waitMs)
{
    if (storePath.isEmpty()) {
        FError = QStringLiteral("no file name");
        return;
    }
    const QString lockPath = StoreLockPath(storePath);
    const std::string nativePath = QFile::encodeName(lockPath).toStdString();
    TStoreLockWaiter* const waiter = GWaiter != nullptr ? GWaiter : GDefaultWaiter.load();
    // With a waiter the first try does not block, so the waiter hears of a held lock at once;
    // without one this call does all the waiting.
    int error = FLock.Lock(nativePath, waiter != nullptr ? 0 : waitMs);
    // Only a lock held elsewhere is worth retrying; other errors go straight to the message.
    if (waiter != nullptr && error == EWOULDBLOCK && waitMs > 0) {
        const std::unique_ptr<TStoreLockWaiter::TWait> wait = waiter->BeginWait(lockPath);
        QElapsedTimer waited;
        waited.start();
        while (error == EWOULDBLOCK && waited.elapsed() < waitMs) {
            if (!wait->Turn(waited.elapsed())) {
                FGaveUp = true;
                break;
            }
            const qint64 left = std::max<qint64>(waitMs - waited.elapsed(), 0);
            // The time is read again because Turn may have used some: with 50 ms left, a TryMs of
            // 100 is cut to 50.
            error = FLock.Lock(nativePath, static_cast<int>(std::min<qint64>(wait->TryMs(), left)));
        }
    }
    if (error == 0)
        return;
    FBusy = error == EWOULDBLOCK;
    // Asked first, because after giving up the error is still EWOULDBLOCK.
    if (FGaveUp)
        FError = QStringLiteral("the wait for another process holding its lock (%1) was given up")
                     .arg(lockPath);
    else if (error == EWOULDBLOCK)
        FError = QStringLiteral("another process holds the file's lock (%1)").arg(lockPath);
    else if (error == EINVAL)
        FError = QStringLiteral("its lock file %1 is not a regular file").arg(lockPath);
    else
        FError = QStringLiteral("its lock file %1 cannot be opened: %2")
                     .arg(lockPath, QString::fromLocal8Bit(std::strerror(error)));
}

void RunUnderStoreLock(const QString& storePath, const std::function<void()>& work)
{
    const TStoreLock lock(storePath);
    // Asked before Locked, which is false here too and would lead to the more general exception.
    // The lock lasts until the function ends, also when work throws.
    if (lock.GaveUp())
        throw TStoreWaitGivenUp(storePath, lock.Error());
    if (!lock.Locked())
        throw TStoreError(storePath, lock.Error());
    work();
}
