// SPDX-License-Identifier: MIT
#include "common/StoreLock.h"

#include <QDeadlineTimer>
#include <QLockFile>

#include <chrono>
#include <thread>

namespace {

// Longer than any one read-modify-write of a store takes, so a live holder is never robbed.
constexpr int KStaleLockMs = 60000;

QString Describe(QLockFile::LockError error)
{
    switch (error) {
    case QLockFile::NoError:
        return {};
    case QLockFile::LockFailedError:
        return QStringLiteral("the file is locked by another process");
    case QLockFile::PermissionError:
        return QStringLiteral("its lock file cannot be created (no permission or a read-only "
                              "folder)");
    case QLockFile::UnknownError:
        break;
    }
    return QStringLiteral("its lock file cannot be created");
}

} // namespace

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
    FLock = std::make_unique<QLockFile>(StoreLockPath(storePath));
    FLock->setStaleLockTime(KStaleLockMs);
    // QLockFile's own wait backs off to seconds between tries; holds here last milliseconds.
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        if (FLock->tryLock(0)) {
            FLocked = true;
            return;
        }
        if (FLock->error() != QLockFile::LockFailedError || deadline.hasExpired())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    FError = Describe(FLock->error());
}

TStoreLock::~TStoreLock() = default; // QLockFile unlocks when it goes
