// SPDX-License-Identifier: MIT
// Runs the built quillet-cli on real trees and real store files, beside the core functions the
// program's own commands use, and checks what a user of it would see.
#include "common/AppFrame_New.h"
#include "common/ExclusionPatterns.h"
#include "common/ExclusionStore.h"
#include "common/RestoreStore.h"
#include "common/ScanResultRows.h"
#include "tests/support/ConfigHome.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/MountGuard.h"
#include "tests/support/TempTree.h"
#include "tests/support/ToolRun.h"
#include "worker/FolderDeletion.h"
#include "worker/Unit_ScanThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using TRun = TToolRun;

QString CliBinary()
{
    return QString::fromUtf8(QUILLET_CLI_BIN);
}

constexpr int KCliFinishMs = 120000;

TRun Finish(QProcess& process)
{
    return FinishTool(process, "quillet-cli", KCliFinishMs);
}

// Runs quillet-cli to its end with standard input a pipe (no terminal), closed at once.
TRun RunCli(const QStringList& args, bool asNobody = false, const QString& workDir = {})
{
    return RunTool(CliBinary(), args,
                   {.FWorkDir = workDir,
                    .FAsNobody = asNobody,
                    .FCloseInput = true,
                    .FFinishMs = KCliFinishMs});
}

QJsonDocument Json(const TRun& run)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(run.FOut, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << Show(run);
    return doc;
}

QStringList Strings(const QJsonValue& value)
{
    QStringList out;
    for (const QJsonValue& v : value.toArray())
        out.append(v.toString());
    return out;
}

QStringList Lines(const QByteArray& out)
{
    QStringList lines;
    for (const QByteArray& line : out.split('\n'))
        if (!line.isEmpty())
            lines.append(QFile::decodeName(line));
    return lines;
}

QString RestoreIni(const TConfigHome& home)
{
    return home.DataFolder() + u"/Restore.ini"_s;
}

QString ExclusionIni(const TConfigHome& home)
{
    return home.DataFolder() + u"/Exclusion.ini"_s;
}

// Every path that some restore point of the file holds.
QSet<QString> RecordedPaths(const QString& restoreIni)
{
    QSet<QString> paths;
    for (const TRestorePoint& point : ReadRestorePoints(restoreIni))
        for (const QString& path : point.Paths())
            paths.insert(path);
    return paths;
}

// Each shell script run with quillet-cli as $0 and its output going to the same place in
// `outputs` (thrown away where none is given), errors to the test's own; Finish waits for them
// and checks that each ended with 0. Started by posix_spawn, not QProcess: Qt starts a child in
// the parent's memory until its exec, and ThreadSanitizer then runs its after-fork steps on
// this process's own state, so that it misses the synchronisation between the test's thread
// and the worker from then on and reports races that are not there.
class TCliLoops
{
public:
    explicit TCliLoops(const QStringList& scripts, const QStringList& outputs = {})
    {
        const std::string cli = QFile::encodeName(CliBinary()).toStdString();
        for (qsizetype i = 0; i < scripts.size(); ++i) {
            const std::string script = scripts[i].toLocal8Bit().toStdString();
            const std::string output =
                QFile::encodeName(outputs.value(i, QProcess::nullDevice())).toStdString();
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const char* argv[] = {"sh", "-c", script.c_str(), cli.c_str(), nullptr};
            pid_t pid = -1;
            const int error = ::posix_spawnp(&pid, "sh", &actions, nullptr,
                                             const_cast<char* const*>(argv), environ);
            posix_spawn_file_actions_destroy(&actions);
            EXPECT_EQ(error, 0) << script << ": " << std::strerror(error);
            if (error == 0)
                FPids.push_back(pid);
        }
    }
    // A test that ends early ends its loops too.
    ~TCliLoops()
    {
        for (const pid_t pid : FPids) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    void Finish()
    {
        for (const pid_t pid : FPids) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid) << std::strerror(errno);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        FPids.clear();
    }

private:
    std::vector<pid_t> FPids;
};

// As the scan wizard and the delete command run it: a scan of `root`, its one row, its
// deletion with the real clock.
TDeletionOutcome DeleteAsTheProgramDoes(TQuilletThread& worker, const TAppFrame& frame,
                                        const QString& root)
{
    const auto pause = [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    };
    worker.FScanRoots = {root};
    worker.FExcludes = ExclusionPatterns({});
    worker.StartScan();
    while (!worker.FScanDone)
        pause();
    std::vector<TScanResultRow> rows = BuildScanResultRows(worker.FFound);
    for (TScanResultRow& row : rows)
        row.FChecked = true;
    EXPECT_EQ(rows.size(), 1u) << root.toStdString();
    return RunFolderDeletion(worker, frame, rows, pause);
}

// A tree with two empty trees (A holding B, and C), a folder with a file, and an empty folder
// that the user's exclusion list names.
struct TDeleteFixture
{
    TConfigHome FHome;
    TTempTree FTree;

    TDeleteFixture()
    {
        FTree.Dir("A/B");
        FTree.Dir("C");
        FTree.File("D/keep.txt", "x");
        FTree.Dir("E");
        PutFile(ExclusionIni(FHome), (FTree.Path(u"E"_s) + u"\r\n"_s).toLocal8Bit());
    }
};

// Overlapping roots find some folders twice; each row comes once.
TEST(QuilletCli, ScanListsTheRowsWithTheExclusionListApplied)
{
    TDeleteFixture f;
    for (const QStringList& roots :
         {QStringList{f.FTree.Root()}, QStringList{f.FTree.Root(), f.FTree.Path(u"A"_s)}}) {
        const TRun run = RunCli(QStringList{u"scan"_s, u"--json"_s} + roots);
        ASSERT_EQ(run.FExit, 0) << Show(run);
        QStringList paths;
        for (const QJsonValue& row : Json(run).array())
            paths.append(row.toObject().value(u"path"_s).toString());
        EXPECT_EQ(paths, (QStringList{f.FTree.Path(u"A"_s), f.FTree.Path(u"C"_s)}));
    }
}

// A delete, a look at its restore point, and a restore, as a user would run them in a row.
TEST(QuilletCli, DeleteRecordsThePointAndRestoreBringsTheFoldersBack)
{
    TDeleteFixture f;
    const QString a = f.FTree.Path(u"A"_s), c = f.FTree.Path(u"C"_s);

    const TRun del = RunCli({u"delete"_s, u"--yes"_s, u"--json"_s, f.FTree.Root()});
    ASSERT_EQ(del.FExit, 0) << Show(del);
    const QJsonObject outcome = Json(del).object();
    EXPECT_EQ(Strings(outcome.value(u"removed"_s)), (QStringList{a, c}));
    EXPECT_TRUE(outcome.value(u"notRemoved"_s).toArray().isEmpty());
    EXPECT_FALSE(f.FTree.Exists("A") || f.FTree.Exists("C"));
    EXPECT_TRUE(f.FTree.Exists("D/keep.txt"));
    EXPECT_TRUE(f.FTree.IsFolder("E")) << "an excluded folder is never removed";
    const QString point = outcome.value(u"point"_s).toString();

    const TRun points = RunCli({u"points"_s, u"--json"_s});
    ASSERT_EQ(points.FExit, 0) << Show(points);
    const QJsonArray list = Json(points).array();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].toObject().value(u"number"_s).toInt(), 1);
    EXPECT_EQ(list[0].toObject().value(u"name"_s).toString(), point);
    EXPECT_GE(list[0].toObject().value(u"folders"_s).toInt(), 2);

    const TRun show = RunCli({u"show"_s, u"1"_s});
    ASSERT_EQ(show.FExit, 0) << Show(show);
    EXPECT_TRUE(Lines(show.FOut).contains(a) && Lines(show.FOut).contains(c)) << Show(show);

    const TRun restore = RunCli({u"restore"_s, point});
    ASSERT_EQ(restore.FExit, 0) << Show(restore);
    EXPECT_TRUE(f.FTree.IsFolder("A") && f.FTree.IsFolder("C"));
    EXPECT_TRUE(RestorePointPaths(RestoreIni(f.FHome)).isEmpty()) << "a full restore erases it";
}

TEST(QuilletCli, DryRunListsEveryFolderThatWouldGoAndChangesNothing)
{
    TDeleteFixture f;
    const TRun run = RunCli({u"delete"_s, u"--dry-run"_s, f.FTree.Root()});
    ASSERT_EQ(run.FExit, 0) << Show(run);
    EXPECT_EQ(Lines(run.FOut),
              (QStringList{f.FTree.Path(u"A"_s), f.FTree.Path(u"A/B"_s), f.FTree.Path(u"C"_s)}));
    EXPECT_TRUE(f.FTree.IsFolder("A/B") && f.FTree.IsFolder("C"));
    EXPECT_FALSE(QFileInfo::exists(RestoreIni(f.FHome)));
}

struct TOnlyCase
{
    const char* FName;
    QStringList FOnly;    // relative to the tree
    QStringList FRemoved; // relative rows reported removed
    const char* FLeft;    // a folder that must still be there
};

class QuilletCliOnly : public testing::TestWithParam<TOnlyCase>
{
};

TEST_P(QuilletCliOnly, DeletesOnlyWhatLiesAtOrBelowTheGivenPaths)
{
    const TOnlyCase& c = GetParam();
    TDeleteFixture f;
    QStringList args{u"delete"_s, u"--yes"_s, u"--json"_s};
    for (const QString& only : c.FOnly)
        args += {u"--only"_s, f.FTree.Path(only)};
    const TRun run = RunCli(args + QStringList{f.FTree.Root()});
    ASSERT_EQ(run.FExit, 0) << Show(run);
    QStringList removed;
    for (const QString& r : c.FRemoved)
        removed.append(f.FTree.Path(r));
    EXPECT_EQ(Strings(Json(run).object().value(u"removed"_s)), removed);
    EXPECT_TRUE(f.FTree.IsFolder(c.FLeft));
}

INSTANTIATE_TEST_SUITE_P(Cases, QuilletCliOnly,
                         testing::Values(TOnlyCase{"TopRow", {u"C"_s}, {u"C"_s}, "A/B"},
                                         TOnlyCase{
                                             "NestedFolderAlone", {u"A/B"_s}, {u"A/B"_s}, "A"},
                                         TOnlyCase{"NothingBelow", {u"D"_s}, {}, "C"}),
                         [](const auto& info) { return std::string(info.param.FName); });

// Everything that must be refused leaves the trees and the stores as they were.
struct TRefusalCase
{
    const char* FName;
    // Prepares the stores and returns the arguments (the tree's root is at %ROOT%).
    std::function<QStringList(const TConfigHome&)> FSetup;
};

class QuilletCliRefusal : public testing::TestWithParam<TRefusalCase>
{
};

TEST_P(QuilletCliRefusal, ExitsWithTwoAndChangesNothing)
{
    TDeleteFixture f;
    PutFile(RestoreIni(f.FHome), "[old]\r\nA0=/gone/A\r\n\r\n");
    QStringList args = GetParam().FSetup(f.FHome);
    args.replaceInStrings(u"%ROOT%"_s, f.FTree.Root());
    const QByteArray restoreBefore = FileBytes(RestoreIni(f.FHome));
    const QByteArray exclusionBefore = FileBytes(ExclusionIni(f.FHome));

    // Run inside the tree, where an empty argument taken as the working folder would do harm.
    const TRun run = RunCli(args, false, f.FTree.Root());
    EXPECT_EQ(run.FExit, 2) << Show(run);
    EXPECT_FALSE(run.FErr.isEmpty()) << "a refusal says why";
    EXPECT_TRUE(f.FTree.IsFolder("A/B") && f.FTree.IsFolder("C"));
    EXPECT_EQ(FileBytes(RestoreIni(f.FHome)), restoreBefore);
    EXPECT_EQ(FileBytes(ExclusionIni(f.FHome)), exclusionBefore);
}

QStringList Args(std::initializer_list<QString> args)
{
    return QStringList(args);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuilletCliRefusal,
    testing::Values(
        TRefusalCase{"NoTerminalAndNoYes",
                     [](const TConfigHome&) {
                         return Args({u"delete"_s, u"%ROOT%"_s});
                     }},
        TRefusalCase{"RestoreStoreIsAFolder",
                     [](const TConfigHome& home) {
                         QFile::remove(RestoreIni(home));
                         QDir().mkpath(RestoreIni(home));
                         return Args({u"delete"_s, u"--yes"_s, u"%ROOT%"_s});
                     }},
        TRefusalCase{"ExclusionStoreIsAFolder",
                     [](const TConfigHome& home) {
                         QFile::remove(ExclusionIni(home));
                         QDir().mkpath(ExclusionIni(home));
                         return Args({u"exclusions"_s, u"add"_s, u"/x"_s});
                     }},
        TRefusalCase{"ShowMissingPoint",
                     [](const TConfigHome&) {
                         return Args({u"show"_s, u"2"_s});
                     }},
        TRefusalCase{"RestoreMissingPoint",
                     [](const TConfigHome&) {
                         return Args({u"restore"_s, u"no such"_s});
                     }},
        TRefusalCase{"ForgetMissingPoint",
                     [](const TConfigHome&) {
                         return Args({u"forget"_s, u"0"_s});
                     }},
        TRefusalCase{
            "RemoveUnlistedExclusion",
            [](const TConfigHome&) {
                return Args({u"exclusions"_s, u"remove"_s, u"%ROOT%/E"_s, u"/not/listed"_s});
            }},
        TRefusalCase{"ExclusionWithLineBreak",
                     [](const TConfigHome&) {
                         return Args({u"exclusions"_s, u"add"_s, u"/a\nb"_s});
                     }},
        TRefusalCase{"MissingFolder",
                     [](const TConfigHome&) {
                         return Args({u"delete"_s, u"--yes"_s, u"%ROOT%/nope"_s});
                     }},
        TRefusalCase{"RootOnAPseudoFilesystem",
                     [](const TConfigHome&) {
                         return Args({u"delete"_s, u"--yes"_s, u"%ROOT%"_s, u"/proc/sys"_s});
                     }},
        TRefusalCase{"UnknownCommand",
                     [](const TConfigHome&) {
                         return Args({u"erase"_s, u"%ROOT%"_s});
                     }},
        // An unset variable gives "": never the working folder, in any command.
        TRefusalCase{"EmptyScanFolder",
                     [](const TConfigHome&) {
                         return Args({u"scan"_s, u""_s});
                     }},
        TRefusalCase{"EmptyDeleteFolder",
                     [](const TConfigHome&) {
                         return Args({u"delete"_s, u"--yes"_s, u""_s});
                     }},
        TRefusalCase{"EmptyDeleteFolderBesideAnother",
                     [](const TConfigHome&) {
                         return Args({u"delete"_s, u"--yes"_s, u"%ROOT%/C"_s, u""_s});
                     }},
        TRefusalCase{"EmptyOnlyPath",
                     [](const TConfigHome&) {
                         return Args({u"delete"_s, u"--yes"_s, u"--only"_s, u""_s, u"%ROOT%"_s});
                     }},
        TRefusalCase{"EmptyPointForShow",
                     [](const TConfigHome&) {
                         return Args({u"show"_s, u""_s});
                     }},
        TRefusalCase{"EmptyPointForRestore",
                     [](const TConfigHome&) {
                         return Args({u"restore"_s, u""_s});
                     }},
        TRefusalCase{"EmptyPointForForget",
                     [](const TConfigHome&) {
                         return Args({u"forget"_s, u""_s});
                     }},
        TRefusalCase{"EmptyExclusionToAdd",
                     [](const TConfigHome&) {
                         return Args({u"exclusions"_s, u"add"_s, u""_s});
                     }},
        TRefusalCase{"EmptyExclusionToRemove",
                     [](const TConfigHome&) {
                         return Args({u"exclusions"_s, u"remove"_s, u""_s});
                     }},
        TRefusalCase{"EmptyExclusionsAction",
                     [](const TConfigHome&) {
                         return Args({u"exclusions"_s, u""_s});
                     }}),
    [](const auto& info) { return std::string(info.param.FName); });

// A full disk must not pass for an empty result.
TEST(QuilletCli, ScanToAFullDeviceEndsWithOne)
{
    TDeleteFixture f;
    for (const QString& mode : {u""_s, u"--json"_s}) {
        QProcess process;
        process.setStandardOutputFile(u"/dev/full"_s);
        QStringList args{u"scan"_s, f.FTree.Root()};
        if (!mode.isEmpty())
            args.insert(1, mode);
        process.start(CliBinary(), args);
        ASSERT_TRUE(process.waitForStarted(30000));
        const TRun run = Finish(process);
        EXPECT_EQ(run.FExit, 1) << Show(run);
        EXPECT_TRUE(run.FErr.startsWith("quillet-cli: cannot write the result: ")) << Show(run);
    }
}

// A named folder that holds only empty folders is empty itself and goes with them, as
// find -delete takes it; --keep-roots keeps it and takes only what is below.
TEST(QuilletCli, KeepRootsKeepsTheNamedFoldersThemselves)
{
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        TDeleteFixture f;
        QStringList args{u"delete"_s, u"--yes"_s, u"--json"_s};
        if (keep)
            args.append(u"--keep-roots"_s);
        const TRun run = RunCli(args + QStringList{f.FTree.Path(u"A"_s), f.FTree.Path(u"C"_s)});
        ASSERT_EQ(run.FExit, 0) << Show(run);
        const QStringList removed = Strings(Json(run).object().value(u"removed"_s));
        if (keep) {
            EXPECT_EQ(removed, QStringList{f.FTree.Path(u"A/B"_s)});
            EXPECT_TRUE(f.FTree.IsFolder("A") && f.FTree.IsFolder("C"));
            EXPECT_FALSE(f.FTree.Exists("A/B"));
            EXPECT_FALSE(RecordedPaths(RestoreIni(f.FHome)).contains(f.FTree.Path(u"A"_s)));
        } else {
            EXPECT_EQ(removed, (QStringList{f.FTree.Path(u"A"_s), f.FTree.Path(u"C"_s)}));
            EXPECT_FALSE(f.FTree.Exists("A") || f.FTree.Exists("C"));
        }
    }
}

// A tree reached through a linked parent, or through a link as the last component, is scanned,
// deleted and restored under its real path; a link inside it stays content, never followed.
TEST(QuilletCli, ARootThroughALinkIsDeletedAndRestoredUnderItsRealPath)
{
    const struct
    {
        const char* FName;
        const char* FArg; // relative to the tree
    } cases[] = {{"LinkedParent", "LinkedParent/T"}, {"LinkItself", "LinkToT"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.FName);
        TConfigHome home;
        TTempTree tree;
        tree.Dir("real/T/x");
        tree.Dir("real/T/y/z");
        tree.Dir("real/T/L");
        tree.Dir("elsewhere/empty");
        tree.Link("real/T/L/link", tree.Bytes("elsewhere")); // so T and L are not empty
        tree.Link("LinkedParent", tree.Bytes("real"));
        tree.Link("LinkToT", tree.Bytes("real/T"));
        const QString arg = tree.Path(QString::fromLatin1(c.FArg));

        const TRun scan = RunCli({u"scan"_s, arg});
        ASSERT_EQ(scan.FExit, 0) << Show(scan);
        EXPECT_EQ(Lines(scan.FOut).size(), 2) << Show(scan);
        EXPECT_TRUE(scan.FOut.startsWith(QFile::encodeName(tree.Path(u"real/T/x"_s)) + '\t'))
            << Show(scan);

        const TRun del = RunCli({u"delete"_s, u"--yes"_s, u"--json"_s, arg});
        ASSERT_EQ(del.FExit, 0) << Show(del);
        EXPECT_EQ(Strings(Json(del).object().value(u"removed"_s)),
                  (QStringList{tree.Path(u"real/T/x"_s), tree.Path(u"real/T/y"_s)}));
        EXPECT_FALSE(tree.Exists("real/T/x") || tree.Exists("real/T/y"));
        EXPECT_TRUE(tree.IsFolder("real/T/L") && tree.IsFolder("elsewhere/empty"));
        EXPECT_EQ(RecordedPaths(RestoreIni(home)),
                  (QSet<QString>{tree.Path(u"real/T/x"_s), tree.Path(u"real/T/y"_s),
                                 tree.Path(u"real/T/y/z"_s)}));

        const TRun restore = RunCli({u"restore"_s, u"1"_s});
        ASSERT_EQ(restore.FExit, 0) << Show(restore);
        EXPECT_TRUE(tree.IsFolder("real/T/x") && tree.IsFolder("real/T/y/z"));
    }
}

// The system's folders below a system root of the test's own: whatever the root, nothing inside
// them is offered or removed, and each such root is named on standard error with the reason;
// a home inside a tree is scanned below it.
TEST(QuilletCli, TheSystemsFoldersStayWhateverTheRoot)
{
    TConfigHome config;
    TTempTree sys;
    for (const char* dir : {"var/lib/dpkg/updates", "var/lib/dpkg/parts", "usr/share/empty",
                            "etc/apt/x", "var/home/me/Old"})
        sys.Dir(dir);
    const TEnvGuard systemRoot("QUILLET_TEST_SYSTEM_ROOT", QFile::encodeName(sys.Root()));
    const TEnvGuard homeEnv("HOME", QFile::encodeName(sys.Path(u"var/home/me"_s)));
    // From above, the walk goes into var only along the way to the home.
    for (const char* root : {"", "var"}) {
        SCOPED_TRACE(root);
        const TRun scan = RunCli({u"scan"_s, sys.Path(QString::fromLatin1(root))});
        EXPECT_EQ(scan.FExit, 0) << Show(scan);
        EXPECT_TRUE(scan.FOut.startsWith(QFile::encodeName(sys.Path(u"var/home/me/Old"_s)) + '\t'))
            << Show(scan);
        EXPECT_EQ(scan.FOut.count('\n'), 1) << Show(scan);
    }
    for (const char* root : {"var/lib", "var/lib/dpkg", "usr/share", "etc/apt"}) {
        SCOPED_TRACE(root);
        const QString path = sys.Path(QString::fromLatin1(root));
        const TRun scan = RunCli({u"scan"_s, path});
        EXPECT_EQ(scan.FExit, 0) << Show(scan);
        EXPECT_TRUE(scan.FOut.isEmpty()) << Show(scan);
        const TRun del = RunCli({u"delete"_s, u"--yes"_s, path});
        EXPECT_EQ(del.FExit, 0) << Show(del);
        const QByteArray note = "quillet-cli: " + QFile::encodeName(QDir::cleanPath(path)) +
                                ": it " + (std::strchr(root, '/') ? "lies inside" : "is");
        EXPECT_TRUE(scan.FErr.startsWith(note)) << Show(scan);
        EXPECT_EQ(scan.FErr.count('\n'), 1) << Show(scan);
    }
    for (const char* kept : {"var/lib/dpkg/updates", "var/lib/dpkg/parts", "usr/share/empty"})
        EXPECT_TRUE(sys.IsFolder(kept)) << kept;

    const TRun home = RunCli({u"delete"_s, u"--yes"_s, u"--json"_s, sys.Path(u"var/home/me"_s)});
    ASSERT_EQ(home.FExit, 0) << Show(home);
    EXPECT_EQ(Strings(Json(home).object().value(u"removed"_s)),
              QStringList{sys.Path(u"var/home/me/Old"_s)});
    EXPECT_TRUE(
        home.FErr.startsWith("quillet-cli: " + QFile::encodeName(sys.Path(u"var/home/me"_s)) +
                             ": it is the home folder"))
        << Show(home);
}

// An unreadable folder is content, named on standard error, and the scan ends with 3.
TEST(QuilletCli, AScanNamesTheFoldersItCannotRead)
{
    if (!RunningAsRoot())
        GTEST_SKIP() << "needs root to run the tool as another user";
    TConfigHome home;
    QFile::setPermissions(home.Path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                           QFileDevice::ExeOther);
    TTempTree tree;
    tree.Dir("Parent/Locked/inner");
    tree.Dir("Free");
    tree.OpenToEveryone();
    QFile::setPermissions(tree.Path(u"Parent/Locked"_s),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    for (const QString& command : {u"scan"_s, u"delete"_s}) {
        QStringList args{command, tree.Root()};
        if (command == u"delete"_s)
            args.insert(1, u"--dry-run"_s);
        const TRun run = RunCli(args, true);
        EXPECT_EQ(run.FExit, 3) << Show(run);
        EXPECT_EQ(Lines(run.FOut).size(), 1) << Show(run);
        EXPECT_TRUE(Lines(run.FOut).value(0).startsWith(tree.Path(u"Free"_s))) << Show(run);
        EXPECT_EQ(QString::fromUtf8(run.FErr), u"quillet-cli: cannot read "_s +
                                                   tree.Path(u"Parent/Locked"_s) +
                                                   u": Permission denied\n"_s)
            << Show(run);
    }
}

// A data folder on a read-only filesystem: nothing can take a store's lock or write it.
TEST(QuilletCli, ReadOnlyDataFolderRefusesEveryChange)
{
    TDeleteFixture f;
    QDir().mkpath(f.FHome.DataFolder());
    TMountGuard mount(QFile::encodeName(f.FHome.DataFolder()).toStdString());
    if (!mount.Mounted())
        GTEST_SKIP() << mount.Why();
    PutFile(RestoreIni(f.FHome), "[old]\r\nA0=/gone/A\r\n\r\n");
    PutFile(ExclusionIni(f.FHome), "/x\r\n");
    const QByteArray data = QFile::encodeName(f.FHome.DataFolder());
    ASSERT_EQ(::mount(nullptr, data.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);

    for (const QStringList& args :
         {Args({u"delete"_s, u"--yes"_s, f.FTree.Root()}), Args({u"forget"_s, u"1"_s}),
          Args({u"exclusions"_s, u"add"_s, u"/y"_s}), Args({u"exclusions"_s, u"clear"_s})}) {
        const TRun run = RunCli(args);
        EXPECT_EQ(run.FExit, 2) << args.join(u' ').toStdString() << "\n" << Show(run);
    }
    EXPECT_TRUE(f.FTree.IsFolder("A/B") && f.FTree.IsFolder("C"));
    EXPECT_EQ(RestorePointPaths(RestoreIni(f.FHome)), (QList<QStringList>{{u"/gone/A"_s}}));
    EXPECT_EQ(FileBytes(ExclusionIni(f.FHome)), "/x\r\n");
}

// A store that cannot be rewritten (its disk is full, its lock still to be had): forget, and
// restore once every folder is back, name the file and the reason and keep the point.
TEST(QuilletCli, FailedEraseNamesTheFileAndTheReason)
{
    for (const char* command : {"forget", "restore"}) {
        SCOPED_TRACE(command);
        TConfigHome home;
        TTempTree tree;
        QDir().mkpath(home.DataFolder());
        TMountGuard mount(QFile::encodeName(home.DataFolder()).toStdString(), "64k");
        if (!mount.Mounted())
            GTEST_SKIP() << mount.Why();
        // The point that stays makes the rewritten file need room that is not there.
        const QByteArray old =
            "[kept]\r\nK0=/kept/K\r\n\r\n[old]\r\nA0=" + QFile::encodeName(tree.Path(u"Back"_s)) +
            "\r\n\r\n";
        PutFile(RestoreIni(home), old);
        ASSERT_TRUE(mount.FillUp()) << mount.Why();

        const TRun run = RunCli({QString::fromLatin1(command), u"1"_s});
        EXPECT_EQ(run.FExit, 2) << Show(run);
        const QString err = QString::fromLocal8Bit(run.FErr);
        EXPECT_TRUE(err.contains(RestoreIni(home) + u": "_s)) << Show(run);
        EXPECT_TRUE(err.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << Show(run);
        EXPECT_EQ(FileBytes(RestoreIni(home)), old);
    }
}

// A folder whose parent the user may not write cannot be removed: the delete says so, keeps
// the point, and ends with 1.
TEST(QuilletCli, FolderThatCannotBeRemovedEndsWithOne)
{
    if (!RunningAsRoot())
        GTEST_SKIP() << "needs root to run the tool as another user";
    TConfigHome home;
    QFile::setPermissions(home.Path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                           QFileDevice::WriteOther | QFileDevice::ExeOther);
    TTempTree tree;
    tree.Dir("Locked/Inner");
    tree.Dir("Free");
    tree.File("keep"); // so the root itself is no row
    tree.OpenToEveryone();
    // Others may enter and list Locked but not change it; the root stays writable for them.
    QFile::setPermissions(tree.Path(u"Locked"_s),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                              QFileDevice::ReadOther | QFileDevice::ExeOther);
    QFile::setPermissions(tree.Root(),
                          QFileInfo(tree.Root()).permissions() | QFileDevice::WriteOther);

    const TRun run = RunCli({u"delete"_s, u"--yes"_s, u"--json"_s, tree.Root()}, true);
    ASSERT_EQ(run.FExit, 1) << Show(run);
    const QJsonObject outcome = Json(run).object();
    EXPECT_EQ(Strings(outcome.value(u"removed"_s)), QStringList{tree.Path(u"Free"_s)});
    EXPECT_EQ(Strings(outcome.value(u"notRemoved"_s)), QStringList{tree.Path(u"Locked"_s)});
    EXPECT_EQ(outcome.value(u"why"_s).toObject().value(tree.Path(u"Locked"_s)).toString(),
              QString::fromLocal8Bit(std::strerror(EACCES)));
    EXPECT_TRUE(tree.IsFolder("Locked/Inner"));
    EXPECT_TRUE(RecordedPaths(RestoreIni(home)).contains(tree.Path(u"Free"_s)));
}

// A point whose folder cannot be made again (a file stands where a parent should be) is kept.
TEST(QuilletCli, RestoreThatCannotRecreateEveryFolderKeepsThePoint)
{
    TConfigHome home;
    TTempTree tree;
    tree.File("F", "x");
    tree.Dir("G");
    // Values edited by hand that no deletion writes are not made either, as they read or
    // otherwise.
    const QString relative = u"quillet-relative-%1/sub"_s.arg(QCoreApplication::applicationPid());
    // A byte the file's encoding does not hold reads as a replacement character: not the name
    // deleted, so never made.
    const QStringList refused{relative, tree.Path(u"G/../H"_s), tree.Path(u"G/bad\uFFFD"_s)};
    const QString ini = u"[p]\r\nA0=%1\r\nB1=%2\r\nC2=%3\r\nD3=%4\r\nE4=%5\r\n\r\n"_s.arg(
        tree.Path(u"F/sub"_s), tree.Path(u"G/new"_s), refused[0], refused[1],
        tree.Path(u"G/bad@"_s));
    PutFile(RestoreIni(home), ini.toUtf8().replace("bad@", "bad\xff"));

    const TRun run = RunCli({u"restore"_s, u"--json"_s, u"1"_s});
    ASSERT_EQ(run.FExit, 1) << Show(run);
    const QJsonObject outcome = Json(run).object();
    EXPECT_EQ(Strings(outcome.value(u"notRestored"_s)),
              QStringList{tree.Path(u"F/sub"_s)} + refused);
    EXPECT_FALSE(outcome.value(u"erased"_s).toBool());
    EXPECT_TRUE(tree.IsFolder("G/new"));
    EXPECT_FALSE(tree.Exists("H"));
    EXPECT_FALSE(QFileInfo::exists(relative.section(u'/', 0, 0)));
    EXPECT_EQ(QDir(tree.Path(u"G"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{u"new"_s});
    EXPECT_EQ(RestorePointPaths(RestoreIni(home)).value(0).size(), 5);
}

// A folder on the path swapped for a link after the delete: the restore makes nothing where the
// link leads, says that those folders were not restored, and keeps the point.
TEST(QuilletCli, ARestoreNeverGoesThroughALinkSwappedIntoItsPath)
{
    TConfigHome home;
    TTempTree tree;
    tree.File("keep");
    tree.Dir("P/A/B");
    const TRun del = RunCli({u"delete"_s, u"--yes"_s, tree.Root()});
    ASSERT_EQ(del.FExit, 0) << Show(del);
    ASSERT_FALSE(tree.Exists("P"));
    tree.Dir("Outside");
    tree.Link("P", tree.Bytes("Outside"));

    const TRun run = RunCli({u"restore"_s, u"--json"_s, u"1"_s});
    ASSERT_EQ(run.FExit, 1) << Show(run);
    const QJsonObject outcome = Json(run).object();
    QStringList notRestored = Strings(outcome.value(u"notRestored"_s));
    notRestored.sort();
    EXPECT_EQ(notRestored,
              (QStringList{tree.Path(u"P"_s), tree.Path(u"P/A"_s), tree.Path(u"P/A/B"_s)}));
    EXPECT_TRUE(Strings(outcome.value(u"restored"_s)).isEmpty());
    EXPECT_FALSE(outcome.value(u"erased"_s).toBool());
    EXPECT_TRUE(QDir(tree.Path(u"Outside"_s)).isEmpty()) << "made through the link";
    EXPECT_EQ(RestorePointPaths(RestoreIni(home)).value(0).size(), 3);
}

// A line edited into Restore.ini that the writer cannot keep: the delete says which line of
// which file and what to do, and deletes nothing.
TEST(QuilletCli, DeleteNamesAStoreLineItCannotKeep)
{
    TDeleteFixture f;
    const QByteArray edited = "[Old]\r\nA0=/old\ttab\r\n";
    PutFile(RestoreIni(f.FHome), edited);
    const TRun run = RunCli({u"delete"_s, u"--yes"_s, f.FTree.Root()});
    EXPECT_EQ(run.FExit, 2) << Show(run);
    const QString err = QString::fromUtf8(run.FErr);
    EXPECT_TRUE(err.contains(RestoreIni(f.FHome) + u": line 2 "_s)) << Show(run);
    EXPECT_TRUE(err.contains(u"edit that line"_s)) << Show(run);
    EXPECT_TRUE(f.FTree.IsFolder("A/B") && f.FTree.IsFolder("C"));
    EXPECT_EQ(FileBytes(RestoreIni(f.FHome)), edited);
}

// The re-creation pauses after each folder, so an interrupt lands between folders.
TEST(QuilletCli, InterruptedRestoreEndsWith130AndKeepsThePoint)
{
    TConfigHome home;
    TTempTree tree;
    QString ini = u"[p]\r\n"_s;
    for (int i = 0; i < 40; ++i)
        ini += u"F%1=%2\r\n"_s.arg(i).arg(tree.Path(u"F%1"_s.arg(i)));
    PutFile(RestoreIni(home), (ini + u"\r\n"_s).toLocal8Bit());

    QProcess process;
    process.start(CliBinary(), {u"restore"_s, u"p"_s});
    ASSERT_TRUE(process.waitForStarted(30000));
    for (int wait = 0; wait < 3000 && !tree.IsFolder("F0"); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    const TRun run = Finish(process);
    EXPECT_EQ(run.FExit, 130) << Show(run);
    EXPECT_TRUE(tree.IsFolder("F0"));
    EXPECT_FALSE(tree.IsFolder("F39")) << "the restore went on after the interrupt";
    EXPECT_EQ(RestorePointPaths(RestoreIni(home)).value(0).size(), 40);
}

// Ctrl-C during the removal stops it between folders; the restore point then holds exactly the
// folders that are gone. The removal of many rows gives the interrupt a window to land in.
TEST(QuilletCli, InterruptedDeleteKeepsAPointOfWhatIsGone)
{
    constexpr int KRows = 5000;
    TConfigHome home;
    TTempTree tree;
    tree.File("keep");
    for (int i = 0; i < KRows; ++i)
        tree.Dir("R" + std::to_string(i) + "/in");

    QProcess process;
    process.start(CliBinary(), {u"delete"_s, u"--yes"_s, u"--json"_s, tree.Root()});
    ASSERT_TRUE(process.waitForStarted(30000));
    // The point is on disk before the first folder goes.
    bool ended = false;
    while (!ended && !QFileInfo::exists(RestoreIni(home)))
        ended = process.waitForFinished(1); // also drains its output, so it never blocks on it
    if (!ended)
        ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    const TRun run = Finish(process);
    if (run.FExit == 0)
        GTEST_SKIP() << "the removal ended before the interrupt came:\n"
                     << Show(run).substr(0, 400);
    ASSERT_EQ(run.FExit, 130) << Show(run);

    QSet<QString> gone;
    for (int i = 0; i < KRows; ++i) {
        const std::string row = "R" + std::to_string(i);
        for (const std::string& folder : {row, row + "/in"})
            if (!tree.Exists(folder))
                gone.insert(tree.Path(QString::fromStdString(folder)));
    }
    EXPECT_LT(gone.size(), 2 * KRows) << "nothing was left for the interrupt to stop";
    EXPECT_EQ(RecordedPaths(RestoreIni(home)), gone);
    qsizetype rowsGone = 0;
    for (const QString& path : gone)
        rowsGone += path.endsWith(u"/in"_s) ? 0 : 1;
    EXPECT_EQ(Strings(Json(run).object().value(u"removed"_s)).size(), rowsGone);
}

// The question on a terminal: only "y" deletes. `script` gives the tool a terminal.
TEST(QuilletCli, DeleteAsksOnATerminal)
{
    if (QStandardPaths::findExecutable(u"script"_s).isEmpty())
        GTEST_SKIP() << "script (util-linux) is not installed";
    for (const bool answerYes : {false, true}) {
        TDeleteFixture f;
        QProcess process;
        const QString command = u"'%1' delete '%2'"_s.arg(CliBinary(), f.FTree.Root());
        process.start(u"script"_s, {u"-qec"_s, command, u"/dev/null"_s});
        ASSERT_TRUE(process.waitForStarted(30000));
        process.write(answerYes ? "y\n" : "n\n");
        const TRun run = Finish(process);
        EXPECT_EQ(run.FExit, 0) << Show(run);
        EXPECT_TRUE(run.FOut.contains("[y/N]")) << Show(run);
        EXPECT_EQ(f.FTree.Exists("C"), !answerYes) << Show(run);
        EXPECT_EQ(QFileInfo::exists(RestoreIni(f.FHome)), answerYes);
    }
}

TEST(QuilletCli, ExclusionsKeepTheListAsTheProgramDoes)
{
    TConfigHome home;
    TTempTree tree;
    PutFile(ExclusionIni(home), "/kept\r\n\r\n");
    struct TStep
    {
        QStringList FArgs;
        QStringList FList; // the file's entries afterwards
    };
    const QString here = tree.Path(u"sub"_s);
    // Scans name real paths: an entry made through a link names the real folder.
    tree.Dir("real/E");
    tree.Link("link", tree.Bytes("real"));
    const TStep steps[] = {
        {{u"add"_s, here, u"/kept"_s}, {u"/kept"_s, u""_s, here, u"/kept"_s}},
        {{u"remove"_s, u"/kept"_s}, {u""_s, here}},
        {{u"list"_s}, {u""_s, here}},
        {{u"add"_s, tree.Path(u"link/E"_s)}, {u""_s, here, tree.Path(u"real/E"_s)}},
        {{u"clear"_s}, {}},
    };
    for (const TStep& step : steps) {
        const TRun run = RunCli(QStringList{u"exclusions"_s} + step.FArgs);
        ASSERT_EQ(run.FExit, 0) << Show(run);
        QStringList list;
        LoadExclusionList(TAppFrame(), list);
        EXPECT_EQ(list, step.FList) << step.FArgs.join(u' ').toStdString();
    }
    EXPECT_EQ(FileBytes(ExclusionIni(home)), QByteArray());
}

// A name or an argument holding control characters reaches the terminal only as visible
// escapes, in results and in messages alike; --json keeps the exact text.
TEST(QuilletCli, ControlCharactersAreShownAsEscapesNeverSentToTheTerminal)
{
    TConfigHome home;
    TTempTree tree;
    tree.Dir("\x1b[2Jwipe");
    const QString c1 = tree.Path(u"a\u009b31mred"_s);
    PutFile(ExclusionIni(home), "/x/\x1b]0;title\x07\r\n");
    PutFile(RestoreIni(home), "[20.12.2026 10:00:00]\r\nred0=" + c1.toUtf8() + "\r\n\r\n");
    struct TCase
    {
        const char* FName;
        QStringList FArgs;
        QString FShown;
    };
    const TCase cases[] = {
        {"a root whose name holds ESC",
         {u"scan"_s, tree.Path(u"\x1b[2Jwipe"_s)},
         tree.Path(u"\\x1b[2Jwipe"_s)},
        {"a folder argument that is not there",
         {u"delete"_s, u"--dry-run"_s, tree.Path(u"gone\x7f"_s)},
         u"gone\\x7f"_s},
        {"an exclusion entry", {u"exclusions"_s, u"list"_s}, u"/x/\\x1b]0;title\\x07"_s},
        {"a restore point's folder", {u"show"_s, u"1"_s}, tree.Path(u"a\\x9b31mred"_s)},
        {"an unknown command", {u"\x1b[31m"_s}, u"\"\\x1b[31m\""_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.FName);
        const TRun run = RunCli(c.FArgs);
        const QByteArray shown = run.FOut + run.FErr;
        EXPECT_TRUE(shown.contains(QFile::encodeName(c.FShown))) << Show(run);
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const auto b = static_cast<unsigned char>(shown[i]);
            const bool c0 = b < 0x20 && b != '\n' && b != '\t';
            const bool c1Utf8 = b == 0xC2 && i + 1 < shown.size() &&
                                static_cast<unsigned char>(shown[i + 1]) >= 0x80 &&
                                static_cast<unsigned char>(shown[i + 1]) <= 0x9F;
            EXPECT_FALSE(c0 || b == 0x7F || c1Utf8) << "byte " << i << "\n" << Show(run);
        }
    }
    const TRun json = RunCli({u"show"_s, u"--json"_s, u"1"_s});
    ASSERT_EQ(json.FExit, 0) << Show(json);
    EXPECT_EQ(Strings(Json(json).object().value(u"folders"_s)), QStringList{c1});
}

// A replaced store file is on the disk only once its folder is: the system call trace of a
// write shows the folder synced after the new file took its name, for a new file and for one
// that replaces an old one.
TEST(QuilletCli, AStoreWriteSyncsTheFolderAfterTheNewFileTakesItsName)
{
    const QString strace = QStandardPaths::findExecutable(u"strace"_s);
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed";
    TConfigHome home;
    ASSERT_TRUE(QDir().mkpath(home.DataFolder()));
    const QString folder = QFileInfo(home.DataFolder()).canonicalFilePath();
    const QString trace = home.Path() + u"/trace"_s;
    for (const char* round : {"a new file", "a file replaced"}) {
        SCOPED_TRACE(round);
        QProcess process;
        // The leak checker of a sanitized build refuses to run under a tracer.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"ASAN_OPTIONS"_s,
                           environment.value(u"ASAN_OPTIONS"_s) + u":detect_leaks=0"_s);
        process.setProcessEnvironment(environment);
        process.start(strace, {u"-f"_s, u"-qq"_s, u"-y"_s, u"-o"_s, trace, u"-e"_s,
                               u"trace=fsync,fdatasync,rename,renameat,renameat2,link,linkat"_s,
                               CliBinary(), u"exclusions"_s, u"add"_s, u"/x"_s});
        ASSERT_TRUE(process.waitForStarted(30000));
        process.closeWriteChannel();
        const TRun run = Finish(process);
        if (run.FExit != 0 && run.FErr.contains("ptrace"))
            GTEST_SKIP() << "strace cannot trace here: " << run.FErr.toStdString();
        ASSERT_EQ(run.FExit, 0) << Show(run);
        // The last call that gave the file its name, then a sync of the folder after it.
        const QStringList calls = Lines(FileBytes(trace));
        const QString named = u"/Exclusion.ini\", "_s;
        const QString tail = u"/Exclusion.ini\")"_s;
        qsizetype renamed = -1;
        for (qsizetype i = 0; i < calls.size(); ++i) {
            const QString& call = calls[i];
            if ((call.contains(named) || call.contains(tail)) && call.endsWith(u"= 0"_s) &&
                (call.contains(u" rename"_s) || call.contains(u" link"_s)))
                renamed = i;
        }
        ASSERT_GE(renamed, 0) << FileBytes(trace).toStdString();
        const QString folderSync = u"fsync("_s;
        const QString folderFd = u"<"_s + folder + u">) = 0"_s;
        bool synced = false;
        for (qsizetype i = renamed + 1; i < calls.size(); ++i)
            synced = synced || (calls[i].contains(folderSync) && calls[i].contains(folderFd));
        EXPECT_TRUE(synced) << FileBytes(trace).toStdString();
    }
}

// A change waits for whoever holds the store's lock, here flock(1) standing in for the program,
// and is made after the holder let go.
TEST(QuilletCli, AChangeWaitsForTheStoresLockHolder)
{
    if (QStandardPaths::findExecutable(u"flock"_s).isEmpty())
        GTEST_SKIP() << "flock (util-linux) is not installed";
    TConfigHome home;
    PutFile(ExclusionIni(home), "/first\r\n");
    const QString marker = home.Path() + u"/released"_s;
    QProcess holder;
    holder.start(u"flock"_s, {ExclusionIni(home) + u".lock"_s, u"-c"_s,
                              u"touch '%1.held'; sleep 1; touch '%1'"_s.arg(marker)});
    ASSERT_TRUE(holder.waitForStarted(30000));
    for (int wait = 0; wait < 3000 && !QFileInfo::exists(marker + u".held"_s); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    const TRun run = RunCli({u"exclusions"_s, u"add"_s, u"/second"_s});
    EXPECT_EQ(run.FExit, 0) << Show(run);
    EXPECT_TRUE(QFileInfo::exists(marker)) << "the change did not wait for the lock";
    EXPECT_EQ(FileBytes(ExclusionIni(home)), "/first\r\n/second\r\n");
    holder.waitForFinished();
}

// The program's delete and exclude paths (the core functions its commands run) and quillet-cli
// writing the same store files at the same time, for a few hundred rounds: every restore point
// and every exclusion entry that was written is still there at the end, and every point that
// was forgotten is gone.
TEST(QuilletCli, ConcurrentWritersLoseNoRestorePointOrExclusionEntry)
{
    constexpr int KRounds = 200;
    TConfigHome home;
    TTempTree tree;
    QString seeds;
    for (int i = 0; i < KRounds; ++i) {
        tree.Dir("cli" + std::to_string(i) + "/E"); // the root goes too: it holds nothing else
        tree.Dir("prog" + std::to_string(i) + "/E");
        seeds += u"[seed %1]\r\nS0=/seed/%1\r\n\r\n"_s.arg(i);
    }
    PutFile(RestoreIni(home), seeds.toLocal8Bit());

    const QString loop = u"for i in $(seq 0 %1); do \"$0\" %2 || exit 1; done"_s.arg(KRounds - 1);
    const QString root = tree.Root();
    const QStringList children = {
        loop.arg(u"exclusions add /cli/$i"_s),
        loop.arg(u"delete --yes '%1'/cli$i"_s.arg(root)),
        loop.arg(u"forget \"seed $i\""_s),
    };
    TCliLoops loops(children);

    const TAppFrame frame;
    TQuilletThread worker;
    worker.Initialize();
    worker.start();
    for (int i = 0; i < KRounds; ++i) {
        const TDeletionOutcome outcome =
            DeleteAsTheProgramDoes(worker, frame, tree.Path(u"prog%1/"_s.arg(i)));
        ASSERT_TRUE(outcome.FPointWritten && outcome.FFailed.isEmpty()) << i;
        UpdateExclusionList(frame, [i](QStringList& list) { list.append(u"/prog/%1"_s.arg(i)); });
    }
    loops.Finish();

    QStringList exclusions;
    LoadExclusionList(frame, exclusions);
    const QSet<QString> entries(exclusions.cbegin(), exclusions.cend());
    const QSet<QString> recorded = RecordedPaths(RestoreIni(home));
    for (int i = 0; i < KRounds; ++i) {
        EXPECT_TRUE(entries.contains(u"/cli/%1"_s.arg(i))) << i;
        EXPECT_TRUE(entries.contains(u"/prog/%1"_s.arg(i))) << i;
        EXPECT_TRUE(recorded.contains(tree.Path(u"cli%1"_s.arg(i)))) << i;
        EXPECT_TRUE(recorded.contains(tree.Path(u"prog%1/E"_s.arg(i)))) << i;
        EXPECT_FALSE(recorded.contains(u"/seed/%1"_s.arg(i))) << i;
    }
    EXPECT_EQ(exclusions.size(), 2 * KRounds);
}

// The program's delete path (the core function its command runs) and quillet-cli each deleting
// in a loop, many of them within one second, while a third loop forgets the newest point: every
// point left names exactly the folders its own deletion removed, and every deletion's point is
// either left or was forgotten.
TEST(QuilletCli, ConcurrentDeletionsEachKeepAPointOfTheirOwn)
{
    constexpr int KRounds = 150;
    TConfigHome home;
    TTempTree tree;
    for (int i = 0; i < KRounds; ++i) {
        tree.Dir("cli" + std::to_string(i) + "/E");
        tree.Dir("prog" + std::to_string(i) + "/E");
    }
    const QString root = tree.Root();
    const QString forgotten = home.Path() + u"/forgotten.txt"_s;
    const QString loop = u"for i in $(seq 0 %1); do \"$0\" %2; done"_s.arg(KRounds - 1);
    TCliLoops loops(
        {loop.arg(u"delete --yes '%1'/cli$i || exit 1"_s.arg(root)), loop.arg(u"forget 1"_s)},
        {QProcess::nullDevice(), forgotten});
    const TAppFrame frame;
    TQuilletThread worker;
    worker.Initialize();
    worker.start();
    for (int i = 0; i < KRounds; ++i) {
        const TDeletionOutcome outcome =
            DeleteAsTheProgramDoes(worker, frame, tree.Path(u"prog%1/"_s.arg(i)));
        ASSERT_TRUE(outcome.FPointWritten && outcome.FFailed.isEmpty()) << i;
    }
    loops.Finish();

    const qsizetype erased = FileBytes(forgotten).count("restore point erased: ");
    const QList<TRestorePoint> points = ReadRestorePoints(RestoreIni(home));
    EXPECT_EQ(points.size() + erased, 2 * KRounds);
    QSet<QString> names, deletions;
    for (const TRestorePoint& point : points) {
        EXPECT_FALSE(names.contains(point.FName)) << point.FName.toStdString();
        names.insert(point.FName);
        QStringList paths = point.Paths();
        paths.sort();
        ASSERT_EQ(paths.size(), 2) << paths.join(u' ').toStdString();
        EXPECT_EQ(paths[1], paths[0] + u"/E"_s);
        const QString folder = paths[0].mid(root.size() + 1);
        EXPECT_TRUE(folder.startsWith(u"cli"_s) || folder.startsWith(u"prog"_s))
            << folder.toStdString();
        EXPECT_FALSE(deletions.contains(folder)) << "two points name " << folder.toStdString();
        deletions.insert(folder);
    }
}

} // namespace
