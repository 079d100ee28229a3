// SPDX-License-Identifier: MIT
// The delete command's sequence (restore point, removal, trimmed point) on real trees after a
// real scan, with the clock fixed where two deletions must fall in one second.
#include "worker/FolderDeletion.h"
#include "common/AppFrame_New.h"
#include "common/RestoreStore.h"
#include "common/ScanResultRows.h"

#include "tests/support/ConfigHome.h"
#include "tests/support/TempTree.h"
#include "tests/support/WorkerHarness.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

const QDateTime KNoon(QDate(2026, 12, 21), QTime(12, 0, 7));

TDeletionOutcome Delete(TWorkerHarness& h, const std::vector<TScanResultRow>& rows,
                        const QDateTime& when)
{
    return RunFolderDeletion(
        h.Worker(), TAppFrame(), rows,
        [] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return true;
        },
        when);
}

QString RestoreIni(const TConfigHome& home)
{
    return home.DataFolder() + u"/Restore.ini"_s;
}

QStringList Sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

// Two deletions in the same second are two restore points; forgetting either keeps the other
// whole, and restoring the one left brings back exactly its deletion's folders.
TEST(FolderDeletion, TwoDeletionsInOneSecondAreTwoPoints)
{
    for (const int forget : {0, 1}) {
        SCOPED_TRACE(forget);
        TConfigHome home;
        TTempTree tree;
        tree.Dir("one/a");
        tree.Dir("two/b/c");
        TWorkerHarness h;
        TDeletionOutcome outcomes[2];
        outcomes[0] = Delete(h, TickedScanRows(h, {tree.Path(u"one/"_s)}), KNoon);
        outcomes[1] = Delete(h, TickedScanRows(h, {tree.Path(u"two/"_s)}), KNoon);
        ASSERT_TRUE(outcomes[0].FPointWritten && outcomes[1].FPointWritten);
        EXPECT_EQ(outcomes[0].FPointName, RestorePointName(KNoon));
        EXPECT_EQ(outcomes[1].FPointName, RestorePointName(KNoon) + u" (2)"_s);
        ASSERT_FALSE(tree.Exists("one") || tree.Exists("two"));

        ASSERT_TRUE(EraseRestorePoint(TAppFrame(), outcomes[forget].FPointName));
        const QList<TRestorePoint> points = ReadRestorePoints(TAppFrame());
        ASSERT_EQ(points.size(), 1);
        const TRestorePoint& kept = points[0];
        EXPECT_EQ(kept.FName, outcomes[1 - forget].FPointName);
        const QStringList expected =
            forget == 0
                ? QStringList{tree.Path(u"two"_s), tree.Path(u"two/b"_s), tree.Path(u"two/b/c"_s)}
                : QStringList{tree.Path(u"one"_s), tree.Path(u"one/a"_s)};
        EXPECT_EQ(Sorted(kept.Paths()), expected);
        ASSERT_TRUE(h.Recreate(kept.Paths()));
        EXPECT_TRUE(h.Worker().FRecreateFailed.isEmpty());
        EXPECT_EQ(tree.IsFolder("two/b/c"), forget == 0);
        EXPECT_EQ(tree.IsFolder("one/a"), forget == 1);
    }
}

// What the scan did not find is content, whatever its name: it stays with every folder above
// it, the rest of the row still goes, and the point records exactly what went.
TEST(FolderDeletion, OnlyTheFoldersTheScanFoundAreRemovedAndRecorded)
{
    const struct
    {
        const char* FName;
        std::function<void(TTempTree&)> FAfterScan;
        std::string FUnseen; // the folder the scan never saw
    } cases[] = {
        {"MadeAfterTheScan", [](TTempTree& t) { t.Dir("A/B/new"); }, "A/B/new"},
        {"MovedInAfterTheScan",
         [](TTempTree& t) {
             t.Dir("Elsewhere/inner");
             ASSERT_EQ(std::rename(t.Bytes("Elsewhere").c_str(), t.Bytes("A/B/moved").c_str()), 0)
                 << std::strerror(errno);
         },
         "A/B/moved/inner"},
        {"AnEmptyGitFolder", [](TTempTree& t) { t.Dir("A/B/.git"); }, "A/B/.git"},
        {"ANameEndingInABlank", [](TTempTree& t) { t.Dir("A/B/name "); }, "A/B/name "},
        {"ALostAndFound", [](TTempTree& t) { t.Dir("A/B/lost+found"); }, "A/B/lost+found"},
        {"AFolderNamedWindows", [](TTempTree& t) { t.Dir("A/B/WINDOWS"); }, "A/B/WINDOWS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.FName);
        TConfigHome home;
        TTempTree tree;
        tree.Dir("A/B/C");
        tree.Dir("A/D");
        TWorkerHarness h;
        const std::vector<TScanResultRow> rows = TickedScanRows(h, {tree.Path(u"A/"_s)});
        ASSERT_EQ(rows.size(), 1u);
        c.FAfterScan(tree);
        if (HasFatalFailure())
            return;

        const TDeletionOutcome outcome = Delete(h, rows, KNoon);
        ASSERT_TRUE(outcome.FFinished && outcome.FPointWritten);
        for (const char* kept : {"A", "A/B"})
            EXPECT_TRUE(tree.IsFolder(kept)) << kept;
        EXPECT_TRUE(tree.IsFolder(c.FUnseen));
        EXPECT_FALSE(tree.Exists("A/B/C"));
        EXPECT_FALSE(tree.Exists("A/D"));
        EXPECT_EQ(outcome.FFailed, QStringList{tree.Path(u"A"_s)});
        EXPECT_EQ(Sorted(outcome.FStayed), (QStringList{tree.Path(u"A"_s), tree.Path(u"A/B"_s)}));
        const QList<QStringList> points = RestorePointPaths(RestoreIni(home));
        ASSERT_EQ(points.size(), 1);
        EXPECT_EQ(Sorted(points[0]), (QStringList{tree.Path(u"A/B/C"_s), tree.Path(u"A/D"_s)}))
            << Sorted(points[0]).join(u' ').toStdString();
    }
}

// A folder that went before the removal reached it was not removed by this deletion: its
// point does not name it, so restoring or forgetting the point never speaks for it.
TEST(FolderDeletion, ThePointNamesOnlyWhatThisDeletionRemoved)
{
    TConfigHome home;
    TTempTree tree;
    tree.Dir("A/B");
    tree.Dir("A/C");
    TWorkerHarness h;
    const std::vector<TScanResultRow> rows = TickedScanRows(h, {tree.Path(u"A/"_s)});
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(::rmdir(tree.Bytes("A/C").c_str()), 0);

    const TDeletionOutcome outcome = Delete(h, rows, KNoon);
    ASSERT_TRUE(outcome.FPointWritten && outcome.FPointTrimmed);
    EXPECT_EQ(outcome.FRemoved, QStringList{tree.Path(u"A"_s)});
    const QList<QStringList> points = RestorePointPaths(RestoreIni(home));
    ASSERT_EQ(points.size(), 1);
    EXPECT_EQ(Sorted(points[0]), (QStringList{tree.Path(u"A"_s), tree.Path(u"A/B"_s)}));
}

// A hand-edited line the writer cannot keep stops the deletion before anything goes, and the
// outcome says which line of which file and what to do.
TEST(FolderDeletion, ALineTheStoreCannotKeepIsNamedAndNothingIsRemoved)
{
    TConfigHome home;
    PutFile(RestoreIni(home), "[Old]\r\nA0=/old\r\nB1=/with\ttab\r\n");
    TTempTree tree;
    tree.Dir("A/B");
    TWorkerHarness h;
    const TDeletionOutcome outcome = Delete(h, TickedScanRows(h, {tree.Path(u"A/"_s)}), KNoon);
    EXPECT_FALSE(outcome.FPointWritten);
    EXPECT_TRUE(tree.IsFolder("A/B"));
    EXPECT_TRUE(outcome.FPointError.startsWith(RestoreIni(home) + u": line 3 "_s))
        << outcome.FPointError.toStdString();
    EXPECT_EQ(FileBytes(RestoreIni(home)), "[Old]\r\nA0=/old\r\nB1=/with\ttab\r\n");
}
