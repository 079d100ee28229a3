// SPDX-License-Identifier: MIT
#include "common/ExclusionStore.h"
#include "common/AppFrame_New.h"
#include "common/ExclusionPatterns.h"
#include "common/StoreError.h"
#include "common/TextFile.h"

#include "tests/support/ConfigHome.h"
#include "tests/support/MountGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Tests the exclusion list in its two forms: the text file handled by SaveExclusionList and
// LoadExclusionList, and the byte patterns made from its entries. Patterns can be built from a
// list in memory or loaded straight from the file, and both ways must give identical bytes and
// ends. Where a load or save fails, the tests expect a TStoreError, with the data in memory or the
// old file left as it was. The tests that touch the disk work in a TConfigHome and find the file
// through this helper.
QString ExclusionFile(const TConfigHome& home)
{
    return home.DataFolder() + u"/Exclusion.ini"_s;
}

TEST(ExclusionStore, NoFileGivesAnEmptyListAndMakesOnlyTheFolders)
{
    TConfigHome home;
    // The stale entry shows that loading replaces the list: with no file the result is empty, not
    // what the caller passed in.
    QStringList list{u"stale"_s};
    LoadExclusionList(TAppFrame(), list);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(QFileInfo(home.DataFolder()).isDir());
    EXPECT_FALSE(QFileInfo::exists(ExclusionFile(home)));
}

TEST(ExclusionStore, EntriesComeBackExactlyAsSaved)
{
    // Each entry is one line closed by CR LF. That keeps an empty list (zero bytes) apart from a
    // list with one empty entry (two bytes). Duplicates, blank entries and leading spaces must
    // survive, as nothing is trimmed or merged.
    const struct
    {
        QStringList FList;
        QByteArray FBytes;
    } cases[] = {
        {{}, ""},
        {{u""_s}, "\r\n"},
        {{u"/Temp/Old"_s, u"/Temp/Old"_s, u""_s, u"/b"_s}, "/Temp/Old\r\n/Temp/Old\r\n\r\n/b\r\n"},
        {{u"/Daten/\u00c4rger"_s, u" /lead"_s}, "/Daten/\xC3\x84rger\r\n /lead\r\n"},
    };
    for (const auto& c : cases) {
        TConfigHome home;
        const TAppFrame frame;
        SaveExclusionList(frame, c.FList);
        EXPECT_EQ(FileBytes(ExclusionFile(home)), c.FBytes);
        QStringList back{u"x"_s};
        LoadExclusionList(frame, back);
        EXPECT_EQ(back, c.FList);
    }
}

TEST(ExclusionStore, AFileWithAMarkOrOtherLineEndsLoads)
{
    TConfigHome home;
    // The mark must not become part of "/a", and the last entry counts although no line end
    // follows it.
    PutFile(ExclusionFile(home), QByteArray("\xEF\xBB\xBF/a\n/b\r/c"));
    QStringList list;
    LoadExclusionList(TAppFrame(), list);
    EXPECT_EQ(list, (QStringList{u"/a"_s, u"/b"_s, u"/c"_s}));
}

TEST(ExclusionStore, AnUnreadableFileThrowsAndKeepsTheListInMemory)
{
    TConfigHome home;
    // A folder cannot be read as a file even by root, so this fails for whichever user runs the
    // tests.
    ASSERT_TRUE(QDir().mkpath(ExclusionFile(home))); // a folder where the file should be
    QStringList list{u"/kept"_s};
    try {
        LoadExclusionList(TAppFrame(), list);
        FAIL() << "no error";
    } catch (const TStoreError& e) {
        EXPECT_EQ(e.Path(), ExclusionFile(home));
        EXPECT_FALSE(e.Reason().isEmpty());
    }
    EXPECT_EQ(list, QStringList{u"/kept"_s});
    // The folder also stands in the way of saving.
    EXPECT_THROW(SaveExclusionList(TAppFrame(), list), TStoreError);
}

TEST(ExclusionStore, AFullDiskThrowsAndLeavesTheOldFileWhole)
{
    TConfigHome home;
    const TAppFrame frame;
    // This save also creates the data folder, which has to exist before something can be mounted
    // on it.
    SaveExclusionList(frame, {u"/old"_s});
    TMountGuard mount(QFile::encodeName(home.DataFolder()).toStdString());
    if (!mount.Mounted())
        GTEST_SKIP() << mount.Why();
    // The mount hides the folder's file: put the old list on the small volume first.
    SaveExclusionList(frame, {u"/old"_s});
    // Each entry takes 41 bytes plus CR LF, so the list needs 200000 * 43 = 8600000 bytes.
    const QStringList huge(200000, u"/a/rather/long/path/that/fills/the/volume"_s);
    EXPECT_THROW(SaveExclusionList(frame, huge), TStoreError);
    EXPECT_EQ(FileBytes(ExclusionFile(home)), QByteArray("/old\r\n"));
}

TEST(ExclusionPatterns, EntriesBecomeUpperCaseFolderPatterns)
{
    // A pattern is the entry with a to z in upper case and a closing slash added where there is
    // none. An empty entry stays empty, since a slash added to it would turn it into the pattern
    // for the root folder.
    const struct
    {
        QString FEntry;
        QString FPattern;
    } cases[] = {
        {u"/Temp/Old"_s, u"/TEMP/OLD/"_s},
        {u"/temp/"_s, u"/TEMP/"_s},
        {u"/x/\u00e9t\u00e9"_s, u"/X/\u00e9T\u00e9/"_s}, // only a to z change
        {u"/~{z}/"_s, u"/~{Z}/"_s},                      // the letters' neighbours stay
        {u"/"_s, u"/"_s},
        {u""_s, u""_s}, // no pattern at all
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExclusionPattern(c.FEntry), c.FPattern) << c.FEntry.toStdString();
        // The bytes the scan matches are the pattern's path encoding, for ASCII and other text.
        TPatternBytes bytes;
        AppendExclusionPattern(bytes, c.FEntry);
        EXPECT_EQ(bytes.FBytes, QFile::encodeName(c.FPattern).toStdString());
        EXPECT_EQ(bytes.Count(), c.FPattern.isEmpty() ? 0u : 1u);
    }
    const TPatternBytes patterns = ExclusionPatterns({u"/a"_s, u""_s, u"/a"_s});
    EXPECT_EQ(patterns.FBytes, "/WINDOWS//A//A/");
    // FEnds holds the offset just past each pattern: "/WINDOWS/" ends at 9, the first "/A/" at 12
    // and the second at 15. The built-in pattern comes first, the empty entry adds nothing and the
    // duplicate is kept.
    EXPECT_EQ(patterns.FEnds, (std::vector<std::uint32_t>{9, 12, 15}));
}

// The file is read a piece at a time: its entries are those of the whole text decoded at once,
// and the scan, reading it straight into its patterns, gets the same ones in the same order,
// for every encoding and line end, and for a list long enough to be read in many pieces.
TEST(ExclusionPatterns, TheFileLoadsIntoTheSamePatternsAsItsEntries)
{
    QByteArray large;
    // The fixed seed gives the same file on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    while (large.size() < (5 << 20)) {
        QByteArray line = "/nowhere/";
        const int n = static_cast<int>(rng() % 40);
        // The literal has nine bytes, and the two that encode é are drawn separately. Most of the
        // time they land apart, which puts broken UTF-8 into the large case.
        for (int i = 0; i < n; ++i)
            line += "abcXYZ/\xc3\xa9"[rng() % 9];
        const char* const ends[] = {"\r\n", "\n", "\r"};
        large += line + ends[rng() % 3];
    }
    // The UTF-16 case states its length of 14 because it contains zero bytes, at which a plain
    // literal would be cut short. The case after it has a broken sequence before a line end and
    // another at the end of the file.
    const QByteArray cases[] = {
        "",
        "\r\n",
        "/Temp/Old\r\n\r\n/temp/\r\n/Daten/\xC3\x84rger\r\n /lead",
        "\xEF\xBB\xBF/a\n/b\r/c\r\n",
        QByteArray("\xFF\xFE/\0a\0\r\0\n\0/\0\xE9\0", 14),
        "/broken/\xC3\r\n/cut/\xE2\x82",
        large,
    };
    for (const QByteArray& bytes : cases) {
        TConfigHome home;
        PutFile(ExclusionFile(home), bytes);
        QStringList entries;
        LoadExclusionList(TAppFrame(), entries);
        EXPECT_EQ(entries, SplitTextLines(DecodeText(bytes)));
        const TPatternBytes expected = ExclusionPatterns(entries);
        // Loading adds to the patterns already there, so this starts with the built-in one, just
        // as the expected value does.
        TPatternBytes loaded = ExclusionPatterns({});
        LoadExclusionPatterns(TAppFrame(), loaded);
        EXPECT_EQ(loaded.FBytes, expected.FBytes) << bytes.left(40).toStdString();
        EXPECT_EQ(loaded.FEnds, expected.FEnds) << bytes.left(40).toStdString();
    }
}

TEST(ExclusionPatterns, AnUnreadableFileThrowsAndAddsNoPattern)
{
    TConfigHome home;
    ASSERT_TRUE(QDir().mkpath(ExclusionFile(home)));
    TPatternBytes patterns = ExclusionPatterns({u"/kept"_s});
    EXPECT_THROW(LoadExclusionPatterns(TAppFrame(), patterns), TStoreError);
    // Both patterns from before the call are still there, with nothing added after them.
    EXPECT_EQ(patterns.FBytes, "/WINDOWS//KEPT/");
    EXPECT_EQ(patterns.Count(), 2u);
}

} // namespace
