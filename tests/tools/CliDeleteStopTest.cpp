// SPDX-License-Identifier: MIT
// quillet-cli delete under a signal and under a small descriptor limit, run as a real process
// on real trees.
#include "common/RestoreFacts.h"
#include "common/RestoreStore.h"
#include "tests/support/ConfigHome.h"
#include "tests/support/TempTree.h"
#include "tests/support/ToolRun.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString CliBinary()
{
    return QString::fromUtf8(QUILLET_CLI_BIN);
}

QSet<QString> Recorded(const TConfigHome& home)
{
    QSet<QString> paths;
    for (const TRestorePoint& point : ReadRestorePoints(home.DataFolder() + u"/Restore.ini"_s))
        for (const QString& path : point.Paths())
            paths.insert(path);
    return paths;
}

struct TSignalCase
{
    const char* FName;
    int FSignal;
    int FExit;
};

class CliDeleteSignal : public testing::TestWithParam<TSignalCase>
{
};

// One row holding many nested folders: the signal lands while that row's tree is being
// removed, and the removal stops at the next folder. The point then holds exactly what went.
TEST_P(CliDeleteSignal, StopsInsideOneRowAndThePointHoldsWhatWent)
{
    constexpr int KWide = 200;
    constexpr int KDeep = 200;
    TConfigHome home;
    TTempTree tree;
    tree.File("keep"); // so the root itself is no row
    QStringList folders{tree.Path(u"Top"_s)};
    for (int i = 0; i < KWide; ++i) {
        const std::string a = "Top/a" + std::to_string(i);
        folders.append(tree.Path(QString::fromStdString(a)));
        for (int j = 0; j < KDeep; ++j) {
            const std::string b = a + "/b" + std::to_string(j);
            tree.Dir(b);
            folders.append(tree.Path(QString::fromStdString(b)));
        }
    }

    QProcess process;
    process.start(CliBinary(), {u"delete"_s, u"--yes"_s, u"--json"_s, tree.Root()});
    ASSERT_TRUE(process.waitForStarted(30000));
    // The removal has begun inside the row: its first sub-tree is gone.
    bool ended = false;
    while (!ended && QFileInfo::exists(tree.Path(u"Top/a0"_s)))
        ended = process.waitForFinished(1); // also drains its output
    ASSERT_FALSE(ended) << "the tool ended before its removal began";
    ::kill(static_cast<pid_t>(process.processId()), GetParam().FSignal);
    const TToolRun run = FinishTool(process, "quillet-cli", 120000);
    ASSERT_EQ(run.FExit, GetParam().FExit) << Show(run);

    QSet<QString> gone;
    for (const QString& folder : folders)
        if (!QFileInfo::exists(folder))
            gone.insert(folder);
    EXPECT_TRUE(tree.IsFolder("Top")) << "the removal did not stop inside the row";
    EXPECT_FALSE(gone.isEmpty());
    EXPECT_EQ(Recorded(home), gone);
    const QJsonObject outcome = QJsonDocument::fromJson(run.FOut).object();
    // The attributes recorded beside the point are trimmed alike: a restore finds a record for
    // each folder that went, and none is left for a folder that stayed.
    TRestoreFacts facts;
    ASSERT_TRUE(facts.Load(TRestoreFacts::PathFor(home.DataFolder() + u"/Restore.ini"_s)));
    const auto* records = facts.FoldersOf(outcome.value(u"point"_s).toString());
    ASSERT_NE(records, nullptr);
    const QList<QString> keys = records->keys();
    const QSet<QString> kept(keys.cbegin(), keys.cend());
    EXPECT_TRUE(kept == gone) << kept.size() << " records for " << gone.size()
                              << " folders that went, " << (kept - gone).size()
                              << " of folders that stayed";
    EXPECT_TRUE(outcome.value(u"interrupted"_s).toBool());
    EXPECT_EQ(outcome.value(u"notRemoved"_s).toArray().size(), 1);
    EXPECT_EQ(outcome.value(u"why"_s).toObject().value(tree.Path(u"Top"_s)).toString(),
              u"not reached before the interrupt"_s);
    const qsizetype stayed = folders.size() - gone.size();
    EXPECT_TRUE(run.FErr.contains(QByteArray::number(stayed) + " of the " +
                                  QByteArray::number(folders.size()) + " folders"))
        << run.FErr.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, CliDeleteSignal,
                         testing::Values(TSignalCase{"Interrupt", SIGINT, 130},
                                         TSignalCase{"HangUp", SIGHUP, 129},
                                         TSignalCase{"Terminate", SIGTERM, 143}),
                         [](const auto& info) { return std::string(info.param.FName); });

// A chain far deeper than the descriptor limit is scanned and removed whole: the removal keeps
// only a few levels open.
TEST(CliDelete, ATreeDeeperThanTheDescriptorLimitGoesWhole)
{
    constexpr int KLevels = 1500;
    TConfigHome home;
    TTempTree tree;
    tree.File("keep");
    {
        int fd = ::open(tree.RootBytes().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        for (int i = 0; i < KLevels; ++i) {
            ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
            const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            ASSERT_GE(next, 0);
            fd = next;
        }
        ::close(fd);
    }
    const TToolRun run =
        RunTool(u"sh"_s,
                {u"-c"_s, u"ulimit -n 64 && exec \"$0\" \"$@\""_s, CliBinary(), u"delete"_s,
                 u"--yes"_s, u"--json"_s, tree.Root()},
                {.FWorkDir = {}, .FAsNobody = false, .FCloseInput = true, .FFinishMs = 300000});
    EXPECT_EQ(run.FExit, 0) << Show(run).substr(0, 2000);
    EXPECT_FALSE(tree.Exists("d"));
    if (tree.Exists("d") && std::system(("rm -rf -- '" + tree.Bytes("d") + "'").c_str()) != 0)
        ADD_FAILURE() << "could not clean up";
    EXPECT_EQ(Recorded(home).size(), static_cast<qsizetype>(KLevels));
}

} // namespace
