// SPDX-License-Identifier: MIT
#include "common/StoreLock.h"

#include <QFile>

#include <cerrno>
#include <cstring>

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
    const int error = FLock.Lock(QFile::encodeName(lockPath).toStdString(), waitMs);
    if (error == 0)
        return;
    if (error == EWOULDBLOCK)
        FError = QStringLiteral("another process holds the file's lock (%1)").arg(lockPath);
    else if (error == EINVAL)
        FError = QStringLiteral("its lock file %1 is not a regular file").arg(lockPath);
    else
        FError = QStringLiteral("its lock file %1 cannot be opened: %2")
                     .arg(lockPath, QString::fromLocal8Bit(std::strerror(error)));
}
