// SPDX-License-Identifier: MIT
#include "common/TextFile.h"

#include "tests/support/ConfigHome.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A line end closes a line instead of separating two, so "a\r\n" gives one line and the empty text
// gives none. CR LF counts as one end, while LF CR counts as two: "a\n\rb" gives "a", an empty
// line and "b".
TEST(TextFile, SplitsAtEveryKindOfLineEnd)
{
    const struct
    {
        QString FText;
        QStringList FLines;
    } cases[] = {
        {u""_s, {}},
        {u"a"_s, {u"a"_s}},
        {u"a\r\n"_s, {u"a"_s}},
        {u"\r\n"_s, {u""_s}},
        {u"\n\n"_s, {u""_s, u""_s}},
        {u"a\r\nb\nc\rd"_s, {u"a"_s, u"b"_s, u"c"_s, u"d"_s}},
        {u"a\r\r\nb"_s, {u"a"_s, u""_s, u"b"_s}},
        {u"a\n\rb"_s, {u"a"_s, u""_s, u"b"_s}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitTextLines(c.FText), c.FLines) << c.FText.toStdString();
}

TEST(TextFile, AMarkSelectsTheDecodingAndIsNotPartOfTheText)
{
    const QString text = u"[Main]\r\nName=\u00e9\u65e5"_s;
    // Both byte orders are built by hand from the same code units, behind their marks. U+65E5 has
    // a high byte that is not zero, so it becomes E5 65 in one and 65 E5 in the other, and swapped
    // bytes would show.
    QByteArray le("\xFF\xFE"), be("\xFE\xFF");
    for (QChar c : text) {
        le += char(c.unicode() & 0xFF);
        le += char(c.unicode() >> 8);
        be += char(c.unicode() >> 8);
        be += char(c.unicode() & 0xFF);
    }
    EXPECT_EQ(DecodeText("\xEF\xBB\xBF" + text.toUtf8()), text);
    EXPECT_EQ(DecodeText(le), text);
    EXPECT_EQ(DecodeText(be), text);
    EXPECT_EQ(DecodeText(text.toUtf8()), text); // the locale's encoding here is UTF-8
}

TEST(TextFile, WritesLocaleTextWithCrLfAndReadsItBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"t.txt"_s);
    const QStringList lines{u"/a"_s, u""_s, u"/\u00e9"_s};
    ASSERT_TRUE(WriteTextFile(path, lines));
    // The last line gets its CR LF too, and the empty line in the middle survives as a bare one.
    EXPECT_EQ(FileBytes(path), QByteArray("/a\r\n\r\n/\xC3\xA9\r\n"));
    QStringList back;
    ASSERT_TRUE(ReadTextFile(path, back));
    EXPECT_EQ(back, lines);
    // An empty list must cut the existing file down to nothing, not leave the old lines.
    ASSERT_TRUE(WriteTextFile(path, {}));
    EXPECT_EQ(FileBytes(path).size(), 0);
}

TEST(TextFile, FailuresAreReportedWithAReason)
{
    QTemporaryDir dir;
    QStringList lines{u"kept"_s};
    QString error;
    EXPECT_FALSE(ReadTextFile(dir.filePath(u"missing"_s), lines, &error));
    EXPECT_FALSE(error.isEmpty());
    // A failed read leaves the caller's list as it was.
    EXPECT_EQ(lines, QStringList{u"kept"_s});
    // Cleared so that the next check cannot pass on the message of the first failure.
    error.clear();
    EXPECT_FALSE(WriteTextFile(dir.filePath(u"no/such/folder/t.txt"_s), lines, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(ReadTextFile(dir.path(), lines)); // a folder is no text file
}

} // namespace
