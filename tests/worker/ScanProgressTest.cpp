// SPDX-License-Identifier: MIT
#include "worker/ScanProgress.h"

#include <gtest/gtest.h>

namespace {

// Feeds steps to TScanProgress by hand and checks the position, in which one root's share is 10000
// units. A step is given the weight of its level, 0 being the root's.
constexpr std::int64_t KRoot = TScanProgress::WeightOf(0);

// One root whose listing gives an empty folder A, then two files.
TEST(ScanProgress, WorkedExampleEndsAtFiveThousand)
{
    TScanProgress p;
    const std::int64_t a = TScanProgress::WeightOf(1);
    p.EmptyFolderStep(a);
    EXPECT_EQ(p.Position(), 200);
    // Finishing fills up A's 1000 units: 200 are already counted, so this adds 800.
    p.FinishingStep(a);
    EXPECT_EQ(p.Position(), 1000);
    p.FileStep(KRoot);
    p.FileStep(KRoot);
    EXPECT_EQ(p.Position(), 5000);
}

TEST(ScanProgress, FilesNeverPushALevelsDigitPastNine)
{
    TScanProgress p;
    // A file in the root adds 2000, so four reach 8000 and the other 46 change nothing.
    for (int i = 0; i < 50; ++i)
        p.FileStep(KRoot);
    EXPECT_EQ(p.Position(), 8000);
    p.FileStep(TScanProgress::WeightOf(4)); // too deep to weigh anything
    EXPECT_EQ(p.Position(), 8000);
}

TEST(ScanProgress, AFinishedRootMovesToTheNextRootsShare)
{
    TScanProgress p;
    p.FileStep(KRoot);
    p.FinishingStep(KRoot);
    EXPECT_EQ(p.Position(), 10000);
    p.FinishingStep(KRoot);
    EXPECT_EQ(p.Position(), 20000);
}

TEST(ScanProgress, ManySubFoldersCarryAndTheCounterSaturates)
{
    TScanProgress p;
    for (int i = 0; i < 12; ++i)
        p.FinishingStep(TScanProgress::WeightOf(1));
    EXPECT_EQ(p.Position(), 12000); // carries past the root's 10000 units
    for (int i = 0; i < 3'000'000; ++i)
        p.FinishingStep(TScanProgress::WeightOf(1));
    // 3000012 steps of 1000 make 3000012000, beyond INT32_MAX (2147483647); Position keeps the
    // full value.
    EXPECT_GT(p.Position(), INT32_MAX);
    EXPECT_EQ(p.Counter(), INT32_MAX);
}

} // namespace
