// SPDX-License-Identifier: MIT
#include "common/ScanResultRows.h"
#include "tests/support/WorkerHarness.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QStringList Paths(const std::vector<TScanResultRow>& rows)
{
    QStringList out;
    for (const TScanResultRow& r : rows)
        out.append(r.FPath);
    return out;
}

TEST(ScanResultRows, NestedEmptyTreesCollapseToTheirTopFolder)
{
    // In the scan's own order: inner folders end first.
    const QStringList found{u"/d/Temp/Sub/"_s, u"/d/Temp/"_s, u"/d/Temp2/"_s,
                            u"/d/x/a/b/"_s,    u"/d/x/a/"_s,  u"/d/x/"_s};
    const QStringList dates{u"01/01/2001"_s, u"02/02/2002"_s, u"03/03/2003"_s,
                            u"04/04/2004"_s, u"05/05/2005"_s, u"06/06/2006"_s};
    std::vector<platform::TFolderId> ids;
    for (std::uint64_t i = 0; i < 6; ++i)
        ids.push_back({7, 100 + i});
    const auto rows = BuildScanResultRows(FoundFolders(found, dates, ids));
    EXPECT_EQ(Paths(rows), (QStringList{u"/d/Temp"_s, u"/d/Temp2"_s, u"/d/x"_s}));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].FName, u"Temp"_s);
    EXPECT_EQ(rows[0].FDate, u"02/02/2002"_s); // each row keeps its own date after sorting
    EXPECT_EQ(rows[1].FDate, u"03/03/2003"_s);
    EXPECT_EQ(rows[2].FDate, u"06/06/2006"_s);

    // Each row keeps its own id and the found folders inside it, with theirs, for the removal
    // and the restore point.
    const struct
    {
        std::uint64_t FInode;
        std::vector<std::pair<QString, std::uint64_t>> FBelow;
    } want[] = {{101, {{u"/d/Temp/Sub"_s, 100}}},
                {102, {}},
                {105, {{u"/d/x/a/b"_s, 103}, {u"/d/x/a"_s, 104}}}};
    for (std::size_t r = 0; r < 3; ++r) {
        EXPECT_EQ(rows[r].FId, (platform::TFolderId{7, want[r].FInode})) << r;
        std::vector<std::pair<QString, std::uint64_t>> below;
        for (const TFoundFolder& f : rows[r].FBelow) {
            EXPECT_EQ(f.FId.FDevice, 7u);
            below.emplace_back(f.FPath, f.FId.FInode);
        }
        EXPECT_EQ(below, want[r].FBelow) << r;
    }
}

TEST(ScanResultRows, NestingIsExactButSortingIgnoresCase)
{
    // Linux names differ by case: /d/b/ inside /d/B/ would be a different folder.
    const QStringList found{u"/d/b/x/"_s, u"/d/B/"_s, u"/d/a/"_s, u"/d/C/"_s, u"/d/ab/"_s};
    const auto rows = BuildScanResultRows(FoundFolders(found));
    EXPECT_EQ(Paths(rows), (QStringList{u"/d/a"_s, u"/d/ab"_s, u"/d/B"_s, u"/d/b/x"_s, u"/d/C"_s}));
}

TEST(ScanResultRows, APrefixThatIsNotAParentDoesNotHideAFolder)
{
    const QStringList found{u"/d/Temp/"_s, u"/d/TempOld/"_s, u"/d/Temp Old/"_s};
    EXPECT_EQ(BuildScanResultRows(FoundFolders(found)).size(), 3u);
}

TEST(ScanResultRows, WithoutIdsEveryIdIsZero)
{
    const auto rows = BuildScanResultRows(FoundFolders({u"/d/a/b/"_s, u"/d/a/"_s}));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].FId, platform::TFolderId{});
    ASSERT_EQ(rows[0].FBelow.size(), 1u);
    EXPECT_EQ(rows[0].FBelow[0].FId, platform::TFolderId{});
}

TEST(ScanResultRows, NoResultsGiveNoRows)
{
    EXPECT_TRUE(BuildScanResultRows({}).empty());
}

// The program's list, the restore dialog and the restore point's keys all name a folder by this
// rule, so one path can never show two names. A trailing "/" once gave the whole path as the
// list's name while the restore dialog showed the last component.
struct TNameCase
{
    const char* FPath;
    const char* FName;
};

class FolderName : public testing::TestWithParam<TNameCase>
{
};

TEST_P(FolderName, IsTheLastComponent)
{
    const QString path = QString::fromUtf8(GetParam().FPath);
    EXPECT_EQ(FolderNameOf(path), QString::fromUtf8(GetParam().FName)) << GetParam().FPath;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, FolderName,
    testing::Values(TNameCase{"/d/Temp", "Temp"}, TNameCase{"/d/Temp/", "Temp"},
                    TNameCase{"/d/Temp//", "Temp"}, TNameCase{"/Temp", "Temp"},
                    TNameCase{"Temp", "Temp"}, TNameCase{"/", ""}, TNameCase{"//", ""},
                    TNameCase{"", ""}, TNameCase{"/d/a\\b", "a\\b"}, TNameCase{"/d/a\\", "a\\"},
                    TNameCase{"/d/T\xc3\xa9mp \xe2\x80\x94 x/", "T\xc3\xa9mp \xe2\x80\x94 x"}));

TEST(ScanResultRows, ARowFromARootWithARepeatedSlashIsNamedByItsLastComponent)
{
    // The row keeps one of the two trailing "/"s in its path, but not in its name.
    const auto rows = BuildScanResultRows(FoundFolders({u"/d/Temp//"_s}));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].FName, u"Temp"_s);
}

} // namespace
