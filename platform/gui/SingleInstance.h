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
class TShowInstanceWindow;

// One running copy per user: a lock file in the user's runtime folder stands for the named
// mutex, and a local socket named after the main window's class carries the show-instance
// message (0x049F) from a second start to the running copy. The socket accepts only the same
// user (its mode, and the peer's credentials on every connection), and a message can do
// nothing but ask the window to show itself and, in its folder forms, hand over folder paths
// as data. GUI thread.
//
// The plain message is the number as 4 bytes, most significant first. The folder message is
// the number 0x0001049F (version 1 of the show-instance message) as 4 bytes, the length of the
// path in bytes as 4 more (1 to KMaxFolderBytes), then the path itself: absolute, in the file
// system's encoding, no NUL byte. The folders message, for several folders (a file manager's
// selection), is the number 0x0002049F, the length in bytes of what follows as 4 bytes (at most
// KMaxFoldersBytes), then each path as its length in 4 bytes and the path, as above. A copy that
// does not know it (an older one) closes the connection unanswered, and is then sent the first
// folder alone. The number 0x0003049F alone, as a plain message, says that a folder was given
// whose path is longer than KMaxFolderBytes. The answer to each is one byte. Any other content, or
// more bytes than the message holds, closes the connection unanswered, and so does a client that
// stays silent for 2 s. At most 32 connections are open at once: a new one closes the oldest,
// so idle connections cannot hold up a second start.
// On Windows the named mutex itself marks the running copy, and the same messages go to a
// hidden top-level window of the main window's class instead of the socket: the plain one as
// WM_SHOWINSTANCE (WM_USER + 159), the others as WM_COPYDATA with the same bytes; the window's
// answer to the message stands for the byte.
// A folder path handed over, as a text, and whether that text names exactly the bytes given.
struct THandedFolder
{
    QString FPath;
    bool FHeldExactly = true;
};

class TSingleInstance : public QObject
{
    Q_OBJECT

public:
    static constexpr quint32 KShowInstanceMessage = 0x049F;
    static constexpr quint32 KShowFolderMessage = 0x0001049F;
    static constexpr quint32 KShowFoldersMessage = 0x0002049F;
    static constexpr quint32 KMaxFolderBytes = 4095;      // PATH_MAX without its NUL
    static constexpr quint32 KMaxFoldersBytes = 4u << 20; // thousands of folders, bounded
    // A plain message too: a folder was given whose path is longer than KMaxFolderBytes.
    static constexpr quint32 KFolderTooLongMessage = 0x0003049F;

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
    // place, no permission): unless a copy listens on the socket (then false, as for a held
    // lock), the start then goes on as the only copy, listens all the same and says why on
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
    // A path too long to hand over is told as such, so that the running copy can say so.
    // A running copy that does not take the folder message (an older one) is sent the plain
    // message instead, so its window still comes to the front. False when no window answered.
    bool SendShowFolder(const QByteArray& folder, int timeoutMs = 1000);
    // The same with several folders, in one message, so that the running copy scans them in one
    // job; a copy that does not take it gets the first folder alone. A path that no message can
    // carry (too long) is named on standard error and left out; so are the folders beyond what
    // one message holds.
    bool SendShowFolders(const QList<QByteArray>& folders, int timeoutMs = 1000);

    // The lock file's path; empty when there is no runtime folder.
    const QString& LockPath() const { return FLockPath; }

signals:
    void ShowInstanceRequested();
    // After ShowInstanceRequested, for a folder or folders message, the folders in the order
    // given; the answer goes back right after it.
    void FoldersHandedOver(const QList<THandedFolder>& folders);
    // After ShowInstanceRequested: a folder was given whose path was too long to hand over.
    void FolderTooLongHandedOver();

private:
    bool TryTheLockFile();

    void AcceptConnections();
    void ReadMessage(QLocalSocket* client);
    // A whole message, however it came: false, with nothing emitted, when it is none.
    bool TakeMessage(const QByteArray& bytes);
    void Deliver(const QByteArray& bytes, const QList<QByteArray>& paths);
    bool Send(const QByteArray& message, int timeoutMs);
    // For a lock that cannot be used: false when a running copy listens on the socket.
    bool StartWithoutLock();
    bool CopyListens() const;

    QString FMutexName;
    QString FWindowClass;
#ifdef _WIN32
    std::unique_ptr<TShowInstanceWindow> FWindow; // where second starts send to
#endif
    QString FLockPath;                            // empty: no runtime folder
    QString FSocketName;                          // absolute path; empty: no runtime folder
    std::unique_ptr<QLockFile> FLock;
    QLocalServer* FServer = nullptr;
    QList<QPointer<QLocalSocket>> FClients; // open connections, oldest first
    bool FWithoutLock = false; // the lock cannot be used: the socket alone marks this copy
};
