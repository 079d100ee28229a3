// SPDX-License-Identifier: MIT
#include "tests/support/MountGuard.h"
#include "tests/support/TempTree.h"
#include "tests/support/WorkerHarness.h"

#include "platform/fs/FolderDate.h"

#include <QFile>

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Runs whole scans over temporary folder trees and checks which folders are reported as empty, in
// what order, with what dates and progress. The table cases share one test body: it builds the
// tree, scans the roots through the worker harness and compares the sorted relative paths. The
// separate tests cover what the table cannot express, such as order, mounts and a low descriptor
// limit. The last two start the worker directly, because they must act while the scan is still
// running.
struct TScanCase
{
    const char* FName;
    // Runs before the scan and fills a tree that starts with nothing in it.
    std::function<void(TTempTree&)> FSetup;
    QStringList FExpected; // relative paths, sorted; "." is the tree's root
    // The cases show that a pattern ignores case and is matched with its slashes: "/WINDOWS/"
    // covers a folder named Windows, while "/TEMP/" does not cover Temporary.
    QStringList FExcludes = {u"/WINDOWS/"_s};
    QStringList FRoots = {u""_s}; // relative to the tree
};

class ScanCases : public testing::TestWithParam<TScanCase>
{
};

// Sorting drops the scan's own order, so a case states just the set of folders; the order has a
// test of its own below. Found and Dates are parallel lists, hence the check on their sizes.
TEST_P(ScanCases, FindsExactlyTheEmptyFolders)
{
    const TScanCase& c = GetParam();
    TTempTree tree;
    c.FSetup(tree);
    QStringList roots;
    for (const QString& r : c.FRoots)
        roots.append(tree.Path(r) + u'/');
    TWorkerHarness h;
    ASSERT_TRUE(h.Scan(roots, c.FExcludes));
    QStringList found = tree.Relative(h.Found());
    found.sort();
    EXPECT_EQ(found, c.FExpected);
    EXPECT_EQ(h.Dates().size(), h.Found().size());
}

// Members left out at the end of a case take their defaults: the WINDOWS exclusion and the tree
// itself as the one root. Where "." is absent from the expected list although the tree was
// scanned, something inside counted as content, be it a file, a link or a folder that was not
// entered.
const TScanCase KScanCases[] = {
    {"NothingButAnEmptyFolderInside",
     [](TTempTree& t) { t.Dir("A/B"); },
     {u"."_s, u"A"_s, u"A/B"_s}},
    {"AFileAnywhereBelowMakesEveryFolderAboveFull",
     [](TTempTree& t) {
         t.File("A/B/C/f");
         t.Dir("A/D");
     },
     {u"A/D"_s}},
    {"AHiddenFileIsContent",
     [](TTempTree& t) {
         t.File("A/.keep");
         t.Dir("B");
     },
     {u"B"_s}},
    {"AHiddenEmptyFolderIsContentAndNotEntered", [](TTempTree& t) { t.Dir("A/.cache/x"); }, {}},
    {"AReadOnlyFileIsContent",
     [](TTempTree& t) {
         t.File("A/ro");
         ::chmod(t.Bytes("A/ro").c_str(), 0444);
     },
     {}},
    {"AReadOnlyEmptyFolderIsReported",
     [](TTempTree& t) {
         t.Dir("A");
         // Keeps the tree's root from being empty, so A alone is expected.
         t.File("f");
         ::chmod(t.Bytes("A").c_str(), 0555);
     },
     {u"A"_s}},
    {"AWindowsFolderIsNeverScanned",
     [](TTempTree& t) {
         t.Dir("Windows/System32");
         t.Dir("B");
     },
     {u"B"_s}},
    {"APatternMatchesAnywhereInThePath",
     [](TTempTree& t) {
         // Old is not reported although it holds nothing but the excluded Temp: a folder passed by
         // through a pattern is content for its parent.
         t.Dir("Old/Temp");
         t.Dir("Temp");
         t.Dir("Temporary");
     },
     {u"Temporary"_s},
     {u"/WINDOWS/"_s, u"/TEMP/"_s}},
    {"ARootInsideAnExcludedFolderYieldsNothing",
     [](TTempTree& t) { t.Dir("WINDOWS/Sub/A"); },
     {},
     {u"/WINDOWS/"_s},
     {u"WINDOWS/Sub"_s}},
    {"AnEmptyFolderGivenAsRootIsReported",
     [](TTempTree& t) { t.Dir("Empty"); },
     {u"Empty"_s},
     {u"/WINDOWS/"_s},
     {u"Empty"_s}},
    {"ALinkToAFolderIsContentAndNotFollowed",
     [](TTempTree& t) {
         t.Dir("target/inner");
         t.File("target/f");
         t.Link("A/link", t.Bytes("target"));
     },
     {u"target/inner"_s}}, // and never A/link/inner
    {"ALinkCycleEnds",
     [](TTempTree& t) {
         t.Dir("A/B");
         t.Link("A/B/up", t.Bytes("A"));
         t.Dir("C");
     },
     {u"C"_s}},
    {"ADanglingLinkIsContent", [](TTempTree& t) { t.Link("A/dangling", "/nonexistent"); }, {}},
    {"FolderNamesThatCannotBeHeldExactlyAreContent",
     [](TTempTree& t) {
         // The first three parents each hold one empty folder whose name is not valid UTF-8,
         // contains a newline or ends in a blank. Neither those folders nor their parents are
         // reported, while valid non-ASCII names are.
         t.Dir("bad-utf8/\xff\xfe");
         t.Dir("newline/a\nb");
         t.Dir("blank/trailing ");
         t.Dir("good/\xc3\xa9t\xc3\xa9 \xe6\x97\xa5");
     },
     {u"good"_s, u"good/\u00e9t\u00e9 \u65e5"_s}},
    {"AFileWithAnOddNameIsStillJustAFile",
     [](TTempTree& t) {
         t.File("A/\xff");
         t.Dir("B");
     },
     {u"B"_s}},
    {"AMissingRootYieldsNothing", [](TTempTree&) {}, {}, {u"/WINDOWS/"_s}, {u"missing"_s}},
    {"AFileGivenAsRootYieldsNothing",
     [](TTempTree& t) { t.File("f"); },
     {},
     {u"/WINDOWS/"_s},
     {u"f"_s}},
};

// The case name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Trees, ScanCases, testing::ValuesIn(KScanCases),
                         [](const auto& info) { return std::string(info.param.FName); });

TEST(Scan, InnerFoldersComeFirstAndRootsInTheirOrder)
{
    TTempTree tree;
    tree.Dir("one/A/B/C");
    // The file f in each root makes the root full, so the list ends with the folders below it.
    tree.File("one/f");
    tree.Dir("two/X");
    tree.File("two/f");
    TWorkerHarness h;
    ASSERT_TRUE(h.Scan({tree.Path(u"one"_s) + u'/', tree.Path(u"two"_s) + u'/'}));
    EXPECT_EQ(tree.Relative(h.Found()),
              (QStringList{u"one/A/B/C"_s, u"one/A/B"_s, u"one/A"_s, u"two/X"_s}));
}

TEST(Scan, DatesAreTodaysLocalDateAndTheRootsToo)
{
    TTempTree tree;
    tree.Dir("A");
    char buffer[11];
    const QString today = QString::fromLatin1(
        platform::FormatFolderDate(static_cast<std::int64_t>(std::time(nullptr)), buffer));
    ASSERT_EQ(today.size(), 10);
    TWorkerHarness h;
    ASSERT_TRUE(h.Scan({tree.RootSlash()}));
    ASSERT_EQ(h.Found().size(), 2); // A, then the root itself
    EXPECT_EQ(h.Dates(), (QStringList{today, today}));
}

TEST(Scan, ProgressFollowsTheWorkedExample)
{
    // Whatever order the listing gives, one empty folder and two files end at 5000.
    TTempTree tree;
    tree.Dir("A");
    tree.File("f1");
    tree.File("f2");
    TWorkerHarness h;
    ASSERT_TRUE(h.Scan({tree.RootSlash()}));
    EXPECT_EQ(tree.Relative(h.Found()), QStringList{u"A"_s});
    // With A listed first the position goes 200, 1000, 3000, 5000; with A last it goes 2000, 4000,
    // 4200, 5000. It ends below the maximum of 10000 because the last root takes no finishing
    // step.
    EXPECT_EQ(h.Worker().FProgressMax, 10000);
    EXPECT_EQ(h.Worker().FProgressPos, 5000);
}

TEST(Scan, ProgressOfTwoRootsCountsEachRootsShare)
{
    TTempTree tree;
    tree.File("a/f");
    tree.File("b/f");
    TWorkerHarness h;
    ASSERT_TRUE(h.Scan({tree.Path(u"a"_s) + u'/', tree.Path(u"b"_s) + u'/'}));
    EXPECT_EQ(h.Worker().FProgressMax, 20000);
    // The first root's finishing step moves to 10000; the second root's file adds 2000.
    EXPECT_EQ(h.Worker().FProgressPos, 12000);
}

TEST(Scan, AMountedVolumeIsNotEnteredAndItsRootNeverReported)
{
    TTempTree tree;
    tree.Dir("M");
    tree.Dir("E");
    TMountGuard mount(tree.Bytes("M"));
    if (!mount.Mounted())
        GTEST_SKIP() << mount.Why();
    // Made after the mount, so it lies on the mounted volume; made earlier, it would be hidden
    // beneath it.
    tree.Dir("M/inner");
    TWorkerHarness h;
    // From outside: the mount point is content, so the tree's root is not empty.
    ASSERT_TRUE(h.Scan({tree.RootSlash()}));
    EXPECT_EQ(tree.Relative(h.Found()), QStringList{u"E"_s});
    // Scanned as a root of its own: the volume root is never reported, its empty folder is.
    ASSERT_TRUE(h.Scan({tree.Path(u"M"_s) + u'/'}));
    EXPECT_EQ(tree.Relative(h.Found()), QStringList{u"M/inner"_s});
    // Must succeed, or the next scan would still find M/inner.
    ASSERT_EQ(::rmdir(tree.Bytes("M/inner").c_str()), 0);
    ASSERT_TRUE(h.Scan({tree.Path(u"M"_s) + u'/'}));
    EXPECT_TRUE(h.Found().isEmpty()); // an empty volume yields nothing
}

TEST(Scan, AChainDeeperThanTheDescriptorLimitIsScannedWhole)
{
    TTempTree tree;
    std::string chain = "c";
    QStringList expected{u"E"_s, u"c"_s};
    // Adds 40 levels to the first "c", so the chain is 41 folders deep.
    for (int i = 0; i < 40; ++i) {
        chain += "/c";
        expected.append(QString::fromStdString(chain));
    }
    tree.Dir(chain);
    tree.Dir("E");
    expected.append(u"."_s); // the root itself, which holds nothing but empty folders
    expected.sort();
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit tight = old;
    // Just the soft limit is lowered; the hard limit stays, so the old value can be set again
    // without privileges.
    tight.rlim_cur = 24; // below the chain's depth: its folders cannot all stay open at once
    for (const int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        TWorkerHarness h;
        h.Worker().FScanThreads = threads;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
        const bool done = h.Scan({tree.RootSlash()});
        ::setrlimit(RLIMIT_NOFILE, &old);
        // Asserted after the limit is restored: a failed ASSERT leaves the function, and later
        // tests would run with 24 descriptors.
        ASSERT_TRUE(done);
        QStringList found = tree.Relative(h.Found());
        found.sort();
        EXPECT_EQ(found, expected);
        // Shows that no folder was skipped for want of a descriptor.
        EXPECT_TRUE(h.Worker().FPassedOver.empty());
    }
}

TEST(Scan, StoppingKeepsWhatWasFoundSoFar)
{
    TTempTree tree;
    for (int i = 0; i < 300; ++i)
        tree.Dir("d" + std::to_string(i) + "/x");
    TWorkerHarness h;
    // The same tree many times over keeps the job busy long enough to stop it half-way.
    QStringList roots(200, tree.RootSlash());
    h.Worker().FScanRoots = roots;
    h.Worker().StartScan();
    // A finished folder directly below a root is worth 1000 units, so some 30 of the first root's
    // 300 can reach this mark. The check of FScanDone ends the wait if the scan finishes first.
    while (!h.Worker().FScanDone && h.Worker().FProgressPos < 30000)
        QThread::usleep(200);
    h.Worker().StopScan();
    // The results are read after the job has ended, since StopScan only asks it to stop.
    ASSERT_TRUE(WaitFor(h.Worker().FScanDone));
    const QStringList found = h.Found();
    EXPECT_GT(found.size(), 0);
    // A full scan would find 601 folders per root: 300 "d" folders, 300 "x" folders and the root
    // itself.
    EXPECT_LT(found.size(), 200 * 601);
    EXPECT_EQ(h.Dates().size(), found.size());
    for (const QString& p : found)
        EXPECT_TRUE(p.startsWith(tree.RootSlash()));
}

TEST(Scan, TheCurrentPathIsReadableWhileTheScanRuns)
{
    TTempTree tree;
    for (int i = 0; i < 50; ++i)
        tree.Dir("d" + std::to_string(i) + "/x/y");
    TWorkerHarness h;
    h.Worker().FScanRoots = QStringList(50, tree.RootSlash());
    h.Worker().StartScan();
    int seenInside = 0;
    // Polls without sleeping, so that a short scan is still caught with a path inside the tree at
    // least once.
    while (!h.Worker().FScanDone) {
        if (h.Worker().CurrentPath().startsWith(tree.RootSlash()))
            ++seenInside;
    }
    EXPECT_GT(seenInside, 0);
    EXPECT_TRUE(h.Worker().CurrentPath().startsWith(tree.RootSlash())); // the last folder stays
}

} // namespace
