// SPDX-License-Identifier: MIT
// The readers' corner cases: budgets that leave them nothing (no memory to read ahead, no folder
// to keep open) and stops that come while readers share out each other's work. Whatever the
// readers do, the walk must give what it gives alone, step by step, or a prefix of it.
#include "tests/support/ShareMount.h"
#include "tests/support/TempTree.h"
#include "tests/support/ThreadCount.h"
#include "tests/support/WorkerHarness.h"
#include "worker/FixedExclusion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr std::size_t KDefault = TQuilletThread::KScanDefault;

struct TScanRun
{
    int FThreads = 1;
    std::size_t FMemory = KDefault;
    std::size_t FDescriptors = KDefault;
    // A stop asked by the walk's own thread as the progress takes its k-th value (counted from
    // 0), or by this thread once the progress has reached `FStopAtProgress`; never when negative.
    std::ptrdiff_t FStopAtStep = -1;
    std::int32_t FStopAtProgress = -1;
};

struct TScanRecord
{
    QStringList FPaths;
    QStringList FDates;
    std::vector<platform::TFolderId> FIds;
    QStringList FPassedOver; // path and error
    std::vector<std::int32_t> FProgress;
    std::vector<std::size_t> FFoundAt; // found folders as the progress took each value
};

// No time limit of its own: a scan that never ends fails by the test run's time-out.
void AwaitEnd(TWorkerHarness& h)
{
    while (!h.Worker().FScanDone)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TScanRecord Scan(const QStringList& roots, const TScanRun& run)
{
    TWorkerHarness h;
    TQuilletThread& w = h.Worker();
    TScanRecord r;
    w.FFixedExclusion = TFixedExclusion();
    w.FScanThreads = run.FThreads;
    w.FScanMemoryBudget = run.FMemory;
    w.FScanDescriptors = run.FDescriptors;
    w.FProgressProbe = [&r, &w, &run](std::int32_t p) {
        r.FProgress.push_back(p);
        r.FFoundAt.push_back(w.FFound.size());
        if (static_cast<std::ptrdiff_t>(r.FProgress.size()) == run.FStopAtStep + 1)
            w.StopScan();
    };
    w.FScanRoots = roots;
    w.FExcludes = PatternBytes({u"/WINDOWS/"_s});
    w.StartScan();
    if (run.FStopAtProgress >= 0) {
        while (!w.FScanDone && w.FProgressPos < run.FStopAtProgress)
            std::this_thread::yield();
        w.StopScan();
    }
    AwaitEnd(h);
    r.FPaths = h.Found();
    r.FDates = h.Dates();
    for (const TFoundFolder& folder : w.FFound)
        r.FIds.push_back(folder.FId);
    for (const TQuilletThread::TPassedOver& p : w.FPassedOver)
        r.FPassedOver << p.FPath + u' ' + QString::number(p.FError);
    return r;
}

// Folders made below `fd` one level at a time, each level holding `sides` empty folders, the
// deepest a file when `fileAtEnd`: every side folder is found and, with the file, no level.
void Chain(int fd, int levels, int sides, bool fileAtEnd)
{
    fd = ::dup(fd);
    for (int i = 0; i < levels && fd >= 0; ++i) {
        for (int s = 0; s < sides; ++s)
            ::mkdirat(fd, ("s" + std::to_string(s)).c_str(), 0755);
        ::mkdirat(fd, "c", 0755);
        const int next = ::openat(fd, "c", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    ASSERT_GE(fd, 0);
    if (fileAtEnd)
        ::close(::openat(fd, "f", O_CREAT | O_WRONLY, 0644));
    ::close(fd);
}

void ChainAt(TTempTree& t, const std::string& at, int levels, int sides, bool fileAtEnd)
{
    t.Dir(at);
    const int fd = ::open(t.Bytes(at).c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    Chain(fd, levels, sides, fileAtEnd);
    ::close(fd);
}

// A few wide folders, each sub-folder leading down a chain: readers that finish their own part
// must take work from the others' to keep busy.
void WideIntoChains(TTempTree& t, int wide, int width, int levels)
{
    for (int w = 0; w < wide; ++w)
        for (int i = 0; i < width; ++i)
            ChainAt(t, "w" + std::to_string(w) + "/" + std::to_string(i), levels, i % 3,
                    i % 5 == 0);
}

struct TBudgetCase
{
    const char* FName;
    std::function<void(TTempTree&)> FSetup;
    bool FOnShare = false;    // through a FUSE file system, where the walk never reads itself
    bool FPassesOver = false; // the walk names folders it passed over
};

const TBudgetCase KBudgetCases[] = {
    {"Wide",
     [](TTempTree& t) {
         for (int i = 0; i < 3000; ++i)
             t.Dir("w/" + std::to_string(i) + (i % 11 == 0 ? "/x" : ""));
         t.File("w/17/f");
         t.File("w/2999/f");
     }},
    {"DeepChains",
     [](TTempTree& t) {
         ChainAt(t, "a", 300, 2, true);
         ChainAt(t, "b", 250, 0, false);
         ChainAt(t, "c", 40, 1, true);
     }},
    {"FilesUnreadableAndLinks",
     [](TTempTree& t) {
         for (int i = 0; i < 60; ++i) {
             const std::string d = "m/" + std::to_string(i);
             t.Dir(d + "/e");
             switch (i % 6) {
             case 0:
                 t.File(d + "/f");
                 break;
             case 1: // passed over, with the error, where permission bits hold
                 t.Dir(d + "/locked/in");
                 ::chmod(t.Bytes(d + "/locked").c_str(), 0);
                 break;
             case 2:
                 t.Link(d + "/up", t.Bytes("m"));
                 t.Link(d + "/gone", "/nonexistent");
                 break;
             case 3: // a name that cannot be kept exactly: its folder is passed over
                 t.Dir(d + "/bad\xff");
                 break;
             case 4:
                 ::chmod(t.Bytes(d + "/e").c_str(), 0555);
                 break;
             default:
                 ChainAt(t, d + "/deep", 30, 1, i % 4 == 0);
                 break;
             }
         }
     },
     false, true},
    {"Share", {}, true, true},
};

class ParallelScanBudgets : public testing::TestWithParam<TBudgetCase>
{
};

// A budget of no memory lets readers resolve only the slot the walk waits for; one of no
// descriptors leaves them no folder open between their reads. Neither may change a step.
TEST_P(ParallelScanBudgets, NoMemoryOrNoDescriptorsGiveWhatTheWalkAloneGives)
{
    TTempTree tree;
    std::unique_ptr<TShareMount> share;
    QStringList roots;
    if (GetParam().FOnShare) {
        tree.Dir("share");
        share = std::make_unique<TShareMount>(
            tree.Path(u"share"_s), QStringList{u"--fanout"_s, u"4"_s, u"--depth"_s, u"4"_s,
                                               u"--empties"_s, u"30"_s, u"--eio"_s});
        if (!share->Mounted())
            GTEST_SKIP() << share->Why();
        roots = {tree.Path(u"share"_s) + u'/', tree.Path(u"share/eio"_s) + u'/'};
    } else {
        GetParam().FSetup(tree);
        roots = {tree.RootSlash(), tree.RootSlash()};
    }
    // On a share even one thread is a reader: the walk never reads there itself.
    const TScanRecord alone = Scan(roots, {});
    ASSERT_FALSE(alone.FProgress.empty());
    ASSERT_FALSE(alone.FPaths.empty());
    EXPECT_EQ(alone.FPassedOver.empty(), !GetParam().FPassesOver);
    for (const int threads : {1, 2, 8, 64}) {
        for (const auto& [memory, descriptors] :
             {std::pair{std::size_t{0}, KDefault}, std::pair{KDefault, std::size_t{0}},
              std::pair{std::size_t{0}, std::size_t{0}}}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, memory " << memory
                                            << ", descriptors " << descriptors);
            const TScanRecord r = Scan(roots, {threads, memory, descriptors});
            EXPECT_EQ(r.FPaths, alone.FPaths);
            EXPECT_EQ(r.FDates, alone.FDates);
            EXPECT_TRUE(r.FIds == alone.FIds);
            EXPECT_EQ(r.FPassedOver, alone.FPassedOver);
            EXPECT_TRUE(r.FProgress == alone.FProgress);
        }
    }
    // Locked folders back to what their clean-up can remove.
    if (!GetParam().FOnShare) {
        const std::string open = "chmod -R u+rwx '" + tree.RootBytes() + "'";
        EXPECT_EQ(std::system(open.c_str()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Trees, ParallelScanBudgets, testing::ValuesIn(KBudgetCases),
                         [](const auto& info) { return std::string(info.param.FName); });

// Many readers on few wide folders that lead into chains, stopped at a spread of moments: by the
// walk's own thread right as the progress takes a value, and by another thread while the walk
// may be waiting on a slot; with the budgets and with none to spend. What was found by then is
// kept, and nothing past the walk's prefix.
TEST(ParallelScanBudgets, AStopWhileReadersShareOutWorkKeepsTheWalksPrefix)
{
    TTempTree tree;
    WideIntoChains(tree, 4, 60, 25);
    const QStringList roots{tree.RootSlash(), tree.Path(u"w1"_s) + u'/'};
    const TScanRecord alone = Scan(roots, {});
    const auto steps = static_cast<std::ptrdiff_t>(alone.FProgress.size());
    ASSERT_GT(steps, 1000);
    const int before = ThreadCount();
    for (const int threads : {16, 64}) {
        for (const auto& [memory, descriptors] :
             {std::pair{KDefault, KDefault}, std::pair{std::size_t{0}, KDefault},
              std::pair{KDefault, std::size_t{0}}}) {
            for (int i = 0; i <= 12; ++i) {
                // The first steps, where readers are just starting, then across the whole scan.
                const std::ptrdiff_t k = i < 3 ? i : steps * (i - 2) / 11;
                const bool fromWalk = i % 2 == 0;
                TScanRun run{threads, memory, descriptors};
                if (fromWalk)
                    run.FStopAtStep = k;
                else
                    run.FStopAtProgress = alone.FProgress[std::min(k, steps - 1)];
                SCOPED_TRACE(testing::Message()
                             << threads << " threads, memory " << memory << ", descriptors "
                             << descriptors << ", stop at step " << k
                             << (fromWalk ? " by the walk" : " by another thread"));
                const TScanRecord cut = Scan(roots, run);
                const auto n = cut.FPaths.size();
                ASSERT_LE(n, alone.FPaths.size());
                // What the walk had found as it asked for the stop stays found.
                if (fromWalk) {
                    EXPECT_GE(static_cast<std::size_t>(n),
                              alone.FFoundAt[static_cast<std::size_t>(k)]);
                }
                EXPECT_EQ(cut.FPaths, alone.FPaths.mid(0, n));
                EXPECT_EQ(cut.FDates, alone.FDates.mid(0, n));
                EXPECT_TRUE(std::equal(cut.FIds.begin(), cut.FIds.end(), alone.FIds.begin(),
                                       alone.FIds.begin() + static_cast<std::ptrdiff_t>(n)));
                EXPECT_EQ(cut.FPassedOver, alone.FPassedOver.mid(0, cut.FPassedOver.size()));
                ASSERT_LE(cut.FProgress.size(), alone.FProgress.size());
                EXPECT_TRUE(std::equal(cut.FProgress.begin(), cut.FProgress.end(),
                                       alone.FProgress.begin()));
                // No reader outlives its job on a local disk (an ended thread may take a moment
                // to leave /proc; one that never does fails by the run's time-out).
                while (ThreadCount() > before)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }
}

} // namespace
