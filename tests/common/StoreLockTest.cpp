// SPDX-License-Identifier: MIT
// The store lock against a real second process holding it (flock(1)): a wait in the kernel
// that ends when the holder lets go or when the time is up, whatever the thread's signal mask.
#include "common/StoreLock.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// flock(1) holding `lockPath` until `release` exists; started once it holds the lock.
class THolder
{
public:
    THolder(const QString& lockPath, const QString& release)
    {
        FProcess.start(
            u"flock"_s,
            {lockPath, u"-c"_s,
             u"touch '%1.held'; while [ ! -e '%1' ]; do sleep 0.02; done"_s.arg(release)});
        FProcess.waitForStarted(30000);
        while (!QFileInfo::exists(release + u".held"_s) && FProcess.state() == QProcess::Running)
            FProcess.waitForFinished(10);
    }
    ~THolder()
    {
        FProcess.kill();
        FProcess.waitForFinished(30000);
    }
    bool Holds() { return FProcess.state() == QProcess::Running; }

private:
    QProcess FProcess;
};

class StoreLock : public testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(u"flock"_s).isEmpty())
            GTEST_SKIP() << "flock (util-linux) is not installed";
    }
    QTemporaryDir FDir;
    QString Store() const { return FDir.path() + u"/Store.ini"_s; }
    QString Release() const { return FDir.path() + u"/release"_s; }
};

TEST_F(StoreLock, AWaitEndsBusyWhenTheHolderKeepsIt)
{
    THolder holder(StoreLockPath(Store()), Release());
    ASSERT_TRUE(holder.Holds());
    // On a thread with every signal blocked, as some libraries leave their threads: the wait
    // must still end, and leave no wake-up pending behind it.
    bool busy = false;
    bool pending = true;
    std::thread waiter([&] {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, nullptr);
        const TStoreLock lock(Store(), 200);
        busy = lock.Busy() && !lock.Locked();
        sigset_t left;
        sigpending(&left);
        pending = false;
        for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
            pending = pending || sigismember(&left, signal) == 1;
    });
    waiter.join();
    EXPECT_TRUE(busy);
    EXPECT_FALSE(pending);
    EXPECT_TRUE(holder.Holds());
}

// The waiter sits in the kernel's queue for the lock (a blocked request of this process in
// /proc/locks), not in a loop of tries that others could overtake, and has the lock as soon as
// the holder lets go.
TEST_F(StoreLock, AWaiterQueuesInTheKernelAndTakesTheLockOnceTheHolderLetsGo)
{
    THolder holder(StoreLockPath(Store()), Release());
    ASSERT_TRUE(holder.Holds());
    std::atomic<bool> done{false};
    bool queued = false;
    std::thread releaser([&] {
        const QByteArray blocked =
            " -> FLOCK  ADVISORY  WRITE " + QByteArray::number(::getpid()) + " ";
        while (!queued && !done) {
            QFile locks(u"/proc/locks"_s);
            queued = locks.open(QIODevice::ReadOnly) && locks.readAll().contains(blocked);
        }
        QFile(Release()).open(QIODevice::WriteOnly);
    });
    const TStoreLock lock(Store(), TStoreLock::KStoreLockWaitMs);
    done = true;
    releaser.join();
    EXPECT_TRUE(queued);
    EXPECT_TRUE(lock.Locked()) << lock.Error().toStdString();
}

} // namespace
