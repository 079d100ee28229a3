// SPDX-License-Identifier: MIT
// quillet-cli at its edges: output that cannot be written, arguments that are not UTF-8, and a
// store lock that another process holds.
#include "tests/support/ConfigHome.h"
#include "tests/support/ToolRun.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

using namespace Qt::StringLiterals;

namespace {

QString Cli()
{
    return QString::fromUtf8(QUILLET_CLI_BIN);
}

QString ExclusionIni(const TConfigHome& home)
{
    return home.DataFolder() + u"/Exclusion.ini"_s;
}

// Every command that prints, into a device that takes no byte: each says so and fails.
TEST(QuilletCliEdges, EveryCommandsOutputIntoAFullDeviceEndsWithOne)
{
    TConfigHome home;
    PutFile(home.DataFolder() + u"/Restore.ini"_s, "[p]\r\nA0=/gone/a\r\nB1=/gone/b\r\n\r\n");
    PutFile(ExclusionIni(home), "/x\r\n/y\r\n");
    const QStringList commands[] = {
        {u"points"_s},
        {u"points"_s, u"--json"_s},
        {u"show"_s, u"1"_s},
        {u"show"_s, u"--json"_s, u"1"_s},
        {u"exclusions"_s, u"list"_s},
        {u"exclusions"_s, u"list"_s, u"--json"_s},
        {u"--help"_s},
        {u"--version"_s},
        {u"points"_s, u"--help"_s},
    };
    for (const QStringList& args : commands) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        QProcess process;
        process.setStandardOutputFile(u"/dev/full"_s);
        process.start(Cli(), args);
        ASSERT_TRUE(process.waitForStarted(30000));
        const TToolRun run = FinishTool(process, "quillet-cli", 120000);
        EXPECT_EQ(run.FExit, 1) << Show(run);
        EXPECT_TRUE(run.FErr.contains("quillet-cli: cannot write the result: ")) << Show(run);
        EXPECT_EQ(run.FErr.count("cannot write"), 1) << Show(run);
    }
}

// Qt would read such bytes as U+FFFD, and the entry would then name another folder.
TEST(QuilletCliEdges, AnArgumentThatIsNotUtf8IsRefused)
{
    TConfigHome home;
    PutFile(ExclusionIni(home), "/x\r\n");
    const QString script = u"\"$0\" exclusions add \"$(printf '/tmp/bad\\377name')\""_s;
    const TToolRun run = RunTool(u"sh"_s, {u"-c"_s, script, Cli()});
    EXPECT_EQ(run.FExit, 2) << Show(run);
    EXPECT_TRUE(run.FErr.contains("is not valid UTF-8")) << Show(run);
    EXPECT_EQ(FileBytes(ExclusionIni(home)), "/x\r\n");
}

// While another process (flock(1) here) holds the lock, the command says on stderr which file
// it waits for.
TEST(QuilletCliEdges, AWaitForTheStoresLockIsSaid)
{
    if (QStandardPaths::findExecutable(u"flock"_s).isEmpty())
        GTEST_SKIP() << "flock (util-linux) is not installed";
    TConfigHome home;
    PutFile(ExclusionIni(home), "/first\r\n");
    const QString lock = ExclusionIni(home) + u".lock"_s;
    const QString release = home.Path() + u"/release"_s;
    QProcess holder;
    holder.start(u"flock"_s,
                 {lock, u"-c"_s,
                  u"touch '%1.held'; while [ ! -e '%1' ]; do sleep 0.05; done"_s.arg(release)});
    ASSERT_TRUE(holder.waitForStarted(30000));
    for (int wait = 0; wait < 3000 && !QFileInfo::exists(release + u".held"_s); ++wait)
        holder.waitForFinished(10);
    ASSERT_TRUE(QFileInfo::exists(release + u".held"_s));

    // Said once the command waits; a Ctrl-C then gives the wait up, and the holder's end lets
    // the next command go on.
    for (const bool interrupt : {true, false}) {
        SCOPED_TRACE(interrupt ? "interrupted" : "released");
        QProcess cli;
        cli.start(Cli(), {u"exclusions"_s, u"add"_s, u"/second"_s});
        ASSERT_TRUE(cli.waitForStarted(30000));
        QByteArray err;
        while (!err.contains('\n') && cli.state() == QProcess::Running) {
            cli.waitForReadyRead(100);
            err += cli.readAllStandardError();
        }
        EXPECT_TRUE(
            err.startsWith("quillet-cli: waiting for " + QFile::encodeName(ExclusionIni(home)) +
                           ": another process holds its lock (" + QFile::encodeName(lock) + ")\n"))
            << err.toStdString();
        if (interrupt)
            ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
        else
            PutFile(release, "");
        const TToolRun run = FinishTool(cli, "quillet-cli", 120000);
        EXPECT_EQ(run.FExit, interrupt ? 130 : 0) << Show(run);
        EXPECT_EQ(FileBytes(ExclusionIni(home)),
                  interrupt ? QByteArray("/first\r\n") : QByteArray("/first\r\n/second\r\n"));
    }
    holder.waitForFinished(30000);
}

} // namespace
