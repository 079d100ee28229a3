// SPDX-License-Identifier: MIT
#include "platform/fs/FolderInfo.h"

#include <gtest/gtest.h>

namespace {

// Fills statx results by hand and checks which time platform::CreationTime picks. The birth time
// counts when STATX_BTIME is in the mask and its seconds and nanoseconds are not both 0. So 0 s
// with 5 ns gives 0, while 0 s with 0 ns falls back to the modification time, 1700000000.
TEST(FolderInfo, CreationIsTheBirthTimeOnlyWhenOneIsKnown)
{
    const struct
    {
        const char* FWhat;
        bool FHasBirth;
        std::int64_t FBirthSec;
        std::uint32_t FBirthNsec;
        std::int64_t FExpected;
    } cases[] = {
        {"a birth time", true, 1600000000, 0, 1600000000},
        {"a birth time in its first second", true, 0, 5, 0},
        {"a birth time reported as 0", true, 0, 0, 1700000000},
        {"no birth time", false, 1600000000, 0, 1700000000},
    };
    for (const auto& c : cases) {
        struct statx sx
        {
        };
        sx.stx_mask = STATX_MTIME | (c.FHasBirth ? STATX_BTIME : 0);
        sx.stx_btime.tv_sec = c.FBirthSec;
        sx.stx_btime.tv_nsec = c.FBirthNsec;
        sx.stx_mtime.tv_sec = 1700000000;
        EXPECT_EQ(platform::CreationTime(sx), c.FExpected) << c.FWhat;
    }
}

} // namespace
