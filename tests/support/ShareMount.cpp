// SPDX-License-Identifier: MIT
#include "tests/support/ShareMount.h"

#include <QFile>

#include <chrono>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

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
    FProcess.setProcessChannelMode(QProcess::SeparateChannels);
    FProcess.start(QStringLiteral(QUILLET_SHAREFS_BIN), QStringList{folder} + args);
    if (!FProcess.waitForStarted(30000)) {
        FWhy = "the FUSE program did not start";
        return;
    }
    // Mounted once the folder is another device's; a refusal ends the program instead.
    for (int i = 0; i < 3000 && !OnOwnDevice(folder); ++i) {
        if (FProcess.waitForFinished(10)) {
            FWhy = "mounting a FUSE file system is not allowed here: " +
                   FProcess.readAllStandardError().trimmed().toStdString();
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

void TShareMount::End()
{
    if (FProcess.state() != QProcess::NotRunning) {
        FProcess.kill(); // the kernel then fails every call still waiting on it
        FProcess.waitForFinished(30000);
    }
    if (FMounted && ::umount2(QFile::encodeName(FFolder).constData(), MNT_DETACH) != 0)
        QProcess::execute(QStringLiteral("fusermount3"), {QStringLiteral("-uz"), FFolder});
    FMounted = false;
}

bool TShareMount::WaitUntilEntered(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (FProcess.canReadLine() && FProcess.readLine().startsWith("entered"))
            return true;
        if (FProcess.state() == QProcess::NotRunning)
            return false;
        FProcess.waitForReadyRead(100);
    }
    return false;
}
