// SPDX-License-Identifier: MIT
#include "tests/support/ShareMount.h"

#include <QFile>
#include <QProcess>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A mounted folder has another device number than its parent, so the folder is compared with its
// own "..". A failed stat of either one counts as not mounted.
bool OnOwnDevice(const QString& folder)
{
    struct stat here;
    struct stat up;
    const QByteArray path = QFile::encodeName(folder);
    return ::stat(path.constData(), &here) == 0 && ::stat((path + "/..").constData(), &up) == 0 &&
           here.st_dev != up.st_dev;
}

} // namespace

TShareMount::TShareMount(const QString& folder, const QStringList& args) : FFolder(folder)
{
#ifndef QUILLET_SHAREFS_BIN
    (void)args;
    FWhy = "built without libfuse3 (libfuse3-dev): no FUSE file system to test with";
#else
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        FWhy = "/dev/fuse is missing or not usable here";
        return;
    }
    std::vector<std::string> words{QUILLET_SHAREFS_BIN, QFile::encodeName(folder).toStdString()};
    for (const QString& a : args)
        words.push_back(a.toStdString());
    // The pointers lead into the strings of `words`, so that list must be complete first: a later
    // push_back could move the strings.
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    // Close-on-exec drops both pipe ends at execv, while the dup2 copies on standard output and
    // error stay open in the child.
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        FWhy = "no pipe for the FUSE program";
        return;
    }
    FPid = ::fork();
    if (FPid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL); // a test that dies leaves no file system behind
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    // With the parent's write end closed, the child's exit arrives here as end of file.
    FOut = out[0];
    if (FPid < 0) {
        FWhy = "the FUSE program did not start";
        return;
    }
    // Mounted once the folder is another device's; a refusal ends the program instead.
    for (int i = 0; i < 3000 && !OnOwnDevice(folder); ++i) {
        // Doubles as the pause between checks: 3000 rounds of up to 10 ms give the mount about 30
        // seconds.
        if (!ReadOutput(10)) {
            FWhy = "mounting a FUSE file system is not allowed here: " + FOutput;
            return;
        }
    }
    FMounted = OnOwnDevice(folder);
    if (!FMounted)
        FWhy = "the FUSE file system never came up";
#endif
}

TShareMount::~TShareMount()
{
    End();
}

// False means the pipe is unset, at its end or failed; a time-out or an interrupted call returns
// true, so callers keep waiting.
bool TShareMount::ReadOutput(int ms)
{
    pollfd p{FOut, POLLIN, 0};
    if (FOut < 0 || ::poll(&p, 1, ms) < 0)
        return FOut >= 0;
    if ((p.revents & (POLLIN | POLLHUP)) == 0)
        return true;
    char buffer[512];
    const ssize_t n = ::read(FOut, buffer, sizeof(buffer));
    if (n > 0)
        FOutput.append(buffer, static_cast<std::size_t>(n));
    return n > 0 || (n < 0 && errno == EINTR);
}

// Each step resets what it released, so a second call does nothing.
void TShareMount::End()
{
    if (FPid > 0) {
        ::kill(FPid, SIGKILL); // the kernel then fails every call still waiting on it
        int status = 0;
        ::waitpid(FPid, &status, 0);
        FPid = -1;
    }
    if (FOut >= 0) {
        ::close(FOut);
        FOut = -1;
    }
    // A plain unmount needs privileges; fusermount3 does it for an ordinary user.
    if (FMounted && ::umount2(QFile::encodeName(FFolder).constData(), MNT_DETACH) != 0)
        QProcess::execute(QStringLiteral("fusermount3"), {QStringLiteral("-uz"), FFolder});
    FMounted = false;
}

bool TShareMount::WaitUntilEntered(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        // Searches all output so far, since the line may have come during an earlier read or split
        // across two.
        if (FOutput.find("entered\n") != std::string::npos)
            return true;
        if (!ReadOutput(100))
            return false;
    }
    return false;
}
