// SPDX-License-Identifier: MIT
#include "common/AppFrame_New.h"
#include "common/JunkStore.h"

#include "tests/support/ConfigHome.h"
#include "tests/support/ToolRun.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Runs the built command line tools as child processes and checks their exit codes, their output
// and the files they leave behind. The tests of the junk list go through RunJunk and read the
// store back, either as raw bytes at JunkIni or parsed through Listed; the scan, delete and
// restore tests go through RunBin and look at the trees and the Trash as well. Neither runner nor
// Listed is given a home, so each test makes its TConfigHome before it calls them.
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
    // Reads the store in the test's own process with the program's loader, so a step passes only
    // if what quillet-cli wrote is also what the program would read.
    QStringList list;
    LoadJunkList(TAppFrame(), list);
    return list;
}

// All steps work on one store and each expects the list the step before it left, so their order
// matters. A wrong exit code ends the test, since the later expectations would then mean nothing.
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
    // The first step gives no action and prints the six defaults. Adding "*.bak" twice beside the
    // listed "Thumbs.db" gives one new entry, so 6 becomes 7; the removals then leave 5, 4 and 0.
    // Only the printing steps expect output, and the second of them prints an empty list.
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
    // Runs after the reset step, so the array must have as many entries as the defaults.
    const TToolRun json = RunJunk({u"list"_s, u"--json"_s});
    ASSERT_EQ(json.FExit, 0) << Show(json);
    EXPECT_EQ(QJsonDocument::fromJson(json.FOut).array().toVariantList().size(), defaults.size());
}

TEST(QuilletCliJunk, RefusesBadArgumentsAndChangesNothing)
{
    TConfigHome home;
    PutFile(JunkIni(home), "kept\r\n");
    // Two cases pair a good argument with a bad one: "ok" with an empty pattern, and "kept" with
    // "absent". With the byte check below they show that a command is refused as a whole, not
    // applied up to the bad argument.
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
    // Makes a directory at the store's own path. Unlike permission bits, this also stops a test
    // run by root from reading it as a file.
    ASSERT_TRUE(QDir().mkpath(JunkIni(home)));
    // One command that reads, one that changes and one that replaces the list: even reset, which
    // needs none of the old entries, has to refuse.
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
    // The shell runs while flock holds the lock: it makes "released.held" at once, and "released"
    // a second later, just before it ends and the lock goes free.
    holder.start(u"flock"_s, {JunkIni(home) + u".lock"_s, u"-c"_s,
                              u"touch '%1.held'; sleep 1; touch '%1'"_s.arg(marker)});
    ASSERT_TRUE(holder.waitForStarted(30000));
    // The command may start only once the lock is taken, or it could get there first and prove
    // nothing. The loop also stops if the holder ends early, so it cannot spin forever.
    while (!QFileInfo::exists(marker + u".held"_s) && holder.state() != QProcess::NotRunning)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const TToolRun run = RunJunk({u"add"_s, u"second"_s});
    EXPECT_EQ(run.FExit, 0) << Show(run);
    // The marker is made under the lock, so a command that waited must find it there when it ends.
    EXPECT_TRUE(QFileInfo::exists(marker)) << "the change did not wait for the lock";
    EXPECT_EQ(FileBytes(JunkIni(home)), "first\r\nsecond\r\n");
    holder.waitForFinished();
}

} // namespace

namespace {

TToolRun RunBin(const char* binary, const QStringList& args)
{
    // Standard input is closed, so a tool that asks a question gets no answer instead of holding
    // up the test.
    return RunTool(QString::fromUtf8(binary), args,
                   {.FWorkDir = {}, .FAsNobody = false, .FCloseInput = true, .FFinishMs = 120000});
}

QByteArray Slurp(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives a marker text, so that it is not taken for an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

} // namespace

// The junk column and key are there with --junk only; without it each output is the one the
// tools always gave, and a folder of junk is content.
TEST(QuilletCliJunk, TheOutputsCountJunkOnlyWhenAsked)
{
    TConfigHome home;
    QTemporaryDir dir;
    const QString root = dir.path();
    // Album 1 holds only junk, one file of its own and one in CD1, so it counts 2. Album 2 has a
    // picture and is content in spite of its .DS_Store, so it is in no expected output.
    for (const char* path :
         {"Album 1/Thumbs.db", "Album 1/CD1/desktop.ini", "Album 2/cover.jpg", "Album 2/.DS_Store"})
        PutFile(root + u'/' + QString::fromLatin1(path), "x");
    ASSERT_TRUE(QDir().mkpath(root + u"/Empty"_s));
    const QByteArray date = QDate::currentDate().toString(u"MM/dd/yyyy"_s).toLatin1();
    const QByteArray a1 = QFile::encodeName(root + u"/Album 1"_s);
    const QByteArray empty = QFile::encodeName(root + u"/Empty"_s);
    struct TCase
    {
        const char* FBinary;
        QStringList FArgs;
        QByteArray FWithout; // the output without --junk
        QByteArray FWith;    // and with it
    };
    // Rows sum up a whole tree, hence one line with 2 for Album 1. With --null only the paths
    // come, each ended by a zero byte, with neither date nor count even under --junk.
    const TCase cases[] = {
        {QUILLET_CLI_BIN,
         {u"scan"_s, root},
         empty + '\t' + date + '\n',
         a1 + '\t' + date + "\t2\n" + empty + '\t' + date + "\t0\n"},
        {QUILLET_SCAN_BIN,
         {root},
         empty + '\t' + date + '\n',
         a1 + '\t' + date + "\t2\n" + empty + '\t' + date + "\t0\n"},
        {QUILLET_SCAN_BIN,
         {u"--raw"_s, root},
         empty + "/\t" + date + '\n',
         {}}, // the scan's own order: checked by line below
        {QUILLET_CLI_BIN, {u"scan"_s, u"--null"_s, root}, empty + '\0', a1 + '\0' + empty + '\0'},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.FArgs.join(u' ').toStdString());
        const TToolRun without = RunBin(c.FBinary, c.FArgs);
        ASSERT_EQ(without.FExit, 0) << Show(without);
        EXPECT_EQ(without.FOut, c.FWithout);
        const TToolRun with = RunBin(c.FBinary, c.FArgs + QStringList{u"--junk"_s});
        ASSERT_EQ(with.FExit, 0) << Show(with);
        // An empty FWith marks the case whose line order is not fixed.
        if (!c.FWith.isEmpty()) {
            EXPECT_EQ(with.FOut, c.FWith);
        } else {
            QList<QByteArray> lines = with.FOut.split('\n');
            // The final newline leaves an empty piece after the split, which would otherwise sort
            // to the front.
            lines.removeAll(QByteArray());
            std::sort(lines.begin(), lines.end());
            // The raw scan lists each folder with its own junk only, so the 2 of Album 1 shows
            // here as 1 and 1. The parent sorts before CD1 because a tab is lower than a letter.
            EXPECT_EQ(lines,
                      (QList<QByteArray>{a1 + "/\t" + date + "\t1", a1 + "/CD1/\t" + date + "\t1",
                                         empty + "/\t" + date + "\t0"}));
        }
    }
    const TToolRun json = RunBin(QUILLET_CLI_BIN, {u"scan"_s, u"--json"_s, u"--junk"_s, root});
    const QJsonArray rows = QJsonDocument::fromJson(json.FOut).array();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][u"junk"_s].toInt(), 2);
    EXPECT_EQ(rows[1][u"junk"_s].toInt(), 0);
    const TToolRun plain = RunBin(QUILLET_SCAN_BIN, {u"--json"_s, root});
    EXPECT_FALSE(plain.FOut.contains("junk")) << plain.FOut.toStdString();
}

// quillet-cli's delete and restore with --junk: the files go to the home Trash with their
// records, and come back with the folders.
TEST(QuilletCliJunk, DeleteAndRestoreTakeTheJunkToTheTrashAndBack)
{
    TConfigHome home;
    QTemporaryDir dir;
    // The tree and the data folder lie side by side, so the Trash is never inside what is scanned,
    // yet on the same filesystem.
    const QString root = dir.path() + u"/top"_s;
    const QString data = dir.path() + u"/data"_s;
    // The child inherits this variable and finds its home Trash through it. It is unset before the
    // first ASSERT, which could leave the test early and pass the value on to later ones.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    PutFile(root + u"/Album/Thumbs.db"_s, "thumbs");
    PutFile(root + u"/Album/Disc/.directory"_s, "[Desktop Entry]\n");
    // Keeps the root itself from being empty, so that Album is the folder that goes.
    PutFile(root + u"/keep.txt"_s, "keep");
    const TToolRun deleted =
        RunBin(QUILLET_CLI_BIN, {u"delete"_s, u"--yes"_s, u"--json"_s, u"--junk"_s, root});
    qunsetenv("XDG_DATA_HOME");
    ASSERT_EQ(deleted.FExit, 0) << Show(deleted);
    const QJsonObject out = QJsonDocument::fromJson(deleted.FOut).object();
    EXPECT_EQ(out[u"junkToTrash"_s].toInt(), 2) << deleted.FOut.toStdString();
    EXPECT_FALSE(QFileInfo::exists(root + u"/Album"_s));
    EXPECT_EQ(Slurp(data + u"/Trash/files/Thumbs.db"_s), "thumbs");
    // The Trash keeps files under their bare names, so only the record tells the way back. Just
    // its start is compared, because the deletion date follows the path.
    EXPECT_TRUE(Slurp(data + u"/Trash/info/.directory.trashinfo"_s)
                    .startsWith("[Trash Info]\nPath=" +
                                QFile::encodeName(root + u"/Album/Disc/.directory"_s)));

    // The restore must look in the same Trash that the delete filled.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    const TToolRun restored = RunBin(QUILLET_CLI_BIN, {u"restore"_s, u"1"_s});
    qunsetenv("XDG_DATA_HOME");
    ASSERT_EQ(restored.FExit, 0) << Show(restored);
    EXPECT_EQ(Slurp(root + u"/Album/Thumbs.db"_s), "thumbs");
    EXPECT_EQ(Slurp(root + u"/Album/Disc/.directory"_s), "[Desktop Entry]\n");
    EXPECT_FALSE(QFileInfo::exists(data + u"/Trash/info/Thumbs.db.trashinfo"_s));
    // Nothing is printed once the only restore point has been erased by its full restore.
    EXPECT_EQ(RunBin(QUILLET_CLI_BIN, {u"points"_s}).FOut, QByteArray());
}
