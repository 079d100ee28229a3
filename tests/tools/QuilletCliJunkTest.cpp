// SPDX-License-Identifier: MIT
#include "common/AppFrame_New.h"
#include "common/JunkStore.h"

#include "tests/support/ConfigHome.h"
#include "tests/support/ToolRun.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

TToolRun RunJunk(const QStringList& args)
{
    return RunTool(QString::fromUtf8(QUILLET_CLI_BIN), QStringList{u"junk"_s} + args,
                   {.FWorkDir = {}, .FAsNobody = false, .FCloseInput = true, .FFinishMs = 120000});
}

QString JunkIni(const TConfigHome& home)
{
    return home.DataFolder() + u"/Junk.ini"_s;
}

QStringList Listed()
{
    QStringList list;
    LoadJunkList(TAppFrame(), list);
    return list;
}

TEST(QuilletCliJunk, EditsTheListStepByStep)
{
    TConfigHome home;
    const QStringList defaults = DefaultJunkList();
    struct TStep
    {
        QStringList FArgs;
        QStringList FList; // the list afterwards
        QByteArray FOut;
    };
    const TStep steps[] = {
        {{},
         defaults,
         "Thumbs.db\n"
         "ehthumbs.db\n"
         "desktop.ini\n"
         ".DS_Store\n"
         "._*\n"
         ".directory\n"},
        {{u"add"_s, u"*.bak"_s, u"Thumbs.db"_s, u"*.bak"_s},
         defaults + QStringList{u"*.bak"_s},
         ""},
        {{u"remove"_s, u"Thumbs.db"_s, u"._*"_s},
         {u"ehthumbs.db"_s, u"desktop.ini"_s, u".DS_Store"_s, u".directory"_s, u"*.bak"_s},
         ""},
        {{u"remove"_s, u"*.bak"_s},
         {u"ehthumbs.db"_s, u"desktop.ini"_s, u".DS_Store"_s, u".directory"_s},
         ""},
        {{u"remove"_s, u"ehthumbs.db"_s, u"desktop.ini"_s, u".DS_Store"_s, u".directory"_s},
         {},
         ""},
        {{u"list"_s}, {}, ""}, // an empty list stays empty: it is not the defaults
        {{u"reset"_s}, defaults, ""},
    };
    for (const TStep& step : steps) {
        const TToolRun run = RunJunk(step.FArgs);
        ASSERT_EQ(run.FExit, 0) << Show(run);
        EXPECT_EQ(run.FOut, step.FOut) << Show(run);
        EXPECT_EQ(Listed(), step.FList) << step.FArgs.join(u' ').toStdString();
    }
    const TToolRun json = RunJunk({u"list"_s, u"--json"_s});
    ASSERT_EQ(json.FExit, 0) << Show(json);
    EXPECT_EQ(QJsonDocument::fromJson(json.FOut).array().toVariantList().size(), defaults.size());
}

TEST(QuilletCliJunk, RefusesBadArgumentsAndChangesNothing)
{
    TConfigHome home;
    PutFile(JunkIni(home), "kept\r\n");
    const struct
    {
        QStringList FArgs;
        const char* FMessage;
    } cases[] = {
        {{u"add"_s}, "no pattern"},
        {{u"add"_s, u"ok"_s, u""_s}, "empty"},
        {{u"add"_s, u"a/b"_s}, "name alone"},
        {{u"add"_s, u"two\nlines"_s}, "cannot be stored"},
        {{u"remove"_s, u"kept"_s, u"absent"_s}, "not in the junk list: absent"},
        {{u"remove"_s}, "no pattern"},
        {{u"list"_s, u"x"_s}, "takes no patterns"},
        {{u"reset"_s, u"x"_s}, "takes no patterns"},
        {{u"tidy"_s}, "unknown action"},
    };
    for (const auto& c : cases) {
        const TToolRun run = RunJunk(c.FArgs);
        EXPECT_EQ(run.FExit, 2) << Show(run);
        EXPECT_TRUE(run.FErr.contains(c.FMessage)) << Show(run);
        EXPECT_EQ(FileBytes(JunkIni(home)), "kept\r\n") << Show(run);
    }
    const TToolRun help = RunJunk({u"--help"_s});
    EXPECT_EQ(help.FExit, 0) << Show(help);
    EXPECT_TRUE(help.FOut.contains("reset")) << Show(help);
}

// A folder where the file should be: a clear message, exit 2, and the folder stays.
TEST(QuilletCliJunk, AnUnreadableStoreIsSaidAndKept)
{
    TConfigHome home;
    ASSERT_TRUE(QDir().mkpath(JunkIni(home)));
    for (const QStringList& args :
         {QStringList{u"list"_s}, QStringList{u"add"_s, u"x"_s}, QStringList{u"reset"_s}}) {
        const TToolRun run = RunJunk(args);
        EXPECT_EQ(run.FExit, 2) << Show(run);
        EXPECT_TRUE(run.FErr.contains("Junk.ini: not a regular file")) << Show(run);
        EXPECT_TRUE(QFileInfo(JunkIni(home)).isDir());
    }
}

// A change waits for whoever holds the store's lock, here flock(1) standing in for the program.
TEST(QuilletCliJunk, AChangeWaitsForTheLockHolder)
{
    if (QStandardPaths::findExecutable(u"flock"_s).isEmpty())
        GTEST_SKIP() << "flock (util-linux) is not installed";
    TConfigHome home;
    PutFile(JunkIni(home), "first\r\n");
    const QString marker = home.Path() + u"/released"_s;
    QProcess holder;
    holder.start(u"flock"_s, {JunkIni(home) + u".lock"_s, u"-c"_s,
                              u"touch '%1.held'; sleep 1; touch '%1'"_s.arg(marker)});
    ASSERT_TRUE(holder.waitForStarted(30000));
    while (!QFileInfo::exists(marker + u".held"_s) && holder.state() != QProcess::NotRunning)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const TToolRun run = RunJunk({u"add"_s, u"second"_s});
    EXPECT_EQ(run.FExit, 0) << Show(run);
    EXPECT_TRUE(QFileInfo::exists(marker)) << "the change did not wait for the lock";
    EXPECT_EQ(FileBytes(JunkIni(home)), "first\r\nsecond\r\n");
    holder.waitForFinished();
}

} // namespace
