// SPDX-License-Identifier: MIT
#include "platform/gui/SingleInstance.h"

#include "platform/gui/HandOverMessage.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include "platform/gui/win/NamedMutex_win.h"
#include "platform/gui/win/ShowInstanceWindow_win.h"

#include <QDir>

#include <io.h>
#endif

using namespace handover;

namespace {

constexpr char KAnswer = '\x01';
constexpr int KAnswerWaitMs = 2000;
constexpr int KRetryPauseMs = 50;
constexpr int KSilentClientMs = 2000;
// More connections than a second start ever needs at once; beyond it the oldest goes, so that
// idle connections can neither use up the process's file descriptors nor crowd out a start.
constexpr qsizetype KMaxClients = 32;
// How long a lock that names no copy may be in the making by another start before it counts
// as stale: that start writes its id right after creating the file.
constexpr unsigned long KLockSettleMs = 100;

int Remaining(const QDeadlineTimer& deadline)
{
    return static_cast<int>(std::max<qint64>(0, deadline.remainingTime()));
}

// Whether the peer of a connected local socket runs as this process's user. The socket file's
// mode already says so; this holds even when that mode or its folder's was widened.
bool IsSameUser(qintptr socket)
{
#ifdef _WIN32
    // The pipe's UserAccessOption already admits this user alone.
    (void)socket;
    return true;
#else
    struct ucred credentials
    {
    };
    socklen_t length = sizeof credentials;
    const int fd = static_cast<int>(socket);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return length == sizeof credentials && credentials.uid == ::geteuid();
#endif
}

bool HoldsCopyId(const QLockFile& lock)
{
    qint64 pid = 0;
    QString host;
    QString application;
    return lock.getLockInfo(&pid, &host, &application);
}

// Whether the lock names a copy on this machine; the runtime folder is this machine's own, so
// a copy elsewhere cannot be holding it.
bool NamesThisHost(const QLockFile& lock)
{
    qint64 pid = 0;
    QString host;
    QString application;
    return !lock.getLockInfo(&pid, &host, &application) || host.isEmpty() ||
           host == QSysInfo::machineHostName();
}

// Whether something other than a file or a folder stands at `path`, looked at without
// following a link: a FIFO would hold up the lock's reader for ever and a link to a device
// feed it without end, and no copy ever makes either.
bool IsNoLockFile(const QString& path)
{
#ifdef _WIN32
    const QFileInfo info(path);
    return (info.exists() || info.isSymLink()) &&
           (info.isSymLink() || info.isJunction() || (!info.isFile() && !info.isDir()));
#else
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
#endif
}

} // namespace

TSingleInstance::TSingleInstance(const QString& mutexName, const QString& windowClass,
                                 QObject* parent)
    : QObject(parent), FMutexName(mutexName), FWindowClass(windowClass)
{
    // Qt checks that the runtime folder belongs to this user and is mode 0700 (or makes a
    // private one under the temp folder); empty when there is none to be had.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return;
    FLockPath = folder + QLatin1Char('/') + mutexName + QStringLiteral(".lock");
    FSocketName = folder + QLatin1Char('/') + windowClass;
}

TSingleInstance::~TSingleInstance()
{
    // Closing the server removes the socket file by name: that must happen while the lock
    // still keeps any new copy from listening on the same name.
    delete FServer;
    FServer = nullptr;
#ifdef _WIN32
    FWindow.reset();
#endif
    FLock.reset();
}

bool TSingleInstance::TryBecomeTheOnlyCopy()
{
#ifdef _WIN32
    // Windows keeps the named mutex itself.
    return HoldNamedMutex(FMutexName);
#else
    return TryTheLockFile();
#endif
}

bool TSingleInstance::TryTheLockFile()
{
    if (FLockPath.isEmpty())
        return true;
    // Removed before the lock object reads it: the link itself, never its target.
    if (IsNoLockFile(FLockPath) && ::unlink(QFile::encodeName(FLockPath).constData()) != 0 &&
        errno != ENOENT) {
        const int error = errno;
        if (!StartWithoutLock())
            return false;
        std::fprintf(stderr,
                     "Quillet: the lock %s is not a lock file and cannot be removed (%s); "
                     "starting without it\n",
                     QFile::encodeName(FLockPath).constData(), std::strerror(error));
        return true;
    }
    if (!FLock) {
        FLock = std::make_unique<QLockFile>(FLockPath);
        // No age limit: a running copy's lock never goes stale; a dead copy's lock is known by
        // its process id.
        FLock->setStaleLockTime(0);
    }
    if (FLock->isLocked() || FLock->tryLock(0))
        return true;
    if (FLock->error() == QLockFile::LockFailedError) {
        // QLockFile has already taken over a lock naming a dead process: one naming a copy
        // means that copy runs. One naming none (empty, unreadable, a dangling link) is in the
        // making by another start for a moment at most; after that it holds no live copy.
        if (HoldsCopyId(*FLock) && NamesThisHost(*FLock))
            return false;
        // A copy elsewhere: taken over unless a process here holds the file's lock after all.
        if (HoldsCopyId(*FLock)) {
            if (FLock->removeStaleLockFile() && FLock->tryLock(0))
                return true;
            if (FLock->error() == QLockFile::LockFailedError && HoldsCopyId(*FLock) &&
                NamesThisHost(*FLock))
                return false; // another start took it meanwhile
            if (!StartWithoutLock())
                return false;
            std::fprintf(stderr,
                         "Quillet: the lock %s names a copy on another machine and is held "
                         "here; starting without it\n",
                         QFile::encodeName(FLockPath).constData());
            return true;
        }
        QThread::msleep(KLockSettleMs);
        if (FLock->tryLock(0))
            return true;
        if (HoldsCopyId(*FLock))
            return false;
        const QFileInfo info(FLockPath);
        // A link is removed itself, never its target; a file only when no process holds its
        // lock, which a live copy always does.
        if (info.isSymLink() ? QFile::remove(FLockPath) : FLock->removeStaleLockFile()) {
            if (FLock->tryLock(0))
                return true;
            if (FLock->error() == QLockFile::LockFailedError && HoldsCopyId(*FLock))
                return false; // another start took it meanwhile
        }
    }
    // A lock that cannot be used is no reason to leave the user without the program.
    if (!StartWithoutLock())
        return false;
    const QFileInfo info(FLockPath);
    const QString why = info.isDir() ? QStringLiteral("a folder stands in its place")
                        : FLock->error() == QLockFile::PermissionError
                            ? QStringLiteral("no permission")
                            : QStringLiteral("it names no running copy and cannot be removed");
    std::fprintf(stderr, "Quillet: the lock %s cannot be used (%s); starting without it\n",
                 QFile::encodeName(FLockPath).constData(), why.toLocal8Bit().constData());
    return true;
}

bool TSingleInstance::StartWithoutLock()
{
    if (CopyListens())
        return false;
    FWithoutLock = true;
    return true;
}

bool TSingleInstance::CopyListens() const
{
    if (FSocketName.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(FSocketName);
    const bool listens = socket.waitForConnected(KAnswerWaitMs);
    socket.abort();
    return listens;
}

bool TSingleInstance::Listen()
{
#ifdef _WIN32
    if (!HoldNamedMutex(FMutexName))
        return false;
    if (!FWindow)
        FWindow = std::make_unique<TShowInstanceWindow>(
            FWindowClass, QStringLiteral("Quillet"),
            [this](const QByteArray& message) { return TakeMessage(message); });
    return FWindow->Created();
#else
    const bool held = FWithoutLock || (FLock && FLock->isLocked());
    if (FSocketName.isEmpty() || !held)
        return false;
    if (FServer == nullptr) {
        FServer = new QLocalServer(this);
        FServer->setSocketOptions(QLocalServer::UserAccessOption);
        connect(FServer, &QLocalServer::newConnection, this, &TSingleInstance::AcceptConnections);
    }
    if (FServer->isListening())
        return true;
    // A socket left by a copy that died; holding the lock, nobody else can be listening on it.
    // Without the lock, the socket itself must say that nobody does.
    if (FWithoutLock && CopyListens())
        return false;
    QLocalServer::removeServer(FSocketName);
    return FServer->listen(FSocketName);
#endif
}

void TSingleInstance::AcceptConnections()
{
    while (QLocalSocket* client = FServer->nextPendingConnection()) {
        if (!IsSameUser(client->socketDescriptor())) {
            client->abort();
            client->deleteLater();
            continue;
        }
        FClients.removeAll(nullptr);
        while (FClients.size() >= KMaxClients) {
            QLocalSocket* oldest = FClients.takeFirst();
            oldest->abort();
            oldest->deleteLater();
        }
        FClients.append(client);
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QLocalSocket::readyRead, this, [this, client] { ReadMessage(client); });
        // A client that never sends its message must not hold a connection for ever.
        QTimer::singleShot(KSilentClientMs, client, [client] {
            client->abort();
            client->deleteLater();
        });
        if (client->bytesAvailable() > 0)
            ReadMessage(client);
    }
}

void TSingleInstance::ReadMessage(QLocalSocket* client)
{
    const auto drop = [client] {
        client->abort();
        client->deleteLater();
    };
    const qint64 available = client->bytesAvailable();
    const qint64 length = MessageLength(client->peek(KFolderHeaderSize));
    const bool connected = client->state() == QLocalSocket::ConnectedState;
    if (length < 0 || (length > 0 && available > length)) {
        drop();
        return;
    }
    if (length == 0 || available < length) {
        if (!connected)
            drop();
        return; // the rest is on its way
    }
    const QByteArray bytes = client->read(length);
    QList<QByteArray> paths;
    if (!MessagePaths(bytes, paths)) {
        drop();
        return;
    }
    // One message per connection: nothing the client sends from now on is read.
    disconnect(client, &QLocalSocket::readyRead, this, nullptr);
    const QPointer<QLocalSocket> alive(client);
    Deliver(bytes, paths);
    if (!alive)
        return;
    client->write(&KAnswer, 1);
    client->flush();
    client->disconnectFromServer();
}

bool TSingleInstance::TakeMessage(const QByteArray& bytes)
{
    QList<QByteArray> paths;
    if (MessageLength(bytes.left(KFolderHeaderSize)) != bytes.size() || !MessagePaths(bytes, paths))
        return false;
    Deliver(bytes, paths);
    return true;
}

void TSingleInstance::Deliver(const QByteArray& bytes, const QList<QByteArray>& paths)
{
    emit ShowInstanceRequested();
    if (qFromBigEndian<quint32>(bytes.constData()) == KFolderTooLongMessage)
        emit FolderTooLongHandedOver();
    if (paths.isEmpty())
        return;
    QList<THandedFolder> folders;
    for (const QByteArray& path : paths) {
        THandedFolder folder;
        folder.FPath = DecodeFolder(path, &folder.FHeldExactly);
        folders.append(folder);
    }
    emit FoldersHandedOver(folders);
}

QString TSingleInstance::DecodeFolder(const QByteArray& bytes, bool* heldExactly)
{
    const QString path = QFile::decodeName(bytes);
    if (heldExactly != nullptr)
        *heldExactly = QFile::encodeName(path) == bytes;
    return path;
}

bool TSingleInstance::SendShowInstance(int timeoutMs)
{
    return Send(EncodedMessage(), timeoutMs);
}

bool TSingleInstance::SendShowFolder(const QByteArray& folder, int timeoutMs)
{
    if (folder.size() > static_cast<qsizetype>(KMaxFolderBytes))
        return Send(EncodedMessage(KFolderTooLongMessage), timeoutMs) ||
               SendShowInstance(timeoutMs);
    if (!IsFolderPath(folder))
        return SendShowInstance(timeoutMs);
    // An older copy closes the connection on the longer message unanswered; it still knows the
    // plain one.
    return Send(EncodedFolderMessage(folder), timeoutMs) || SendShowInstance(timeoutMs);
}

bool TSingleInstance::SendShowFolders(const QList<QByteArray>& folders, int timeoutMs)
{
    if (folders.size() <= 1)
        return folders.isEmpty() ? SendShowInstance(timeoutMs)
                                 : SendShowFolder(folders[0], timeoutMs);
    QList<QByteArray> carried;
    qint64 bytes = 0;
    qsizetype left = 0;
    bool tooLong = false;
    for (const QByteArray& folder : folders) {
        if (!IsFolderPath(folder) || folder.size() > static_cast<qsizetype>(KMaxFolderBytes)) {
            std::fprintf(stderr, "Quillet: this folder's path is too long to hand over: %s\n",
                         folder.constData());
            tooLong = true;
            continue;
        }
        if (bytes + KMessageSize + folder.size() > static_cast<qint64>(KMaxFoldersBytes)) {
            ++left;
            continue;
        }
        bytes += KMessageSize + folder.size();
        carried.append(folder);
    }
    if (left > 0)
        std::fprintf(stderr,
                     "Quillet: %lld folders are more than one start can hand over; "
                     "they were left out\n",
                     static_cast<long long>(left));
    // The running copy hears of a path too long to hand over where it would have shown it.
    if (tooLong && !Send(EncodedMessage(KFolderTooLongMessage), timeoutMs))
        return SendShowInstance(timeoutMs);
    if (carried.size() <= 1)
        return carried.isEmpty() ? SendShowInstance(timeoutMs)
                                 : SendShowFolder(carried[0], timeoutMs);
    // An older copy closes the connection on this message unanswered; it still takes the first.
    return Send(EncodedFoldersMessage(carried), timeoutMs) || SendShowFolder(carried[0], timeoutMs);
}

bool TSingleInstance::Send(const QByteArray& message, int timeoutMs)
{
#ifdef _WIN32
    return SendToShowInstanceWindow(FWindowClass, message, timeoutMs, KAnswerWaitMs);
#endif
    if (FSocketName.isEmpty())
        return false;
    const QDeadlineTimer deadline(std::max(timeoutMs, 0));
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(FSocketName);
        if (socket.waitForConnected(Remaining(deadline)))
            break;
        socket.abort();
        if (deadline.hasExpired())
            return false;
        QThread::msleep(static_cast<unsigned long>(std::min(KRetryPauseMs, Remaining(deadline))));
    }
    if (socket.write(message) != message.size())
        return false;
    const QDeadlineTimer answerDeadline(KAnswerWaitMs);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(Remaining(answerDeadline)))
            return false;
    }
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(Remaining(answerDeadline)))
            break;
    }
    char answer = 0;
    return socket.read(&answer, 1) == 1 && answer == KAnswer;
}
