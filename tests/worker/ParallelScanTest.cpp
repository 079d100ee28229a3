// SPDX-License-Identifier: MIT
// The scan with readers must find exactly what the walk alone finds, in the same order, with the
// same dates, identities and progress at every step.
#include "tests/support/DescriptorLimit.h"
#include "tests/support/MountGuard.h"
#include "tests/support/TempTree.h"
#include "tests/support/ThreadCount.h"
#include "tests/support/WorkerHarness.h"
#include "worker/FixedExclusion.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

struct TScanRecord
{
    QStringList FPaths;
    QStringList FDates;
    std::vector<platform::TFolderId> FIds;
    std::vector<std::int32_t> FProgress; // every value the counter took, in order
};

// The walk's own switches: which entries it passes over.
struct TSkips
{
    bool FReadOnly = false;
    bool FHidden = true;
};

// How the readers are held back: the bytes they may read ahead of the walk and the folders they
// may keep open (the defaults unless set).
struct TReaderLimits
{
    std::size_t FMemory = TQuilletThread::KScanDefault;
    std::size_t FDescriptors = TQuilletThread::KScanDefault;
};

// Stopped once the progress reaches `stopAt` (never when negative).
TScanRecord ScanWith(int threads, const QStringList& roots, const QStringList& excludes,
                     TSkips skips, const TFixedExclusion& fixed = TFixedExclusion(),
                     TReaderLimits limits = {}, std::int32_t stopAt = -1)
{
    TWorkerHarness h;
    TScanRecord r;
    h.Worker().FScanMemoryBudget = limits.FMemory;
    h.Worker().FScanDescriptors = limits.FDescriptors;
    h.Worker().FFixedExclusion = fixed;
    h.Worker().FScanThreads = threads;
    h.Worker().FSkipReadOnly = skips.FReadOnly;
    h.Worker().FSkipHidden = skips.FHidden;
    h.Worker().FProgressProbe = [&r](std::int32_t p) {
        r.FProgress.push_back(p);
    };
    if (stopAt < 0) {
        EXPECT_TRUE(h.Scan(roots, excludes));
    } else {
        h.Worker().FScanRoots = roots;
        h.Worker().FExcludes = PatternBytes(excludes);
        h.Worker().StartScan();
        while (!h.Worker().FScanDone && h.Worker().FProgressPos < stopAt)
            std::this_thread::yield();
        h.Worker().StopScan();
        EXPECT_TRUE(WaitFor(h.Worker().FScanDone));
    }
    r.FPaths = h.Found();
    r.FDates = h.Dates();
    for (const TFoundFolder& folder : h.Worker().FFound)
        r.FIds.push_back(folder.FId);
    return r;
}

// A tree of `folders` folders drawn at random: files, hidden entries, read-only entries, links
// and empty chains, so that every rule of the walk has work.
void RandomTree(TTempTree& t, int folders, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<std::string> all{""};
    for (int i = 0; i < folders; ++i) {
        const std::string parent = all[rng() % all.size()];
        const std::string name =
            (rng() % 20 == 0 ? "." : "") + std::string("d") + std::to_string(i);
        const std::string path = parent.empty() ? name : parent + "/" + name;
        t.Dir(path);
        all.push_back(path);
        switch (rng() % 8) {
        case 0:
            t.File(path + "/f");
            break;
        case 1:
            t.File(path + "/.hidden");
            break;
        case 2:
            t.Link(path + "/up", t.Bytes(parent.empty() ? "." : parent));
            break;
        case 3:
            ::chmod(t.Bytes(path).c_str(), 0555);
            break;
        default:
            break;
        }
    }
}

struct TParallelCase
{
    const char* FName;
    std::function<void(TTempTree&)> FSetup;
    QStringList FExcludes = {u"/WINDOWS/"_s};
    // Folders the walk treats as system trees, never entered, though nothing in their names tells
    // the readers so: what they read ahead below them is passed over.
    std::vector<std::string> FFixedTrees = {};
};

const TParallelCase KParallelCases[] = {
    {"AwkwardEntries",
     [](TTempTree& t) {
         t.Dir("A/B/C");
         t.File("A/.keep");
         t.Dir("H/.cache/x");
         t.File("R/ro");
         ::chmod(t.Bytes("R/ro").c_str(), 0444);
         t.Dir("RO/in");
         ::chmod(t.Bytes("RO").c_str(), 0555);
         t.Dir("Windows/System32");
         t.Dir("Old/Temp/x");
         t.Dir("target/inner");
         t.Link("L/link", t.Bytes("target"));
         t.Link("L/dangling", "/nonexistent");
         t.Dir("names/\xff\xfe");
         t.Dir("names/a\nb");
         t.Dir("names/trailing ");
         t.Dir("names/\xc3\xa9t\xc3\xa9");
         t.File("files/\xff");
     },
     {u"/WINDOWS/"_s, u"/TEMP/"_s}},
    {"Wide",
     [](TTempTree& t) {
         for (int i = 0; i < 3000; ++i)
             t.Dir("w/" + std::to_string(i) + (i % 7 == 0 ? "/f" : ""));
         t.File("w/9/file");
     }},
    {"DeepPastThePathLimit",
     [](TTempTree& t) {
         // Longer than PATH_MAX, made one level at a time: the deep end is never entered.
         t.Dir("deep/side/empty");
         int fd = ::open(t.Bytes("deep").c_str(), O_RDONLY | O_DIRECTORY);
         for (int i = 0; i < 120 && fd >= 0; ++i) {
             const std::string name(40, static_cast<char>('a' + i % 26));
             ::mkdirat(fd, name.c_str(), 0755);
             const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
             ::close(fd);
             fd = next;
         }
         ASSERT_GE(fd, 0);
         ::close(fd);
     }},
    {"Random",
     [](TTempTree& t) {
         RandomTree(t, 2500, 7);
     }},
    {"RandomWithExclusions",
     [](TTempTree& t) { RandomTree(t, 1500, 11); },
     {u"/WINDOWS/"_s, u"/D1"_s, u"7/"_s, u"/D2/"_s}},
    {"WideAndDeep",
     [](TTempTree& t) {
         // Long chains below a wide level, and wide levels at the end of long chains: the order
         // of the readers' list and the window's refills both get work.
         for (int i = 0; i < 40; ++i) {
             std::string chain = "w" + std::to_string(i);
             for (int d = 0; d < 60; ++d)
                 chain += (d % 13 == 0 && i % 3 == 0) ? "/.h" : "/c";
             t.Dir(chain);
             for (int j = 0; j < 40; ++j)
                 t.Dir(chain + "/" + std::to_string(j) + (j % 9 == 0 ? "/x" : ""));
             if (i % 4 == 0)
                 t.File(chain + "/3/f");
         }
     }},
    {"SystemTreesInside",
     [](TTempTree& t) {
         RandomTree(t, 2000, 5);
         for (int i = 0; i < 200; ++i)
             t.Dir("sys/" + std::to_string(i % 7) + "/" + std::to_string(i) + "/x");
         t.Dir("sys/lone");
     },
     {u"/WINDOWS/"_s},
     {"sys/0", "sys/3/24", "sys/lone", "d0", "d5"}},
};

TFixedExclusion FixedTrees(const TTempTree& t, const std::vector<std::string>& relative)
{
    TFixedExclusion fixed;
    for (const std::string& r : relative)
        fixed.Add(t.Path(QString::fromStdString(r)), TFixedExclusion::TKind::Tree);
    return fixed;
}

class ParallelScan : public testing::TestWithParam<TParallelCase>
{
};

TEST_P(ParallelScan, FindsWhatTheWalkAloneFindsStepByStep)
{
    TTempTree tree;
    GetParam().FSetup(tree);
    const TFixedExclusion fixed = FixedTrees(tree, GetParam().FFixedTrees);
    const QStringList roots{tree.RootSlash(), tree.Path(u"A"_s) + u'/', tree.RootSlash()};
    for (const TSkips skips : {TSkips{false, true}, TSkips{true, true}, TSkips{false, false}}) {
        const TScanRecord alone = ScanWith(1, roots, GetParam().FExcludes, skips, fixed);
        ASSERT_FALSE(alone.FProgress.empty());
        // A process limit of 200 descriptors leaves the readers none to keep folders open; a
        // budget of no memory lets them read only the folder the walk waits for, and a small
        // one holds them back again and again. A stop half-way comes while readers are in the
        // middle of the runs of slots they claimed, with or without budgets.
        struct TRun
        {
            int FThreads;
            rlim_t FProcessLimit; // 0: as it is
            TReaderLimits FLimits;
            bool FStopHalfWay = false;
        };
        constexpr std::size_t KDefault = TQuilletThread::KScanDefault;
        for (const TRun& run : {TRun{2, 0, {}}, TRun{5, 0, {}}, TRun{16, 0, {}}, TRun{16, 200, {}},
                                TRun{4, 0, {0, KDefault}}, TRun{4, 0, {32 << 10, KDefault}},
                                TRun{4, 0, {KDefault, 0}}, TRun{8, 0, {}, true},
                                TRun{8, 0, {0, KDefault}, true}, TRun{8, 0, {KDefault, 0}, true}}) {
            SCOPED_TRACE(testing::Message()
                         << run.FThreads << " threads, skip read-only " << skips.FReadOnly
                         << ", skip hidden " << skips.FHidden << ", process limit "
                         << run.FProcessLimit << ", memory " << run.FLimits.FMemory
                         << ", descriptors " << run.FLimits.FDescriptors << ", stop half-way "
                         << run.FStopHalfWay);
            std::optional<TDescriptorLimit> limit;
            if (run.FProcessLimit > 0) {
                limit.emplace(run.FProcessLimit);
                ASSERT_TRUE(limit->Set());
            }
            if (run.FStopHalfWay) {
                const TScanRecord cut = ScanWith(run.FThreads, roots, GetParam().FExcludes, skips,
                                                 fixed, run.FLimits, alone.FProgress.back() / 2);
                const auto n = cut.FPaths.size();
                ASSERT_LE(n, alone.FPaths.size());
                EXPECT_EQ(cut.FPaths, alone.FPaths.mid(0, n));
                EXPECT_EQ(cut.FDates, alone.FDates.mid(0, n));
                ASSERT_EQ(cut.FIds.size(), static_cast<std::size_t>(n));
                EXPECT_TRUE(std::equal(cut.FIds.begin(), cut.FIds.end(), alone.FIds.begin(),
                                       alone.FIds.begin() + static_cast<std::ptrdiff_t>(n)));
                ASSERT_LE(cut.FProgress.size(), alone.FProgress.size());
                EXPECT_TRUE(std::equal(cut.FProgress.begin(), cut.FProgress.end(),
                                       alone.FProgress.begin()));
                continue;
            }
            const TScanRecord ahead =
                ScanWith(run.FThreads, roots, GetParam().FExcludes, skips, fixed, run.FLimits);
            EXPECT_EQ(ahead.FPaths, alone.FPaths);
            EXPECT_EQ(ahead.FDates, alone.FDates);
            EXPECT_TRUE(ahead.FIds == alone.FIds);
            EXPECT_TRUE(ahead.FProgress == alone.FProgress);
        }
    }
    // Past the path limit the temporary folder's own clean-up cannot reach; rm walks by handle.
    const std::string rm = "rm -rf '" + tree.RootBytes() + "/deep'";
    EXPECT_EQ(std::system(rm.c_str()), 0);
}

INSTANTIATE_TEST_SUITE_P(Trees, ParallelScan, testing::ValuesIn(KParallelCases),
                         [](const auto& info) { return std::string(info.param.FName); });

TEST(ParallelScan, AMountedVolumeInsideIsContentAsForTheWalkAlone)
{
    TTempTree tree;
    tree.Dir("M");
    tree.Dir("E");
    TMountGuard mount(tree.Bytes("M"));
    if (!mount.Mounted())
        GTEST_SKIP() << mount.Why();
    tree.Dir("M/inner");
    const QStringList roots{tree.RootSlash(), tree.Path(u"M"_s) + u'/'};
    const TScanRecord alone = ScanWith(1, roots, {u"/WINDOWS/"_s}, TSkips{});
    const TScanRecord ahead = ScanWith(4, roots, {u"/WINDOWS/"_s}, TSkips{});
    EXPECT_EQ(ahead.FPaths, alone.FPaths);
    EXPECT_TRUE(ahead.FProgress == alone.FProgress);
}

TEST(ParallelScan, AStopEndsTheReadersAndKeepsWhatTheWalkFound)
{
    TTempTree tree;
    RandomTree(tree, 3000, 3);
    const QStringList roots(60, tree.RootSlash());
    const TScanRecord whole = ScanWith(1, roots, {u"/WINDOWS/"_s}, TSkips{});

    for (const rlim_t descriptors : {rlim_t{0}, rlim_t{200}}) {
        SCOPED_TRACE(testing::Message() << "descriptors " << descriptors);
        std::optional<TDescriptorLimit> limit;
        if (descriptors > 0)
            limit.emplace(descriptors);
        TWorkerHarness h;
        const int before = ThreadCount();
        h.Worker().FScanThreads = 8;
        h.Worker().FScanRoots = roots;
        h.Worker().StartScan();
        while (!h.Worker().FScanDone && h.Worker().FProgressPos < 200000)
            QThread::usleep(100);
        h.Worker().StopScan();
        ASSERT_TRUE(WaitFor(h.Worker().FScanDone));
        // No reader outlives the job (a thread that has ended may take a moment to leave /proc).
        for (int i = 0; i < 500 && ThreadCount() > before; ++i)
            QThread::msleep(10);
        EXPECT_LE(ThreadCount(), before);
        const QStringList found = h.Found();
        ASSERT_LT(found.size(), whole.FPaths.size());
        EXPECT_EQ(found, whole.FPaths.mid(0, found.size())); // the same walk, cut short
        EXPECT_EQ(h.Dates().size(), found.size());
    }
}

// A folder holding names that cannot be kept exactly is content, and named once as passed over;
// readers ahead of the walk must leave it as much to say as the walk alone. The counters shown
// during the scan end at what it read and found.
TEST(ParallelScan, TheWalkNamesWhatItPassesOverWithOrWithoutReaders)
{
    TTempTree tree;
    tree.Dir("A/bad\xff");
    tree.Dir("A/trailing ");
    tree.Dir("B/ok");
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        TWorkerHarness h;
        h.Worker().FFixedExclusion = TFixedExclusion();
        h.Worker().FScanThreads = threads;
        ASSERT_TRUE(h.Scan({tree.RootSlash()}));
        EXPECT_EQ(tree.Relative(h.Found()), (QStringList{u"B/ok"_s, u"B"_s}));
        ASSERT_EQ(h.Worker().FPassedOver.size(), 1u);
        EXPECT_EQ(h.Worker().FPassedOver[0].FPath, tree.Path(u"A/"_s));
        EXPECT_EQ(h.Worker().FPassedOver[0].FError, 0);
        EXPECT_EQ(h.Worker().FFoldersRead.load(), 4); // the root, A, B and B/ok
        EXPECT_EQ(h.Worker().FEmptyFound.load(), 2);
    }
}

} // namespace

namespace {

// A chain `levels` deep; each level holds ten empty folders, and the deepest a file, so that
// every empty folder but no level of the chain is found.
void DeepChain(TTempTree& t, int levels)
{
    t.Dir("c");
    int fd = ::open(t.Bytes("c").c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < levels && fd >= 0; ++i) {
        for (int e = 0; e < 10; ++e)
            ::mkdirat(fd, ("e" + std::to_string(e)).c_str(), 0755);
        if (i + 1 == levels) {
            ::close(::openat(fd, "f", O_CREAT | O_WRONLY, 0644));
            break;
        }
        ::mkdirat(fd, "c", 0755);
        const int next = ::openat(fd, "c", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    ASSERT_GE(fd, 0);
    ::close(fd);
}

TEST(ParallelScan, ADeepTreeUnderATightDescriptorLimitGivesTheSameResultAtEveryThreadCount)
{
    for (const int levels : {500, 700}) {
        SCOPED_TRACE(testing::Message() << levels << " levels");
        TTempTree tree;
        DeepChain(tree, levels);
        // The walk alone holds a folder open per level: 700 of 1024.
        const TDescriptorLimit limit(1024);
        ASSERT_TRUE(limit.Set());
        const QStringList roots{tree.RootSlash()};
        const TScanRecord alone = ScanWith(1, roots, {u"/WINDOWS/"_s}, TSkips{});
        EXPECT_EQ(alone.FPaths.size(), 10 * levels);
        for (const int threads : {2, 4, 8, 16}) {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            const TScanRecord ahead = ScanWith(threads, roots, {u"/WINDOWS/"_s}, TSkips{});
            EXPECT_EQ(ahead.FPaths, alone.FPaths);
            EXPECT_TRUE(ahead.FProgress == alone.FProgress);
        }
    }
}

TEST(ParallelScan, AStopAtAnyMomentKeepsWhatTheWalkFoundUpToThere)
{
    TTempTree tree;
    RandomTree(tree, 2000, 13);
    // Wide folders keep readers on a folder while the walk arrives at it and waits.
    for (int w = 0; w < 6; ++w)
        for (int i = 0; i < 400; ++i)
            tree.Dir("d" + std::to_string(w * 300) + "/w/" + std::to_string(i));
    const QStringList roots(4, tree.RootSlash());
    const TScanRecord whole = ScanWith(1, roots, {u"/WINDOWS/"_s}, TSkips{});
    ASSERT_FALSE(whole.FProgress.empty());
    std::mt19937 rng(5);
    for (int run = 0; run < 30; ++run) {
        const auto target = static_cast<std::int32_t>(rng() % (whole.FProgress.back() + 1));
        SCOPED_TRACE(testing::Message() << "stop at progress " << target);
        TWorkerHarness h;
        h.Worker().FScanThreads = 2 + run % 7;
        h.Worker().FScanRoots = roots;
        h.Worker().FExcludes = PatternBytes({u"/WINDOWS/"_s});
        h.Worker().StartScan();
        while (!h.Worker().FScanDone && h.Worker().FProgressPos < target)
            std::this_thread::yield();
        h.Worker().StopScan();
        ASSERT_TRUE(WaitFor(h.Worker().FScanDone));
        const QStringList found = h.Found();
        ASSERT_LE(found.size(), whole.FPaths.size());
        EXPECT_EQ(found, whole.FPaths.mid(0, found.size()));
    }
}

} // namespace
