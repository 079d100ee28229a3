// SPDX-License-Identifier: MIT
#include "common/RestoreStore.h"
#include "common/AppFrame_New.h"
#include "common/IniFile.h"
#include "common/RestoreFacts.h"

#include "tests/support/ConfigHome.h"
#include "tests/support/MountGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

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
    // "A1" in row 2 and "A" in row 12 would both give A12; "a12" only differs in case; the
    // folders below a row share its name and index; "A12~1" is what a repeat of A12 becomes.
    QList<TRestoreRow> rows{{u"A1"_s, 2, u"/x/A1"_s},  {u"A"_s, 12, u"/x/A"_s},
                            {u"a"_s, 12, u"/y/a"_s},   {u"A12~"_s, 1, u"/z/A12~"_s},
                            {u"A"_s, 12, u"/x/A/A"_s}, {u"A"_s, 12, u"/x/A/A/A"_s},
                            {u"A"_s, 12, u"/x/A"_s}};
    ASSERT_TRUE(RecordRestorePoint(TAppFrame(), rows, KAfternoon));
    rows.removeLast(); // the same path twice is one folder
    QStringList expected;
    for (const TRestoreRow& row : rows)
        expected.append(row.FPath);
    const auto points = ReadBack(home);
    ASSERT_EQ(points.size(), 1);
    EXPECT_EQ(points[0].second, expected);
}

// Two deletions in one second are two restore points: forgetting either leaves the other whole.
TEST(RestoreStore, EachDeletionInOneSecondIsAPointOfItsOwn)
{
    for (const int forget : {0, 1, 2}) {
        SCOPED_TRACE(forget);
        TConfigHome home;
        const TAppFrame frame;
        const QString base = RestorePointName(KAfternoon);
        QStringList names(3);
        ASSERT_TRUE(RecordRestorePoint(frame, {{u"A"_s, 0, u"/a"_s}}, KAfternoon, &names[0]));
        ASSERT_TRUE(RecordRestorePoint(frame, {{u"A"_s, 0, u"/b/A"_s}, {u"B"_s, 1, u"/b/B"_s}},
                                       KAfternoon, &names[1]));
        ASSERT_TRUE(RecordRestorePoint(frame, {{u"A"_s, 0, u"/c"_s}}, KAfternoon, &names[2]));
        EXPECT_EQ(names, (QStringList{base, base + u" (2)"_s, base + u" (3)"_s}));
        ASSERT_TRUE(EraseRestorePoint(frame, names[forget]));
        QList<QPair<QString, QStringList>> expected{
            {names[0], {u"/a"_s}}, {names[1], {u"/b/A"_s, u"/b/B"_s}}, {names[2], {u"/c"_s}}};
        expected.removeAt(forget);
        EXPECT_EQ(ReadBack(home), expected);
        // A name freed by a forget is taken again by the next deletion of that second.
        QString again;
        ASSERT_TRUE(RecordRestorePoint(frame, {{u"D"_s, 0, u"/d"_s}}, KAfternoon, &again));
        EXPECT_EQ(again, names[forget]);
    }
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

// A line edited by hand that the writer cannot write back (a tab, another control character)
// stops every deletion: the reason names the file, the line and what to do, and the file stays.
TEST(RestoreStore, ALineTheWriterCannotKeepIsNamedWithWhatToDo)
{
    const struct
    {
        const char* FName;
        QByteArray FFile;
        QString FWhere;
    } cases[] = {
        {"TabInAValue", "[P]\r\nA0=/d/a\tb\r\n", u"line 2"_s},
        {"TabInAName", "; kept\r\n[P]\r\nA0=/d/a\r\n\r\n[Q\tR]\r\nB0=/b\r\n", u"line 5"_s},
        {"EscapeInABareLine", "[P]\r\nA0=/d/a\r\nnote \x1b[1m\r\n", u"line 3"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.FName);
        TConfigHome home;
        PutFile(RestoreFile(home), c.FFile);
        QString error;
        EXPECT_FALSE(
            RecordRestorePoint(TAppFrame(), {{u"A"_s, 0, u"/a"_s}}, KAfternoon, nullptr, &error));
        EXPECT_TRUE(error.startsWith(RestoreFile(home) + u": "_s + c.FWhere + u' '))
            << error.toStdString();
        EXPECT_TRUE(error.contains(u"edit that line"_s)) << error.toStdString();
        EXPECT_EQ(FileBytes(RestoreFile(home)), c.FFile);
    }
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
            read.append({point.FName, point.Paths()});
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
        const QStringList recorded{u"/p"_s, u"/p/01"_s, u"/p/02"_s};
        QString name;
        ASSERT_TRUE(RecordRestorePoint(
            frame, {{u"p"_s, 0, u"/p"_s}, {u"01"_s, 0, u"/p/01"_s}, {u"02"_s, 0, u"/p/02"_s}},
            later, &name));
        std::vector<bool> removed;
        for (const QString& path : recorded)
            removed.push_back(!c.FStayed.contains(path));
        EXPECT_TRUE(DropFromRestorePoint(frame, name, recorded, removed));
        EXPECT_EQ(RestorePointPaths(RestoreFile(home)), c.FAfter);
    }
}

// The point a deletion wrote was forgotten and another deletion of that second took its name:
// trimming the first one's point leaves the second one's alone.
TEST(RestoreStore, DroppingNeverTouchesAnotherDeletionsPointOfTheSameName)
{
    TConfigHome home;
    const TAppFrame frame;
    QString first, second;
    ASSERT_TRUE(RecordRestorePoint(frame, {{u"p"_s, 0, u"/p"_s}}, KAfternoon, &first));
    ASSERT_TRUE(EraseRestorePoint(frame, first));
    ASSERT_TRUE(RecordRestorePoint(frame, {{u"p"_s, 0, u"/p"_s}, {u"q"_s, 1, u"/q"_s}}, KAfternoon,
                                   &second));
    ASSERT_EQ(first, second);
    EXPECT_TRUE(DropFromRestorePoint(frame, first, {u"/p"_s}, {false}));
    EXPECT_EQ(RestorePointPaths(RestoreFile(home)), (QList<QStringList>{{u"/p"_s, u"/q"_s}}));
}

// The trim as it meets files: the usual one is cut on its bytes, every other line kept as it
// was (comments, other points, odd line ends); a file it cannot read that way (UTF-16, a
// section reordered or holding a path twice) is trimmed all the same. The companion's records
// follow the point: a folder that stayed loses its record, other points and kinds keep theirs.
TEST(RestoreStore, TrimmingKeepsWhatWentHoweverTheFileIsWritten)
{
    const auto sealed = [](const QByteArray& body) {
        return body + " #" + QByteArray::number(qChecksum(body), 16).rightJustified(4, '0');
    };
    const platform::TFolderAttributes a{0700, 1, 2, 3, 4, 5, 6, {}};
    const QByteArray others = "; kept\n[Other]\nx=/o\r";
    const struct
    {
        const char* FName;
        QByteArray FSection; // the point's lines
        QStringList FRecorded;
        std::vector<bool> FRemoved;
        QStringList FAfter; // the point's paths afterwards; empty when it is erased
        QByteArray FBytes;  // the file afterwards, when it is cut on its bytes
    } cases[] = {
        {"SomeWent",
         "k0=/p\r\nk1=/p/a\nk2 = /p/b \r",
         {u"/p"_s, u"/p/a"_s, u"/p/b"_s},
         {false, true, false},
         {u"/p/a"_s},
         "[Point]\r\nk1=/p/a\n; kept\n[Other]\nx=/o\r"},
        {"NoneWent",
         "k0=/p\r\n;note\r\nk1=/p/a\r\n",
         {u"/p"_s, u"/p/a"_s},
         {false, false},
         {},
         "[Other]\nx=/o\r"},
        {"Reordered", "k1=/p/a\r\nk0=/p\r\n", {u"/p"_s, u"/p/a"_s}, {false, true}, {u"/p/a"_s}, {}},
        {"PathTwice",
         "k0=/p\r\nk1=/p/a\r\n",
         {u"/p"_s, u"/p/a"_s, u"/p/a"_s},
         {true, false, false},
         {u"/p"_s},
         {}},
    };
    for (const auto& c : cases) {
        for (const bool wide : {false, true}) {
            SCOPED_TRACE(std::string(c.FName) + (wide ? " UTF-16" : ""));
            TConfigHome home;
            const TAppFrame frame;
            const QString file = RestoreFilePath(frame);
            const QByteArray text = "[Point]\r\n" + c.FSection + "\n" + others;
            QByteArray bytes = text;
            if (wide) {
                const QString decoded = QString::fromUtf8(text);
                bytes =
                    QByteArray("\xff\xfe") +
                    QByteArray(reinterpret_cast<const char*>(decoded.utf16()), decoded.size() * 2);
            }
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(bytes);
            out.close();
            QByteArray facts = "QuilletRestoreFacts 1\n" + sealed("P other") + '\n' +
                               TRestoreFacts::FolderLine(u"/p"_s, a) + '\n' + sealed("P point") +
                               '\n';
            for (const QString& path : c.FRecorded)
                facts += TRestoreFacts::FolderLine(path, a) + '\n';
            facts += sealed("J later kind") + '\n';
            QFile companion(TRestoreFacts::PathFor(file));
            ASSERT_TRUE(companion.open(QIODevice::WriteOnly));
            companion.write(facts);
            companion.close();

            EXPECT_TRUE(DropFromRestorePoint(frame, u"point"_s, c.FRecorded, c.FRemoved));

            QList<QStringList> after{{u"/o"_s}};
            if (!c.FAfter.isEmpty())
                after.prepend(c.FAfter);
            EXPECT_EQ(RestorePointPaths(file), after);
            if (!c.FBytes.isEmpty() && !wide) {
                QFile in(file);
                ASSERT_TRUE(in.open(QIODevice::ReadOnly));
                EXPECT_EQ(in.readAll(), c.FBytes);
            }
            TRestoreFacts read;
            ASSERT_TRUE(read.Load(TRestoreFacts::PathFor(file)));
            EXPECT_TRUE(read.Of(u"other"_s, u"/p"_s).has_value());
            const auto* records = read.FoldersOf(u"point"_s);
            const QList<QString> keys = records == nullptr ? QList<QString>() : records->keys();
            EXPECT_EQ(QSet<QString>(keys.cbegin(), keys.cend()),
                      QSet<QString>(c.FAfter.cbegin(), c.FAfter.cend()));
        }
    }
}

TEST(RestoreStore, DroppingFromAFileThatCannotBeReadChangesNothing)
{
    TConfigHome home;
    ASSERT_TRUE(QDir().mkpath(RestoreFile(home)));
    EXPECT_FALSE(
        DropFromRestorePoint(TAppFrame(), RestorePointName(KAfternoon), {u"/a"_s}, {false}));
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
