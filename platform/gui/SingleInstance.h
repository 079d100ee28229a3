// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

// One running copy per user: a lock file in the user's runtime folder stands for the named
// mutex, and a local socket named after the main window's class carries the show-instance
// message (0x049F) from a second start to the running copy. The socket accepts only the same
// user (its mode, and the peer's credentials on every connection), and a message can do
// nothing but ask the window to show itself and, in its folder form, hand over one folder path
// as data. GUI thread.
//
// The plain message is the number as 4 bytes, most significant first. The folder message is
// the number 0x0001049F (version 1 of the show-instance message) as 4 bytes, the length of the
// path in bytes as 4 more (1 to KMaxFolderBytes), then the path itself: absolute, in the file
// system's encoding, no NUL byte. The answer to either is one byte. Any other content, or more
// bytes than the message holds, closes the connection unanswered, and so does a client that
// stays silent for 2 s. At most 32 connections are open at once: a new one closes the oldest,
// so idle connections cannot hold up a second start.
class TSingleInstance : public QObject
{
    Q_OBJECT

public:
    static constexpr quint32 KShowInstanceMessage = 0x049F;
    static constexpr quint32 KShowFolderMessage = 0x0001049F;
    static constexpr quint32 KMaxFolderBytes = 4095; // PATH_MAX without its NUL

    // A folder path from the command line or the socket, as a text, and whether that text
    // names exactly these bytes (an invalid encoding does not survive the decoding).
    static QString DecodeFolder(const QByteArray& bytes, bool* heldExactly);

    TSingleInstance(const QString& mutexName, const QString& windowClass,
                    QObject* parent = nullptr);
    // Stops listening, then lets go of the lock, so a copy started meanwhile never loses its
    // own socket to this one's clean-up.
    ~TSingleInstance() override;

    // Takes the lock; false when another copy holds it. A lock that holds no live copy (left
    // by a copy that died, empty, unreadable, a link, a FIFO or another non-file, one naming a
    // copy on another machine) is taken over; a link goes, never its target. True also when
    // no runtime folder can be found, and when the lock cannot be used at all (a folder in its
    // place, no permission): the start then goes on as the only copy and says why on
    // standard error.
    bool TryBecomeTheOnlyCopy();

    // For the running copy: listens for second starts, after removing a stale socket. Each
    // show-instance message emits ShowInstanceRequested and is answered once handled. False
    // when this object does not hold the lock (it must never take over a live copy's socket)
    // or the socket cannot be made.
    bool Listen();

    // For a second start: sends the show-instance message to the running copy, retrying for
    // about `timeoutMs` (the running copy may hold the lock before it listens), and waits for
    // its answer. False when no window answered.
    bool SendShowInstance(int timeoutMs = 1000);
    // The same with a folder, `folder` being an absolute path in the file system's encoding.
    // A running copy that does not take the folder message (an older one) is sent the plain
    // message instead, so its window still comes to the front. False when no window answered.
    bool SendShowFolder(const QByteArray& folder, int timeoutMs = 1000);

    // The lock file's path; empty when there is no runtime folder.
    const QString& LockPath() const { return FLockPath; }

signals:
    void ShowInstanceRequested();
    // After ShowInstanceRequested, for a folder message; the answer goes back right after it.
    void FolderHandedOver(const QString& folder, bool heldExactly);

private:
    bool TryTheLockFile();

    void AcceptConnections();
    void ReadMessage(QLocalSocket* client);
    bool Send(const QByteArray& message, int timeoutMs);

    QString FMutexName;
    QString FLockPath;   // empty: no runtime folder
    QString FSocketName; // absolute path; empty: no runtime folder
    std::unique_ptr<QLockFile> FLock;
    QLocalServer* FServer = nullptr;
    QList<QPointer<QLocalSocket>> FClients; // open connections, oldest first
};
