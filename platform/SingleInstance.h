// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

#include <memory>

class QLocalServer;
class QLockFile;

// One running copy per user: a lock file in the user's runtime folder stands for the named
// mutex, and a local socket named after the main window's class carries the show-instance
// message (0x049F) from a second start to the running copy. The socket accepts only the same
// user, and a message can do nothing but ask the window to show itself. GUI thread.
class TSingleInstance : public QObject
{
    Q_OBJECT

public:
    static constexpr quint32 KShowInstanceMessage = 0x049F;

    TSingleInstance(const QString& mutexName, const QString& windowClass,
                    QObject* parent = nullptr);
    ~TSingleInstance() override;

    // Takes the lock; false when another copy holds it. A lock left by a copy that died is
    // taken over. True also when no runtime folder can be found (the start goes on as the
    // only copy).
    bool TryBecomeTheOnlyCopy();

    // For the running copy: listens for second starts, after removing a stale socket. Each
    // show-instance message emits ShowInstanceRequested and is answered once handled.
    bool Listen();

    // For a second start: sends the show-instance message to the running copy, retrying for
    // about `timeoutMs` (the running copy may hold the lock before it listens), and waits for
    // its answer. False when no window answered.
    bool SendShowInstance(int timeoutMs = 1000);

signals:
    void ShowInstanceRequested();

private:
    QString FSocketName;
    std::unique_ptr<QLockFile> FLock;
    QLocalServer* FServer = nullptr;
};
