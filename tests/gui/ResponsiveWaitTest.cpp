// SPDX-License-Identifier: MIT
// The windows' one wait on a worker job, driven against the real worker and real folders.
#include "forms/ResponsiveWait.h"
#include "worker/Unit_ScanThread.h"

#include "tests/support/TempTree.h"
#include "tests/support/WorkerHarness.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Folders the re-creation job makes one at a time, 100 ms each: a job that is still running
// when a stop or a close comes.
QStringList SlowRecreateList(const TTempTree& tree, int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths.append(tree.Path(u"made%1"_s.arg(i)) + u'/');
    return paths;
}

int Existing(const QStringList& paths)
{
    return static_cast<int>(std::count_if(paths.begin(), paths.end(), [](const QString& path) {
        return IdOf(path) != platform::TFolderId{};
    }));
}

struct TJobCase
{
    const char* FName;
    TWorkerJob FJob;
    // Fills the job's input in `tree`; after the wait, checks the job's output.
    std::function<void(TTempTree&, TQuilletThread&)> FPrepare;
    std::function<void(const TTempTree&, const TQuilletThread&)> FCheck;
};

class JobWait : public testing::TestWithParam<TJobCase>
{
protected:
    TTempTree FTree;
    TWorkerHarness FHarness;
};

TEST_P(JobWait, StartsTheJobAndReturnsOnceItIsDoneWithTheCountersShown)
{
    const TJobCase& c = GetParam();
    TQuilletThread& worker = FHarness.Worker();
    c.FPrepare(FTree, worker);
    std::int32_t shownPos = -1;
    std::int32_t shownMax = -1;
    TJobWatch watch;
    watch.FPollMs = 20;
    watch.FProgress = [&](const TQuilletThread& w) {
        shownPos = w.FProgressPos;
        shownMax = w.FProgressMax;
    };

    EXPECT_EQ(RunJobResponsively(&worker, c.FJob, watch), TJobEnd::Finished);
    EXPECT_TRUE(worker.FScanDone && worker.FDeleteDone && worker.FRecreateDone);
    c.FCheck(FTree, worker);
    if (c.FJob == TWorkerJob::Recreate) { // long enough to be shown under way
        EXPECT_GT(shownPos, 0);
        EXPECT_EQ(shownMax, 3);
    }
}

INSTANTIATE_TEST_SUITE_P(
    EachJob, JobWait,
    testing::Values(TJobCase{"Scan", TWorkerJob::Scan,
                             [](TTempTree& tree, TQuilletThread& w) {
                                 tree.Dir("a/empty");
                                 tree.File("b/file");
                                 w.FScanRoots = {tree.RootSlash()};
                                 w.FExcludes = {};
                             },
                             [](const TTempTree& tree, const TQuilletThread& w) {
                                 EXPECT_TRUE(
                                     PathsOf(w.FFound).contains(tree.Path(u"a/empty"_s) + u'/'));
                                 EXPECT_FALSE(PathsOf(w.FFound).contains(tree.Path(u"b"_s) + u'/'));
                             }},
                    TJobCase{"Delete", TWorkerJob::Delete,
                             [](TTempTree& tree, TQuilletThread& w) {
                                 tree.Dir("gone/below");
                                 w.FDeleteList = {tree.Path(u"gone"_s) + u'/',
                                                  tree.Path(u"gone/below"_s) + u'/'};
                                 w.FDeleteIds = IdsOf(w.FDeleteList);
                             },
                             [](const TTempTree& tree, const TQuilletThread& w) {
                                 EXPECT_FALSE(tree.Exists("gone"));
                                 EXPECT_TRUE(w.FDeleteFailed.isEmpty());
                             }},
                    TJobCase{"Recreate", TWorkerJob::Recreate,
                             [](TTempTree& tree, TQuilletThread& w) {
                                 w.FRecreateList = PlainFolders(SlowRecreateList(tree, 3));
                             },
                             [](const TTempTree&, const TQuilletThread& w) {
                                 EXPECT_EQ(Existing(PathsOf(w.FRecreateList)), 3);
                                 EXPECT_TRUE(w.FRecreateFailed.isEmpty());
                             }}),
    [](const testing::TestParamInfo<TJobCase>& info) { return std::string(info.param.FName); });

// A stop asked for by a timer (so only while events run) reaches the job; with a stop poll the
// wait returns only once the job has let go.
class JobStop : public testing::TestWithParam<int>
{
};

TEST_P(JobStop, AStopRequestedWhileEventsRunEndsTheWait)
{
    TTempTree tree;
    TWorkerHarness harness;
    TQuilletThread& worker = harness.Worker();
    worker.FRecreateList = PlainFolders(SlowRecreateList(tree, 40));
    bool stop = false;
    QTimer::singleShot(150, [&] { stop = true; });
    TJobWatch watch;
    watch.FPollMs = 20;
    watch.FStopRequested = [&] {
        return stop;
    };
    watch.FStopPollMs = GetParam();

    EXPECT_EQ(RunJobResponsively(&worker, TWorkerJob::Recreate, watch), TJobEnd::Stopped);
    if (GetParam() > 0) {
        EXPECT_TRUE(worker.FRecreateDone);
    }
    ASSERT_TRUE(WaitFor(worker.FRecreateDone));
    const int made = Existing(PathsOf(worker.FRecreateList));
    EXPECT_GE(made, 1);
    EXPECT_LT(made, 40);
}

INSTANTIATE_TEST_SUITE_P(ReturnAtOnceOrAfterTheJob, JobStop, testing::Values(0, 10));

// The owner frees the worker while the wait lets events run (the main window closed); the wait
// notices and never touches it again.
TEST(JobWaitGone, AWorkerFreedDuringTheWaitEndsItAsGone)
{
    EXPECT_EQ(RunJobResponsively(nullptr, TWorkerJob::Scan, {}), TJobEnd::WorkerGone);

    TTempTree tree;
    const QStringList paths = SlowRecreateList(tree, 40);
    for (const bool inProgress : {false, true}) {
        SCOPED_TRACE(inProgress ? "freed by the progress" : "freed by a timer");
        auto* worker = new TQuilletThread;
        worker->Initialize();
        worker->start();
        worker->FRecreateList = PlainFolders(paths);
        TJobWatch watch;
        watch.FPollMs = 20;
        if (inProgress)
            watch.FProgress = [worker](const TQuilletThread&) {
                delete worker;
            };
        else
            QTimer::singleShot(50, [worker] { delete worker; });

        EXPECT_EQ(RunJobResponsively(worker, TWorkerJob::Recreate, watch), TJobEnd::WorkerGone);
        EXPECT_LT(Existing(paths), 40);
    }
}

} // namespace
