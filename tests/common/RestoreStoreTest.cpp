// SPDX-License-Identifier: MIT
#include "common/RestoreStore.h"
#include "common/AppFrame_New.h"
#include "common/IniFile.h"

#include "tests/support/ConfigHome.h"
#include "tests/support/MountGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <gtest/gtest.h>

#include <string_view>

using namespace Qt::StringLiterals;

namespace {

const QDateTime KAfternoon(QDate(2026, 12, 20), QTime(14, 5, 9));

QString RestoreFile(const TConfigHome& home)
{
    return home.DataFolder() + u"/Restore.ini"_s;
}

// Every restore point as the restore dialog reads them: section name → paths in key order.
QList<QPair<QString, QStringList>> ReadBack(const TConfigHome& home)
{
    const TIniFile ini(RestoreFile(home));
    QStringList sections;
    ini.ReadSections(sections);
    QList<QPair<QString, QStringList>> points;
    for (const QString& s : sections) {
        QStringList keys, paths;
        ini.ReadSection(s, keys);
        for (const QString& k : keys)
            paths.append(ini.ReadString(s, k, QString()));
        points.append({s, paths});
    }
    return points;
}

TEST(RestoreStore, TheSectionIsNamedByTheLocalDateAndTime)
{
    const QLocale locale = QLocale::system();
    const QString date = locale.toString(KAfternoon.date(), QLocale::ShortFormat);
    const QString name = RestorePointName(KAfternoon);
    EXPECT_TRUE(name.startsWith(date + u' ')) << name.toStdString();
    EXPECT_TRUE(name.contains(u"05"_s) && name.contains(u"09"_s)) << name.toStdString();
    EXPECT_FALSE(name.endsWith(u' '));
    const QDateTime midnight(QDate(2026, 12, 20), QTime(0, 0, 0));
    EXPECT_EQ(RestorePointName(midnight), date);
    const QString zone = KAfternoon.timeZoneAbbreviation();
    if (!zone.isEmpty()) {
        EXPECT_FALSE(name.contains(zone)) << name.toStdString();
    }
}

TEST(RestoreStore, ARestorePointHoldsEveryTickedFolderInRowOrder)
{
    TConfigHome home;
    const TAppFrame frame;
    ASSERT_TRUE(RecordRestorePoint(
        frame,
        {{u"Temp"_s, 0, u"/d/Temp"_s}, {u"Temp"_s, 5, u"/e/Temp"_s}, {u"Old"_s, 12, u"/d/Old"_s}},
        KAfternoon));
    const auto points = ReadBack(home);
    ASSERT_EQ(points.size(), 1);
    EXPECT_EQ(points[0].first, RestorePointName(KAfternoon));
    EXPECT_EQ(points[0].second, (QStringList{u"/d/Temp"_s, u"/e/Temp"_s, u"/d/Old"_s}));
    const QByteArray bytes = FileBytes(RestoreFile(home));
    EXPECT_TRUE(bytes.contains("\r\nTemp0=/d/Temp\r\nTemp5=/e/Temp\r\nOld12=/d/Old\r\n\r\n"));
}

TEST(RestoreStore, NoKeyEverReplacesAnotherFoldersPath)
{
    TConfigHome home;
    const TAppFrame frame;
    // "A1" in row 2 and "A" in row 12 would both give A12; "a12" only differs in case.
    ASSERT_TRUE(
        RecordRestorePoint(frame, {{u"A1"_s, 2, u"/x/A1"_s}, {u"A"_s, 12, u"/x/A"_s}}, KAfternoon));
    // A second deletion in the same second lands in the same section.
    ASSERT_TRUE(
        RecordRestorePoint(frame, {{u"a"_s, 12, u"/y/a"_s}, {u"A"_s, 12, u"/x/A"_s}}, KAfternoon));
    const auto points = ReadBack(home);
    ASSERT_EQ(points.size(), 1);
    EXPECT_EQ(points[0].second, (QStringList{u"/x/A1"_s, u"/x/A"_s, u"/y/a"_s}));
}

TEST(RestoreStore, FolderNamesThatLookLikeIniSyntaxSurviveTheFile)
{
    TConfigHome home;
    const QList<TRestoreRow> rows{{u"a=b"_s, 0, u"/d/a=b"_s},
                                  {u"[x]"_s, 1, u"/d/[x]"_s},
                                  {u";note"_s, 2, u"/d/;note"_s},
                                  {u" lead"_s, 3, u"/d/ lead"_s},
                                  {u"=="_s, 4, u"/d/=="_s}};
    ASSERT_TRUE(RecordRestorePoint(TAppFrame(), rows, KAfternoon));
    const auto points = ReadBack(home);
    ASSERT_EQ(points.size(), 1);
    QStringList expected;
    for (const TRestoreRow& r : rows)
        expected.append(r.FPath);
    EXPECT_EQ(points[0].second, expected);
}

TEST(RestoreStore, NewPointsFollowTheOldOnesAndNoTickedRowAddsNothing)
{
    TConfigHome home;
    const TAppFrame frame;
    ASSERT_TRUE(RecordRestorePoint(frame, {{u"A"_s, 0, u"/a"_s}}, KAfternoon));
    ASSERT_TRUE(RecordRestorePoint(frame, {{u"B"_s, 0, u"/b"_s}}, KAfternoon.addSecs(61)));
    ASSERT_TRUE(RecordRestorePoint(frame, {}, KAfternoon.addSecs(122)));
    const auto points = ReadBack(home);
    ASSERT_EQ(points.size(), 2);
    EXPECT_EQ(points[0].second, QStringList{u"/a"_s});
    EXPECT_EQ(points[1].second, QStringList{u"/b"_s});
}

TEST(RestoreStore, AFileThatCannotBeReadIsNeverReplaced)
{
    TConfigHome home;
    ASSERT_TRUE(QDir().mkpath(RestoreFile(home))); // exists, but no file can be read there
    EXPECT_FALSE(RecordRestorePoint(TAppFrame(), {{u"A"_s, 0, u"/a"_s}}, KAfternoon));
    EXPECT_TRUE(QFileInfo(RestoreFile(home)).isDir());
}

TEST(RestoreStore, AFullDiskReportsThatNothingWasRecorded)
{
    TConfigHome home;
    const TAppFrame frame;
    ASSERT_FALSE(RestoreFilePath(frame).isEmpty()); // makes the data folder
    TMountGuard mount(QFile::encodeName(home.DataFolder()).toStdString());
    if (!mount.Mounted())
        GTEST_SKIP() << mount.Why();
    ASSERT_TRUE(RecordRestorePoint(frame, {{u"A"_s, 0, u"/a"_s}}, KAfternoon));
    const QByteArray before = FileBytes(RestoreFile(home));
    QList<TRestoreRow> many;
    for (int i = 0; i < 40000; ++i)
        many.append({u"Folder"_s, i, u"/a/rather/long/path/to/Folder"_s + QString::number(i)});
    EXPECT_FALSE(RecordRestorePoint(frame, many, KAfternoon.addSecs(5)));
    EXPECT_EQ(FileBytes(RestoreFile(home)), before);
}

// The restore dialog's one reading gives what the profile reader gives key by key, on files
// the writer made and on files edited by hand.
TEST(RestoreStore, OneReadingGivesEveryPointWithItsFolders)
{
    using TPoints = QList<QPair<QString, QStringList>>;
    struct TCase
    {
        const char* FName;
        QByteArray FFile;
        TPoints FPoints;
    };
    const std::u16string_view wide = u"[P]\r\nk=/d/\u00e9t\u00e9\r\n";
    const QByteArray utf16 =
        QByteArray("\xff\xfe", 2) + QByteArray(reinterpret_cast<const char*>(wide.data()),
                                               static_cast<qsizetype>(wide.size() * 2));
    const TCase cases[] = {
        {"as written",
         "[P 1]\r\nA0=/d/A\r\nB1=/d/B\r\n\r\n[P 2]\r\nC0=/e/C\r\n\r\n",
         {{u"P 1"_s, {u"/d/A"_s, u"/d/B"_s}}, {u"P 2"_s, {u"/e/C"_s}}}},
        {"edited by hand",
         "before=/nowhere\n ; note\n  [ P ]  \n k = /d/a b \nbare line\n;x=/not\r=/d/empty key\r\n"
         "[Empty]\n\n[Q]\nq=/d/q=1\n",
         {{u"P"_s, {u"/d/a b"_s, u"/d/empty key"_s}}, {u"Empty"_s, {}}, {u"Q"_s, {u"/d/q=1"_s}}}},
        // A repeated name shows the first section of that name, the one an erase takes.
        {"repeated names",
         "[P]\nk=/one\n[Q]\nk=/q\n[p]\nk=/two\n",
         {{u"P"_s, {u"/one"_s}}, {u"Q"_s, {u"/q"_s}}, {u"p"_s, {u"/one"_s}}}},
        {"UTF-16 with a mark", utf16, {{u"P"_s, {u"/d/\u00e9t\u00e9"_s}}}},
        {"empty", "", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.FName);
        TConfigHome home;
        PutFile(RestoreFile(home), c.FFile);
        TPoints read;
        for (const TRestorePoint& point : ReadRestorePoints(TAppFrame()))
            read.append({point.FName, point.FPaths});
        EXPECT_EQ(read, c.FPoints);
        EXPECT_EQ(read, ReadBack(home));
    }
}

TEST(RestoreStore, AMissingOrUnreadableFileHoldsNoPoint)
{
    TConfigHome home;
    EXPECT_TRUE(ReadRestorePoints(TAppFrame()).isEmpty());
    EXPECT_TRUE(ReadRestorePoints(QString()).isEmpty());
    ASSERT_TRUE(QDir().mkpath(RestoreFile(home)));
    EXPECT_TRUE(ReadRestorePoints(TAppFrame()).isEmpty());
}

// After the removal the point keeps only the folders that went; with none left it is erased,
// and the other points are left as they were.
TEST(RestoreStore, DroppingTheFoldersThatStayedKeepsOnlyWhatWent)
{
    const struct
    {
        const char* FName;
        QStringList FStayed;
        QList<QStringList> FAfter; // the points read back: the older one, then this one
    } cases[] = {
        {"NoneStayed", {}, {{u"/old"_s}, {u"/p"_s, u"/p/01"_s, u"/p/02"_s}}},
        {"SomeStayed", {u"/p"_s, u"/p/02"_s}, {{u"/old"_s}, {u"/p/01"_s}}},
        {"AllStayed", {u"/p"_s, u"/p/01"_s, u"/p/02"_s}, {{u"/old"_s}}},
        {"OthersPathsAreNotThisPointsToDrop",
         {u"/old"_s},
         {{u"/old"_s}, {u"/p"_s, u"/p/01"_s, u"/p/02"_s}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.FName);
        TConfigHome home;
        const TAppFrame frame;
        ASSERT_TRUE(RecordRestorePoint(frame, {{u"old"_s, 0, u"/old"_s}}, KAfternoon));
        const QDateTime later = KAfternoon.addSecs(60);
        ASSERT_TRUE(RecordRestorePoint(
            frame, {{u"p"_s, 0, u"/p"_s}, {u"01"_s, 0, u"/p/01"_s}, {u"02"_s, 0, u"/p/02"_s}},
            later));
        EXPECT_TRUE(DropFromRestorePoint(frame, later, c.FStayed));
        EXPECT_EQ(RestorePointPaths(RestoreFile(home)), c.FAfter);
    }
}

TEST(RestoreStore, DroppingFromAFileThatCannotBeReadChangesNothing)
{
    TConfigHome home;
    ASSERT_TRUE(QDir().mkpath(RestoreFile(home)));
    EXPECT_FALSE(DropFromRestorePoint(TAppFrame(), KAfternoon, {u"/a"_s}));
    EXPECT_TRUE(QFileInfo(RestoreFile(home)).isDir());
}

TEST(RestoreStore, BuildingThePathMakesTheDataFolders)
{
    TConfigHome home;
    EXPECT_EQ(RestoreFilePath(TAppFrame()), RestoreFile(home));
    EXPECT_TRUE(QFileInfo(home.DataFolder()).isDir());
    EXPECT_FALSE(QFileInfo::exists(RestoreFile(home)));
}

} // namespace
