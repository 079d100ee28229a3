// SPDX-License-Identifier: MIT
#include "common/IniFile.h"

#include "common/ExtIniFiles.h"

#include "tests/support/ConfigHome.h"
#include "tests/support/MountGuard.h"
#include "tests/support/TempTree.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Tests TIniFile, which reads its file again on each call and can cut one section out of it.
// Reading is checked against files saved by TExtIniFile and against hand-written text in several
// encodings. Erasing is checked byte for byte, because what lies outside the section must stay as
// it was, down to line ends and invalid bytes. This type pairs a byte-order mark with its codec,
// so that one text can be written in each encoding.
struct TEncoding
{
    const char* FWhat;
    QByteArray FMark;
    QStringConverter::Encoding FCodec;
};

// Shared by the reading test and the erasing test. The reading test adds a case without a mark to
// its own copy.
const TEncoding KMarkedEncodings[] = {
    {"UTF-8 with mark", "\xEF\xBB\xBF", QStringConverter::Utf8},
    {"UTF-16 LE", "\xFF\xFE", QStringConverter::Utf16LE},
    {"UTF-16 BE", "\xFE\xFF", QStringConverter::Utf16BE},
};

// The encoder adds no mark of its own, so an empty FMark gives plain unmarked text.
QByteArray Encoded(const TEncoding& encoding, const QString& text)
{
    QStringEncoder encoder(encoding.FCodec, QStringConverter::Flag::Stateless);
    return encoding.FMark + QByteArray(encoder.encode(text));
}

class IniFile : public testing::Test
{
protected:
    QString Put(const QByteArray& bytes)
    {
        PutFile(FPath, bytes);
        return FPath;
    }
    QStringList Sections() const
    {
        QStringList list;
        TIniFile(FPath).ReadSections(list);
        return list;
    }

    QTemporaryDir FDir;
    // Must stay below FDir: members are initialised in the order they are declared, and this path
    // is taken from the folder. The file does not exist until a test calls Put.
    const QString FPath = FDir.filePath(u"Main.ini"_s);
};

TEST_F(IniFile, ReadsWhatTheDocumentClassSaves)
{
    TExtIniFile doc;
    ASSERT_TRUE(
        doc.LoadFromFile(Put("[Points]\r\nA=/a\r\nbare\r\n[Other]\r\n[POINTS]\r\nA=/b\r\n")));
    // TExtIniFile saves this value with its outer spaces, so the file holds text that TIniFile has
    // to trim itself.
    doc.WriteString(u"Points"_s, u"\u00c9t\u00e9"_s, u" /\u00e9t\u00e9 "_s);
    doc.WriteString(u"Points"_s, u"Empty"_s, u""_s);
    const QString saved = FDir.filePath(u"Saved.ini"_s);
    ASSERT_TRUE(doc.SaveToFile(saved));

    const TIniFile ini(saved);
    QStringList list;
    ini.ReadSections(list);
    EXPECT_EQ(list, (QStringList{u"Points"_s, u"Other"_s, u"POINTS"_s}));
    // The bare line is left out here, whereas ReadSection of TExtIniFile returns an empty string
    // for it.
    ini.ReadSection(u"points"_s, list); // the first of the two, keyed lines only
    EXPECT_EQ(list, (QStringList{u"A"_s, u"\u00c9t\u00e9"_s, u"Empty"_s}));
    ini.ReadSection(u"Missing"_s, list);
    EXPECT_TRUE(list.isEmpty());

    const QString def = u"default"_s;
    const struct
    {
        QString FSection, FKey, FValue;
    } cases[] = {
        {u"POINTS"_s, u"a"_s, u"/a"_s},
        {u"points"_s, u"\u00e9T\u00c9"_s, u"/\u00e9t\u00e9"_s}, // trimmed on reading
        {u"Points"_s, u"Empty"_s, u""_s},
        {u"Points"_s, u"bare"_s, def},
        {u"Other"_s, u"A"_s, def},
        {u"Missing"_s, u"A"_s, def},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.FSection + u'/' + c.FKey).toStdString());
        EXPECT_EQ(ini.ReadString(c.FSection, c.FKey, def), c.FValue);
    }
}

TEST_F(IniFile, ReadsAHandWrittenMainIniInAnyEncoding)
{
    // Four traps in one text: a key before any header, a blank line made by a lone CR before CR
    // LF, spaces inside the header's brackets, and a second [Main]. The first match is "[ main ]",
    // so the answer is "Deutsch" and not "second".
    const QString text = u"; written by hand\r\nLanguage=before any header\r\n"
                         u"[Other]\rLanguage=Other\r\r\n  [ main ]  \n\t Language =  Deutsch  \n"
                         u"[Main]\r\nLanguage=second\r\n"_s;
    const TEncoding plain{"locale, no mark", {}, QStringConverter::Utf8};
    std::vector<TEncoding> encodings(std::begin(KMarkedEncodings), std::end(KMarkedEncodings));
    encodings.push_back(plain);
    for (const TEncoding& encoding : encodings) {
        SCOPED_TRACE(encoding.FWhat);
        const TIniFile ini(Put(Encoded(encoding, text)));
        EXPECT_EQ(ini.ReadString(u"Main"_s, u"Language"_s, {}), u"Deutsch"_s);
        EXPECT_EQ(Sections(), (QStringList{u"Other"_s, u"main"_s, u"Main"_s}));
    }
}

TEST_F(IniFile, EveryCallReadsTheFileAfresh)
{
    // Built while the file is missing, which reads as an empty file and not as an error. The same
    // object must then see both later versions.
    const TIniFile ini(FPath);
    EXPECT_EQ(ini.ReadString(u"Main"_s, u"Language"_s, u"none"_s), u"none"_s);
    EXPECT_TRUE(Sections().isEmpty());
    Put("[Main]\r\nLanguage=English\r\n");
    EXPECT_EQ(ini.ReadString(u"Main"_s, u"Language"_s, {}), u"English"_s);
    Put("[Main]\r\nLanguage=Deutsch\r\n[Extra]\r\n");
    EXPECT_EQ(ini.ReadString(u"Main"_s, u"Language"_s, {}), u"Deutsch"_s);
    EXPECT_EQ(Sections(), (QStringList{u"Main"_s, u"Extra"_s}));
}

TEST_F(IniFile, EraseSectionRemovesOnlyThatSectionsBytes)
{
    // The byte FF is never valid in UTF-8. It would be lost if the file were decoded and encoded
    // again, so finding it unchanged shows that the other bytes are copied as they are.
    const QByteArray head = "; settings\r\n"
                            "\xFF stray=1\n"
                            "[Keep]\r\n"
                            "a=1\n"
                            "\r\n";
    // The section runs to the next real header, so the lines that merely look like one go with it.
    // The literal is split after \xFF because a hex escape takes in following hex digits, and the
    // "2" would become part of it.
    const QByteArray gone = "  [ Gone ]  \r\n"
                            "; comment\n"
                            "[Gone\n"                 // no header: part of the section
                            "[Gone]x\r\n"             // nor this
                            "\xEF\xBB\xBF[keep2]\r\n" // a mark past the start is text
                            "b=\xFF"
                            "2\r"; // a lone CR before the next header
    const QByteArray middle = "[keep2]\n"
                              "x=\xFE\r\n";
    const QByteArray last = "[GONE]\r\n"
                            "y=1"; // no final line end
    Put(head + gone + middle + last);
    TIniFile ini(FPath);

    // Two sections match the name, and one call removes just the first. The same call is needed
    // again for [GONE].
    ASSERT_TRUE(ini.EraseSection(u"gone"_s));
    EXPECT_EQ(FileBytes(FPath), head + middle + last);
    EXPECT_EQ(Sections(), (QStringList{u"Keep"_s, u"keep2"_s, u"GONE"_s}));
    ASSERT_TRUE(ini.EraseSection(u"gone"_s));
    EXPECT_EQ(FileBytes(FPath), head + middle);
    // The blank line after "a=1" goes too, as it belongs to the section, while the lines before
    // the first header stay.
    ASSERT_TRUE(ini.EraseSection(u"KEEP"_s));
    EXPECT_EQ(FileBytes(FPath), "; settings\r\n\xFF stray=1\n" + middle);
    // Reading does decode: the invalid byte FE comes back as the replacement character, though the
    // file still holds the byte itself.
    EXPECT_EQ(ini.ReadString(u"keep2"_s, u"x"_s, {}), u"\ufffd"_s);
}

TEST_F(IniFile, ErasingAMissingSectionLeavesTheFileAlone)
{
    // The name appears in a comment, in a line without a closing bracket and as a key, none of
    // which is a header.
    const QByteArray bytes = "[A]\r\n;[Gone]\r\n[Gone\r\nGone=1\n";
    Put(bytes);
    const QDateTime old(QDate(2001, 2, 3), QTime(4, 5, 6));
    {
        // The scope closes the file before the erase, so this handle cannot affect the time
        // checked later.
        QFile file(FPath);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    EXPECT_TRUE(TIniFile(FPath).EraseSection(u"Gone"_s));
    EXPECT_EQ(FileBytes(FPath), bytes);
    EXPECT_EQ(QFileInfo(FPath).lastModified(), old); // not even rewritten with the same bytes

    // A section that is not there counts as erased, so a missing file is a success and must not be
    // created.
    const QString missing = FDir.filePath(u"missing.ini"_s);
    EXPECT_TRUE(TIniFile(missing).EraseSection(u"A"_s));
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST_F(IniFile, EraseSectionKeepsTheMarkAndTheEncoding)
{
    for (const TEncoding& encoding : KMarkedEncodings) {
        SCOPED_TRACE(encoding.FWhat);
        // In UTF-16 a line end takes two bytes per character, so a cut right after the byte 0A
        // would split LF in little-endian text and shift what follows.
        Put(Encoded(encoding, u"[A]\r\na=1\r\n[B]\nb=\u00e9\u65e5\r\n[C]\r\nc=3"_s));
        TIniFile ini(FPath);
        ASSERT_TRUE(ini.EraseSection(u"b"_s));
        EXPECT_EQ(FileBytes(FPath), Encoded(encoding, u"[A]\r\na=1\r\n[C]\r\nc=3"_s));
        ASSERT_TRUE(ini.EraseSection(u"a"_s)); // the line right after the mark
        EXPECT_EQ(FileBytes(FPath), Encoded(encoding, u"[C]\r\nc=3"_s));
        EXPECT_EQ(ini.ReadString(u"C"_s, u"c"_s, {}), u"3"_s);
    }
}

TEST_F(IniFile, AFileThatIsAFolderIsNotErased)
{
    // Makes a folder with the name of the ini file, and puts something in it whose survival can be
    // checked.
    ASSERT_TRUE(QDir().mkpath(FPath + u"/inside"_s));
    EXPECT_FALSE(TIniFile(FPath).EraseSection(u"A"_s));
    EXPECT_TRUE(QFileInfo(FPath + u"/inside"_s).isDir());
}

TEST_F(IniFile, AFailedRewriteReturnsFalseAndKeepsTheOldBytes)
{
    // As root a full file system stops the rewrite; otherwise a read-only folder does.
    const QString folder = FDir.filePath(u"store"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + u"/Restore.ini"_s;
    const QByteArray bytes = "[A]\r\na=" + QByteArray(600 * 1024, 'x') + "\r\n[B]\r\nb=1\r\n";
    // Optional because only root needs the mount. It is declared out here so that the volume stays
    // mounted until the last line has read the file back.
    std::optional<TMountGuard> mount;
    if (RunningAsRoot()) {
        mount.emplace(QFile::encodeName(folder).toStdString());
        if (!mount->Mounted())
            GTEST_SKIP() << mount->Why();
        // Written after mounting, since the mount would hide a file put there earlier.
        PutFile(path, bytes);
    } else {
        PutFile(path, bytes);
        // The file itself stays writable, so the expected failure depends on the rewrite needing a
        // new file in the folder, not on writing over the old one.
        ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    EXPECT_FALSE(TIniFile(path).EraseSection(u"B"_s));
    // Gives back write permission so that the temporary folder can be deleted at the end.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(FileBytes(path), bytes);
}

} // namespace
