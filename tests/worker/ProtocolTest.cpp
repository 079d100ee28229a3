// SPDX-License-Identifier: MIT
// The worker's job interface as the windows use it: flags, counters, stop and terminate.
#include "tests/support/TempTree.h"
#include "tests/support/WorkerHarness.h"

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace Qt::StringLiterals;
using Clock = std::chrono::steady_clock;

namespace {

// A tree that keeps a scan busy for a good while when given as many roots at once.
QStringList BusyRoots(TTempTree& tree)
{
    for (int i = 0; i < 200; ++i)
        tree.Dir("d" + std::to_string(i) + "/x");
    return QStringList(500, tree.RootSlash());
}

void WaitUntilScanning(TQuilletThread& w)
{
    while (!w.FScanDone && w.FProgressPos == 0)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}

TEST(WorkerProtocol, InitializeSetsTheStartValues)
{
    TQuilletThread w;
    w.FScanDone = false;
    w.FProgressMax = 7;
    w.FStopRequested = true;
    w.FFound = FoundFolders({u"x/"_s});
    w.Initialize();
    EXPECT_TRUE(w.FScanDone && w.FDeleteDone && w.FRecreateDone);
    EXPECT_EQ(w.FProgressMax, 100);
    EXPECT_EQ(w.FProgressPos, 0);
    EXPECT_FALSE(w.FStopRequested);
    EXPECT_TRUE(w.FFound.empty());
    EXPECT_FALSE(w.FSkipReadOnly);
    EXPECT_TRUE(w.FSkipSystem);
    EXPECT_TRUE(w.FSkipHidden);
}

// The idle wait is made far longer than any test: a request that did not wake the thread would
// be picked up only when it runs out, and the waits below would give up first.
TEST(WorkerProtocol, ARequestReadsZeroOfHundredUntilPickedUpThenWakesTheThread)
{
    TTempTree tree;
    tree.Dir("A");
    TQuilletThread w;
    w.Initialize();
    w.FIdleWaitLimit = std::chrono::hours(24);
    w.FScanRoots = {tree.RootSlash()};
    w.StartScan();
    EXPECT_FALSE(w.FScanDone);
    EXPECT_EQ(w.FProgressPos, 0);
    EXPECT_EQ(w.FProgressMax, 100);
    w.start();
    ASSERT_TRUE(WaitFor(w.FScanDone));
    EXPECT_EQ(w.FFound.size(), 2u);

    // Time to reach the idle wait; the request must end it whether it has or not.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    w.StartScan();
    ASSERT_TRUE(WaitFor(w.FScanDone));
    EXPECT_EQ(w.FFound.size(), 2u);
}

TEST(WorkerProtocol, AnyStopOperationStopsTheRunningJob)
{
    TTempTree tree;
    TWorkerHarness h;
    h.Worker().FScanRoots = BusyRoots(tree);
    h.Worker().StartScan();
    WaitUntilScanning(h.Worker());
    h.Worker().StopDelete(); // one stop flag for all three jobs
    ASSERT_TRUE(WaitFor(h.Worker().FScanDone, std::chrono::seconds(10)));
    EXPECT_LT(h.Found().size(), 500 * 401);
}

TEST(WorkerProtocol, AStopWhileIdleIsClearedByTheNextStart)
{
    TTempTree tree;
    tree.Dir("A/B");
    TWorkerHarness h;
    h.Worker().StopScan();
    EXPECT_TRUE(h.Worker().FStopRequested);
    ASSERT_TRUE(h.Scan({tree.RootSlash()}));
    EXPECT_FALSE(h.Worker().FStopRequested);
    EXPECT_EQ(h.Found().size(), 3); // the whole job ran
}

TEST(WorkerProtocol, AScanAndARemovalOfOneTurnRunInThatOrder)
{
    TTempTree tree;
    tree.Dir("A");
    TQuilletThread w;
    w.Initialize();
    w.FScanRoots = {tree.RootSlash()};
    w.FDeleteList = {tree.Path(u"A"_s)};
    w.FDeleteIds = IdsOf(w.FDeleteList);
    w.StartDelete();
    w.StartScan();
    w.start();
    ASSERT_TRUE(WaitFor(w.FScanDone));
    ASSERT_TRUE(WaitFor(w.FDeleteDone));
    // Had the removal gone first, the scan would not have seen A.
    EXPECT_TRUE(PathsOf(w.FFound).contains(tree.Path(u"A/"_s)));
    EXPECT_FALSE(tree.Exists("A"));
    EXPECT_EQ(w.FProgressMax, 1);
    EXPECT_EQ(w.FProgressPos, 1);
}

TEST(WorkerProtocol, TerminateDuringAScanEndsItAndStartsNoOtherJob)
{
    TTempTree tree;
    tree.Dir("keep");
    TQuilletThread w;
    w.Initialize();
    w.FScanRoots = BusyRoots(tree);
    w.FDeleteList = {tree.Path(u"keep"_s)};
    w.FRecreateList = PlainFolders({tree.Path(u"new"_s)});
    w.StartScan();
    w.StartDelete();
    w.StartRecreate();
    w.start();
    WaitUntilScanning(w);
    w.Terminate();
    ASSERT_TRUE(WaitFor(w.FScanDone, std::chrono::seconds(10)));
    ASSERT_TRUE(w.wait(10000));
    ASSERT_TRUE(w.HasEnded());
    EXPECT_FALSE(w.FDeleteDone);
    EXPECT_FALSE(w.FRecreateDone);
    EXPECT_TRUE(tree.IsFolder("keep"));
    EXPECT_FALSE(tree.Exists("new"));
    EXPECT_TRUE(w.FFound.empty()); // the thread empties its lists as it ends
}

TEST(WorkerProtocol, RemovingAnEmptyListEndsAtOnceWithNoMaximum)
{
    TWorkerHarness h;
    ASSERT_TRUE(h.Delete({}));
    EXPECT_EQ(h.Worker().FProgressMax, 0);
    EXPECT_EQ(h.Worker().FProgressPos, 0);
    EXPECT_TRUE(h.Worker().FDeleteFailed.isEmpty());
}

TEST(WorkerProtocol, AResultListLastsUntilTheNextScanBegins)
{
    TTempTree tree;
    tree.Dir("A");
    TWorkerHarness h;
    ASSERT_TRUE(h.Scan({tree.RootSlash()}));
    ASSERT_EQ(h.Found().size(), 2);
    ASSERT_TRUE(h.Delete({tree.Path(u"A"_s)}));
    EXPECT_EQ(h.Found().size(), 2); // other jobs leave it alone
    tree.File("f");
    ASSERT_TRUE(h.Scan({tree.RootSlash()}));
    EXPECT_TRUE(h.Found().isEmpty());
}

TEST(WorkerProtocol, AFreeOnTerminateWorkerDeletesItselfWithoutBeingWaitedFor)
{
    auto* raw = new TQuilletThread;
    const QPointer<TQuilletThread> w = raw;
    raw->Initialize();
    raw->start();
    raw->FreeOnTerminate = true;
    raw->StopScan();
    raw->Terminate(); // returns at once
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (w && Clock::now() < deadline) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(w.isNull());
}

} // namespace
