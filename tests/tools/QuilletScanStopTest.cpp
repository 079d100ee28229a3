// SPDX-License-Identifier: MIT
// quillet-scan against file systems that misbehave: a folder that never answers, lookups that
// fail with an I/O error.
#include "tests/support/EnvGuard.h"
#include "tests/support/ShareMount.h"
#include "tests/support/TempTree.h"
#include "tests/support/ToolRun.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

#include <QFile>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString ScanBinary()
{
    return QString::fromUtf8(QUILLET_SCAN_BIN);
}

QStringList RawPaths(const QByteArray& out)
{
    QStringList paths;
    for (const QByteArray& line : out.split('\n'))
        if (!line.isEmpty())
            paths << QString::fromUtf8(line.left(line.indexOf('\t')));
    return paths;
}

// Reads `fd` to its end; false when it does not end within `ms`.
bool ReadToEnd(int fd, QByteArray& got, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    char buffer[4096];
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n == 0)
            return true;
        if (n > 0)
            got.append(buffer, static_cast<qsizetype>(n));
        else if (errno != EINTR)
            return false;
    }
    return false;
}

// A Ctrl-C while readers and the walk wait on a folder that never answers: the tool prints the
// rows it has, says they are partial and ends its output at once, at every reader count. The
// kernel keeps a process whose thread waits on such a file system until it answers: once the
// share goes, the exit is 130.
TEST(QuilletScanStop, AnInterruptEndsAScanHeldUpByAFolderThatNeverAnswers)
{
    for (const char* threads : {"--threads=1", "--threads=2", "--threads=8", "--raw"}) {
        SCOPED_TRACE(threads);
        TTempTree tree;
        tree.Dir("share");
        const QString root = tree.Path(u"share"_s) + u'/';
        TShareMount share(tree.Path(u"share"_s), {u"--empties"_s, u"10"_s, u"--stuck"_s,
                                                  u"--fanout"_s, u"3"_s, u"--depth"_s, u"2"_s});
        if (!share.Mounted())
            GTEST_SKIP() << share.Why();
        int out[2];
        int err[2];
        ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
        const std::string bin = QUILLET_SCAN_BIN;
        const std::string folder = QFile::encodeName(root).toStdString();
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::dup2(err[1], STDERR_FILENO);
            ::execl(bin.c_str(), bin.c_str(), "--raw", threads, folder.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        ASSERT_TRUE(share.WaitUntilEntered());
        ASSERT_EQ(::kill(pid, SIGINT), 0);
        QByteArray rows;
        QByteArray said;
        EXPECT_TRUE(ReadToEnd(out[0], rows, 60000)) << "the rows never ended";
        EXPECT_TRUE(ReadToEnd(err[0], said, 60000)) << "standard error never ended";
        ::close(out[0]);
        ::close(err[0]);
        EXPECT_TRUE(said.contains("partial")) << said.toStdString();
        // What the walk replayed before the folder it waits on, in order.
        QStringList before;
        for (int i = 0; i < 10; ++i)
            before << root + QStringLiteral("a%1/").arg(i, 2, 10, QLatin1Char('0'));
        const QStringList got = RawPaths(rows);
        EXPECT_EQ(got, before.mid(0, got.size())) << rows.toStdString();

        share.End();
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "a signal ended it";
        EXPECT_EQ(WEXITSTATUS(status), 130);
    }
}

// An I/O error from any one lookup of the scan, the root's or a sub-folder's: the tool either
// refuses the root, names the folder it passed over and exits 3, or prints the whole list;
// never a shorter list with exit 0.
TEST(QuilletScanStop, AFailedLookupIsNamedAndNeverShortensTheListQuietly)
{
    const QString strace = QStandardPaths::findExecutable(u"strace"_s);
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed";
    TTempTree tree;
    tree.Dir("A/sub");
    tree.Dir("B/e2");
    tree.Dir("C");
    tree.File("C/f");
    const TToolRun whole = RunTool(ScanBinary(), {u"--raw"_s, tree.Root()});
    ASSERT_EQ(whole.FExit, 0) << Show(whole);
    const QStringList all = RawPaths(whole.FOut);
    ASSERT_EQ(all.size(), 4) << Show(whole);
    int named = 0;
    // The leak checker of a sanitized build refuses to run under a tracer.
    const TEnvGuard noLeakCheck("ASAN_OPTIONS", qgetenv("ASAN_OPTIONS") + ":detect_leaks=0");
    for (const QString& threads : {u"1"_s, u"4"_s}) {
        for (int n = 1; n <= 12; ++n) {
            SCOPED_TRACE(testing::Message()
                         << "threads " << threads.toStdString() << ", statx " << n << " fails");
            const TToolRun run = RunTool(
                strace, {u"-f"_s, u"-qq"_s, u"-o"_s, u"/dev/null"_s, u"-e"_s, u"trace=statx"_s,
                         u"-e"_s, u"inject=statx:error=EIO:when=%1"_s.arg(n), ScanBinary(),
                         u"--threads="_s + threads, u"--raw"_s, tree.Root()});
            if (run.FErr.startsWith("strace:"))
                GTEST_SKIP() << "strace cannot trace here: " << run.FErr.toStdString();
            switch (run.FExit) {
            case 0:
                EXPECT_EQ(RawPaths(run.FOut), all) << Show(run);
                break;
            case 2:
                EXPECT_TRUE(run.FOut.isEmpty()) << Show(run);
                break;
            case 3:
                EXPECT_TRUE(run.FErr.contains("Input/output error")) << Show(run);
                EXPECT_TRUE(run.FErr.contains(tree.Root().toUtf8())) << Show(run);
                ++named;
                break;
            default:
                ADD_FAILURE() << Show(run);
            }
        }
    }
    EXPECT_GE(named, 4); // the sub-folders' lookups, at both counts
}

} // namespace
