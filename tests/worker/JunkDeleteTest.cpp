// SPDX-License-Identifier: MIT
// Junk files on their way out and back: a real scan with the junk rule, the delete command's
// sequence (the point with its records, the moves to the Trash, the removal), and the restore
// that moves each file back, on the home volume and on a second one.
#include "common/AppFrame_New.h"
#include "common/JunkMatcher.h"
#include "common/JunkStore.h"
#include "common/RestoreFacts.h"
#include "common/RestoreStore.h"
#include "common/ScanResultRows.h"
#include "platform/fs/Trash.h"
#include "worker/FolderDeletion.h"
#include "worker/PointRestore.h"
#include "worker/Unit_ScanThread.h"

#include "tests/support/ConfigHome.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/MountGuard.h"
#include "tests/support/TempTree.h"
#include "tests/support/WorkerHarness.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A junk file with a content and times of its own, so that its way back shows byte for byte.
void PutJunk(TTempTree& tree, const std::string& relative, const QByteArray& content,
             std::int64_t mtime)
{
    tree.File(relative, content);
    const struct timespec times[2] = {{mtime - 3600, 111}, {mtime, 222333444}};
    ASSERT_EQ(::utimensat(AT_FDCWD, tree.Bytes(relative).c_str(), times, 0), 0);
}

struct stat StatOf(const std::string& path)
{
    struct stat st = {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

std::string ReadAll(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("<none>");
}

std::vector<TScanResultRow> JunkRows(TWorkerHarness& h, const QStringList& roots)
{
    h.Worker().FJunk = TJunkMatcher(DefaultJunkList());
    EXPECT_TRUE(h.Scan(roots));
    TQuilletThread& w = h.Worker();
    std::vector<TScanResultRow> rows = BuildScanResultRows(w.FFound);
    for (TScanResultRow& row : rows)
        row.FChecked = true;
    return rows;
}

TDeletionOutcome Delete(TWorkerHarness& h, const std::vector<TScanResultRow>& rows)
{
    return RunFolderDeletion(h.Worker(), TAppFrame(), rows, [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    });
}

// Restores the only point and returns what did not come back.
QList<TRestoreNote> RestoreOnlyPoint(TWorkerHarness& h, TRestorePoint* shown = nullptr)
{
    const QList<TRestorePoint> points = ReadRestorePoints(TAppFrame());
    EXPECT_EQ(points.size(), 1);
    if (points.isEmpty())
        return {};
    if (shown != nullptr)
        *shown = points[0];
    PrepareRestore(h.Worker(), points[0]);
    h.Worker().StartRecreate();
    EXPECT_TRUE(WaitFor(h.Worker().FRecreateDone));
    return RestoreNotes(h.Worker(), points[0]);
}

std::string InfoOf(const platform::TTrashEntry& entry)
{
    return ReadAll(entry.InfoPath());
}

class JunkDelete : public testing::Test
{
protected:
    TConfigHome FHome;
    TTempTree FTree;
    TEnvGuard FData{"XDG_DATA_HOME", QFile::encodeName(FTree.Path(u"data"_s))};
    std::string FHomeTrash = FTree.Bytes("data/Trash");
};

} // namespace

// The rows count the junk of their whole tree, the point records every file before any moves
// and names its Trash entry after, and the restore brings each back with its times.
TEST_F(JunkDelete, HomeVolumeFilesGoToTheHomeTrashAndComeBackExactly)
{
    PutJunk(FTree, "Music/Album 1/Thumbs.db", "one", 1600000000);
    PutJunk(FTree, "Music/Album 1/CD1/desktop.ini", "two\r\n", 1600000100);
    PutJunk(FTree, "Music/Album 2/._01 \xC3\xA9%.mp3", "three", 1600000200);
    FTree.File("Music/Album 3/cover.jpg", "real");
    PutJunk(FTree, "Music/Album 3/Thumbs.db", "stays", 1600000300);
    const std::vector<std::string> junk = {"Music/Album 1/Thumbs.db",
                                           "Music/Album 1/CD1/desktop.ini",
                                           "Music/Album 2/._01 \xC3\xA9%.mp3"};
    std::vector<struct stat> before;
    for (const std::string& j : junk)
        before.push_back(StatOf(FTree.Bytes(j)));

    TWorkerHarness h;
    std::vector<TScanResultRow> rows = JunkRows(h, {FTree.Path(u"Music"_s) + u'/'});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].FName, u"Album 1"_s);
    EXPECT_EQ(rows[0].JunkCount(), 2);
    EXPECT_EQ(rows[1].JunkCount(), 1);

    const TDeletionOutcome outcome = Delete(h, rows);
    ASSERT_TRUE(outcome.FPointWritten) << outcome.FPointError.toStdString();
    EXPECT_EQ(outcome.FFailed, QStringList());
    EXPECT_EQ(outcome.FJunkTrashed, 3);
    EXPECT_FALSE(FTree.Exists("Music/Album 1"));
    EXPECT_FALSE(FTree.Exists("Music/Album 2"));
    EXPECT_EQ(ReadAll(FTree.Bytes("Music/Album 3/Thumbs.db")), "stays");

    const QList<TRestorePoint> points = ReadRestorePoints(TAppFrame());
    ASSERT_EQ(points.size(), 1);
    ASSERT_EQ(points[0].FJunk.size(), 3);
    for (const TJunkRecord& r : points[0].FJunk) {
        SCOPED_TRACE(r.Path().toStdString());
        EXPECT_EQ(r.FEntry.FTrash, FHomeTrash);
        const std::string info = InfoOf(r.FEntry);
        const std::string path = QFile::encodeName(r.Path()).toStdString();
        EXPECT_NE(info.find("[Trash Info]\nPath=" + platform::TrashInfoPath(path) + "\n"),
                  std::string::npos)
            << info;
        EXPECT_NE(info.find("\nDeletionDate=20"), std::string::npos) << info;
        EXPECT_TRUE(std::filesystem::exists(r.FEntry.FilePath()));
    }

    EXPECT_TRUE(RestoreOnlyPoint(h).isEmpty());
    for (std::size_t i = 0; i < junk.size(); ++i) {
        SCOPED_TRACE(junk[i]);
        const struct stat now = StatOf(FTree.Bytes(junk[i]));
        EXPECT_EQ(now.st_size, before[i].st_size);
        EXPECT_EQ(now.st_mtim.tv_sec, before[i].st_mtim.tv_sec);
        EXPECT_EQ(now.st_mtim.tv_nsec, before[i].st_mtim.tv_nsec);
        EXPECT_EQ(now.st_atim.tv_sec, before[i].st_atim.tv_sec);
    }
    EXPECT_EQ(ReadAll(FTree.Bytes(junk[1])), "two\r\n");
    EXPECT_TRUE(std::filesystem::is_empty(FHomeTrash + "/files"));
    EXPECT_TRUE(std::filesystem::is_empty(FHomeTrash + "/info"));
}

// A second volume: its own Trash at its root, Path= relative to it, and back from there.
TEST_F(JunkDelete, FilesOnAnotherVolumeGoToThatVolumesTrash)
{
    FTree.Dir("vol");
    TMountGuard mount(FTree.Bytes("vol"));
    if (!mount.Mounted())
        GTEST_SKIP() << mount.Why();
    PutJunk(FTree, "vol/Photos/2019/Thumbs.db", "thumbs", 1500000000);
    PutJunk(FTree, "vol/Photos/2019/.DS_Store", "store", 1500000001);
    TWorkerHarness h;
    const std::vector<TScanResultRow> rows = JunkRows(h, {FTree.Path(u"vol/Photos"_s) + u'/'});
    ASSERT_EQ(rows.size(), 1u);
    const TDeletionOutcome outcome = Delete(h, rows);
    ASSERT_TRUE(outcome.FPointWritten);
    EXPECT_EQ(outcome.FJunkTrashed, 2);
    EXPECT_FALSE(FTree.Exists("vol/Photos/2019"));
    const std::string trash = FTree.Bytes("vol/.Trash-" + std::to_string(::geteuid()));
    EXPECT_EQ(ReadAll(trash + "/files/Thumbs.db"), "thumbs");
    const std::string info = ReadAll(trash + "/info/Thumbs.db.trashinfo");
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=Photos/2019/Thumbs.db\nDeletionDate=", 0), 0u) << info;
    EXPECT_FALSE(std::filesystem::exists(FHomeTrash + "/files"));

    EXPECT_TRUE(RestoreOnlyPoint(h).isEmpty());
    EXPECT_EQ(ReadAll(FTree.Bytes("vol/Photos/2019/Thumbs.db")), "thumbs");
    EXPECT_EQ(StatOf(FTree.Bytes("vol/Photos/2019/.DS_Store")).st_mtim.tv_nsec, 222333444);
    EXPECT_FALSE(std::filesystem::exists(trash + "/info/Thumbs.db.trashinfo"));
}

// A junk file that is not the one scanned is content: its folder and the folders above it stay
// with everything in them, saying why; the other rows go as before.
TEST_F(JunkDelete, AFileChangedAfterTheScanKeepsItsFolders)
{
    const struct
    {
        const char* FName;
        void (*FChange)(const std::string& path);
    } cases[] = {
        {"written to",
         [](const std::string& p) {
             QFile f(QString::fromStdString(p));
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write("more");
         }},
        {"replaced by another file",
         [](const std::string& p) {
             ASSERT_EQ(::unlink(p.c_str()), 0);
             QFile f(QString::fromStdString(p));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("junk");
         }},
        {"replaced by a folder",
         [](const std::string& p) {
             ASSERT_EQ(::unlink(p.c_str()), 0);
             ASSERT_EQ(::mkdir(p.c_str(), 0700), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.FName);
        TTempTree tree;
        tree.File("top/A/B/Thumbs.db", "junk");
        tree.File("top/A/desktop.ini", "ini");
        tree.File("top/C/Thumbs.db", "other");
        tree.File("top/keep.txt");
        TWorkerHarness h;
        const std::vector<TScanResultRow> rows = JunkRows(h, {tree.Path(u"top"_s) + u'/'});
        ASSERT_EQ(rows.size(), 2u);
        c.FChange(tree.Bytes("top/A/B/Thumbs.db"));
        const TDeletionOutcome outcome = Delete(h, rows);
        ASSERT_TRUE(outcome.FPointWritten);
        EXPECT_EQ(outcome.FFailed, QStringList{tree.Path(u"top/A"_s)});
        EXPECT_EQ(outcome.FWhy.value(tree.Path(u"top/A"_s)).FKind,
                  TRemovalMiss::TKind::JunkChanged);
        EXPECT_EQ(outcome.FWhy.value(tree.Path(u"top/A/B"_s)).FName, "Thumbs.db");
        // The folder above keeps its own junk, back from the Trash where it had gone.
        EXPECT_EQ(ReadAll(tree.Bytes("top/A/desktop.ini")), "ini");
        EXPECT_TRUE(tree.Exists("top/A/B/Thumbs.db"));
        EXPECT_FALSE(tree.Exists("top/C"));
        EXPECT_EQ(outcome.FJunkTrashed, 1);
        const QList<TRestorePoint> points = ReadRestorePoints(TAppFrame());
        ASSERT_EQ(points.size(), 1);
        ASSERT_EQ(points[0].FJunk.size(), 1);
        EXPECT_EQ(points[0].FJunk[0].FFolder, tree.Path(u"top/C"_s));
        ASSERT_TRUE(EraseRestorePoint(TAppFrame(), points[0].FName));
    }
}

// The way back when the Trash was emptied, or the path is taken: said per file, the point kept
// naming only those, the folders back all the same; forgetting it leaves the Trash alone.
TEST_F(JunkDelete, AFileThatCannotComeBackIsSaidAndKeepsThePoint)
{
    PutJunk(FTree, "top/A/Thumbs.db", "a", 1600000000);
    PutJunk(FTree, "top/B/Thumbs.db", "b", 1600000000);
    PutJunk(FTree, "top/C/Thumbs.db", "c", 1600000000);
    TWorkerHarness h;
    const TDeletionOutcome outcome = Delete(h, JunkRows(h, {FTree.Path(u"top"_s) + u'/'}));
    ASSERT_TRUE(outcome.FPointWritten);
    ASSERT_EQ(outcome.FJunkTrashed, 3);
    TRestorePoint point;
    {
        const QList<TRestorePoint> points = ReadRestorePoints(TAppFrame());
        ASSERT_EQ(points.size(), 1);
        point = points[0];
    }
    platform::TTrashEntry emptied, taken;
    for (const TJunkRecord& r : point.FJunk) {
        if (r.FFolder.endsWith(u"/A"_s))
            emptied = r.FEntry;
        if (r.FFolder.endsWith(u"/B"_s))
            taken = r.FEntry;
    }
    ASSERT_EQ(::unlink(emptied.FilePath().c_str()), 0);
    FTree.File("top/B/Thumbs.db", "new");

    const QList<TRestoreNote> notes = RestoreOnlyPoint(h);
    EXPECT_TRUE(FTree.IsFolder("top/A") && FTree.IsFolder("top/B") && FTree.IsFolder("top/C"));
    EXPECT_EQ(ReadAll(FTree.Bytes("top/C/Thumbs.db")), "c");
    EXPECT_EQ(ReadAll(FTree.Bytes("top/B/Thumbs.db")), "new");
    EXPECT_EQ(ReadAll(taken.FilePath()), "b");
    QHash<QString, platform::TTrashStatus> missed;
    for (const TQuilletThread::TJunkMiss& miss : h.Worker().FRecreateJunkMissed)
        missed.insert(miss.FRecord.Path(), miss.FStatus);
    EXPECT_EQ(missed, (QHash<QString, platform::TTrashStatus>{
                          {FTree.Path(u"top/A/Thumbs.db"_s), platform::TTrashStatus::Missing},
                          {FTree.Path(u"top/B/Thumbs.db"_s), platform::TTrashStatus::PathTaken}}));
    QStringList said;
    for (const TRestoreNote& note : notes)
        said.append(note.FPath);
    said.sort();
    EXPECT_EQ(said,
              (QStringList{FTree.Path(u"top/A/Thumbs.db"_s), FTree.Path(u"top/B/Thumbs.db"_s)}));

    // As the restore's callers keep it: the point names only what is still to come back.
    QList<TJunkRecord> left;
    for (const TQuilletThread::TJunkMiss& miss : h.Worker().FRecreateJunkMissed)
        left.append(miss.FRecord);
    ASSERT_TRUE(SetRestorePointJunk(RestoreFilePath(TAppFrame()), point.FName, left));
    ASSERT_EQ(ReadRestorePoints(TAppFrame()).value(0).FJunk.size(), 2);
    ASSERT_TRUE(EraseRestorePoint(TAppFrame(), point.FName));
    EXPECT_EQ(ReadAll(taken.FilePath()), "b");
    EXPECT_TRUE(std::filesystem::exists(taken.InfoPath()));
}

// A record kind this version knows survives a rewrite by a point's other changes, and a damaged
// record is dropped alone.
TEST(JunkRecords, LinesRoundTripAndDamageIsDroppedAlone)
{
    TJunkRecord r{u"/m/Album \u00e9"_s,
                  {"Thumbs %#=.db", {1, 2, 3, 4, 5, 6, 7}},
                  {"/t/Trash", "Thumbs %#=.db"}};
    TJunkRecord back;
    ASSERT_TRUE(TRestoreFacts::ParseJunkLine(TRestoreFacts::JunkLine(r), back));
    EXPECT_EQ(back.Path(), r.Path());
    EXPECT_EQ(back.FEntry.FTrash, r.FEntry.FTrash);
    EXPECT_EQ(back.FEntry.FName, r.FEntry.FName);
    EXPECT_TRUE(back.FFile.FFacts.SameFile(r.FFile.FFacts));
    EXPECT_EQ(back.FFile.FFacts.FAccessNsec, 5u);
    r.FEntry = {};
    ASSERT_TRUE(TRestoreFacts::ParseJunkLine(TRestoreFacts::JunkLine(r), back));
    EXPECT_TRUE(back.FEntry.FTrash.empty());
    QByteArray damaged = TRestoreFacts::JunkLine(r);
    damaged[3] = 'X';
    EXPECT_FALSE(TRestoreFacts::ParseJunkLine(damaged, back));
}
