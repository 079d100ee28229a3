// SPDX-License-Identifier: MIT
#include "common/AppFrame_New.h"
#include "common/ExclusionPatterns.h"
#include "common/ExclusionStore.h"
#include "common/StoreError.h"

#include "tests/support/ConfigHome.h"
#include "tests/support/MountGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString ExclusionFile(const TConfigHome& home)
{
    return home.DataFolder() + u"/Exclusion.ini"_s;
}

TEST(ExclusionStore, NoFileGivesAnEmptyListAndMakesOnlyTheFolders)
{
    TConfigHome home;
    QStringList list{u"stale"_s};
    LoadExclusionList(TAppFrame(), list);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(QFileInfo(home.DataFolder()).isDir());
    EXPECT_FALSE(QFileInfo::exists(ExclusionFile(home)));
}

TEST(ExclusionStore, EntriesComeBackExactlyAsSaved)
{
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
    PutFile(ExclusionFile(home), QByteArray("\xEF\xBB\xBF/a\n/b\r/c"));
    QStringList list;
    LoadExclusionList(TAppFrame(), list);
    EXPECT_EQ(list, (QStringList{u"/a"_s, u"/b"_s, u"/c"_s}));
}

TEST(ExclusionStore, AnUnreadableFileThrowsAndKeepsTheListInMemory)
{
    TConfigHome home;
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
    EXPECT_THROW(SaveExclusionList(TAppFrame(), list), TStoreError);
}

TEST(ExclusionStore, AFullDiskThrowsAndLeavesTheOldFileWhole)
{
    TConfigHome home;
    const TAppFrame frame;
    SaveExclusionList(frame, {u"/old"_s});
    TMountGuard mount(QFile::encodeName(home.DataFolder()).toStdString());
    if (!mount.Mounted())
        GTEST_SKIP() << mount.Why();
    // The mount hides the folder's file: put the old list on the small volume first.
    SaveExclusionList(frame, {u"/old"_s});
    const QStringList huge(200000, u"/a/rather/long/path/that/fills/the/volume"_s);
    EXPECT_THROW(SaveExclusionList(frame, huge), TStoreError);
    EXPECT_EQ(FileBytes(ExclusionFile(home)), QByteArray("/old\r\n"));
}

TEST(ExclusionPatterns, EntriesBecomeUpperCaseFolderPatterns)
{
    const struct
    {
        QString FEntry;
        QString FPattern;
    } cases[] = {
        {u"/Temp/Old"_s, u"/TEMP/OLD/"_s},
        {u"/temp/"_s, u"/TEMP/"_s},
        {u"/x/\u00e9t\u00e9"_s, u"/X/\u00e9T\u00e9/"_s}, // only a to z change
        {u""_s, u""_s},                                  // no pattern at all
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExclusionPattern(c.FEntry), c.FPattern) << c.FEntry.toStdString();
    EXPECT_EQ(ExclusionPatterns({u"/a"_s, u""_s, u"/a"_s}),
              (QStringList{u"/WINDOWS/"_s, u"/A/"_s, u"/A/"_s}));
}

} // namespace
