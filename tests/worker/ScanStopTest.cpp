// SPDX-License-Identifier: MIT
// The scan against file systems that misbehave: a folder that never answers, a descriptor limit
// too tight for its roots and readers.
#include "tests/support/DescriptorLimit.h"
#include "tests/support/ShareMount.h"
#include "tests/support/TempTree.h"
#include "tests/support/WorkerHarness.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// The walk replays every folder before the one that never answers and then waits on it, while
// readers have gone ahead into it and sit in the kernel: the stop must end the job all the same,
// keep what was found, and leave the worker free for the next scan at once.
TEST(ScanStop, AFolderThatNeverAnswersHoldsUpNoStopAtAnyReaderCount)
{
    for (const int threads : {1, 2, 8, 0}) {
        SCOPED_TRACE(testing::Message() << threads << " threads (0: the default)");
        TTempTree tree;
        tree.Dir("share");
        const QString root = tree.Path(u"share"_s) + u'/';
        TShareMount share(tree.Path(u"share"_s), {u"--empties"_s, u"10"_s, u"--stuck"_s,
                                                  u"--fanout"_s, u"3"_s, u"--depth"_s, u"2"_s});
        if (!share.Mounted())
            GTEST_SKIP() << share.Why();
        QStringList before;
        for (int i = 0; i < 10; ++i)
            before << root + QStringLiteral("a%1/").arg(i, 2, 10, QLatin1Char('0'));

        TWorkerHarness h;
        h.Worker().FScanThreads = threads;
        h.Worker().FScanRoots = {root};
        h.Worker().FExcludes = PatternBytes({u"/WINDOWS/"_s});
        h.Worker().StartScan();
        ASSERT_TRUE(share.WaitUntilEntered());
        while (!h.Worker().FScanDone && h.Worker().FEmptyFound < before.size())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(h.Worker().FScanDone) << "the scan passed a folder that never answers";
        h.Worker().StopScan();
        ASSERT_TRUE(WaitFor(h.Worker().FScanDone));
        EXPECT_EQ(h.Found().join(u'\n').toStdString(), before.join(u'\n').toStdString());

        TTempTree other;
        other.Dir("e");
        other.File("f");
        ASSERT_TRUE(h.Scan({other.RootSlash()}));
        EXPECT_EQ(h.Found(), QStringList{other.Path(u"e"_s) + u'/'});
    } // the share ends: the readers left in it come back and end by themselves
}

// A lookup that fails with an I/O error, of a sub-folder or of a root itself: the folder is
// passed over and named with the error, never taken for content without a word.
TEST(ScanStop, AFolderWhoseLookupFailsIsNamedWithTheError)
{
    TTempTree tree;
    tree.Dir("share");
    const QString share = tree.Path(u"share"_s) + u'/';
    TShareMount mount(tree.Path(u"share"_s), {u"--empties"_s, u"2"_s, u"--eio"_s});
    if (!mount.Mounted())
        GTEST_SKIP() << mount.Why();
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        TWorkerHarness h;
        h.Worker().FScanThreads = threads;
        ASSERT_TRUE(h.Scan({share, share + u"eio/"_s}));
        EXPECT_EQ(h.Found(), (QStringList{share + u"a00/"_s, share + u"a01/"_s}));
        ASSERT_EQ(h.Worker().FPassedOver.size(), 2u);
        EXPECT_EQ(h.Worker().FPassedOver[0].FPath, share + u"eio/"_s);
        EXPECT_EQ(h.Worker().FPassedOver[0].FError, EIO);
        EXPECT_EQ(h.Worker().FPassedOver[1].FPath, share + u"eio/"_s);
        EXPECT_EQ(h.Worker().FPassedOver[1].FError, EIO);
    }
}

// Each root's folder stays open while the walk is inside it: roots read ahead hold one each, and
// readers hold a few of their own, all from one budget. At every reader count the result is the
// one-reader result, with nothing passed over for want of descriptors.
TEST(ScanStop, ManyRootsUnderATightDescriptorLimitFindWhatOneReaderFinds)
{
    TTempTree tree;
    QStringList roots;
    QStringList expected;
    for (int i = 0; i < 1500; ++i) {
        const std::string r = "r" + std::to_string(i);
        tree.Dir(r + "/x/y");
        tree.File(r + "/f");
        roots << tree.Path(QString::fromStdString(r)) + u'/';
        expected << roots.back() + u"x/y/"_s << roots.back() + u"x/"_s;
    }
    struct TCase
    {
        rlim_t FLimit;
        int FThreads;
    };
    for (const TCase c : {TCase{256, 1}, TCase{256, 8}, TCase{256, 32}, TCase{64, 32}}) {
        SCOPED_TRACE(testing::Message()
                     << "limit " << c.FLimit << ", " << c.FThreads << " threads");
        TWorkerHarness h;
        h.Worker().FScanThreads = c.FThreads;
        {
            const TDescriptorLimit limit(c.FLimit);
            ASSERT_TRUE(limit.Set());
            ASSERT_TRUE(h.Scan(roots));
        }
        EXPECT_EQ(h.Found(), expected);
        EXPECT_TRUE(h.Worker().FPassedOver.empty())
            << h.Worker().FPassedOver.size() << " passed over, the first "
            << h.Worker().FPassedOver.front().FPath.toStdString() << ": "
            << std::strerror(h.Worker().FPassedOver.front().FError);
    }
}

} // namespace
