// SPDX-License-Identifier: MIT
#include "common/ExtIniFiles.h"

#include "tests/support/ConfigHome.h"
#include "tests/support/MountGuard.h"
#include "tests/support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The text in UTF-16 of the given byte order, after its byte-order mark.
QByteArray Utf16WithMark(const QString& text, QStringConverter::Encoding order)
{
    // Without the WriteBom flag the encoder writes no mark, so it is put in front by hand below.
    QStringEncoder encoder(order, QStringConverter::Flag::Stateless);
    const QByteArray mark = order == QStringConverter::Utf16LE ? "\xFF\xFE" : "\xFE\xFF";
    return mark + QByteArray(encoder.encode(text));
}

// Comments, a repeated section (in another case), keys differing only in case, a bare line, an
// empty value and names that only Unicode case folding matches.
const QByteArray KSample = "[Main]\r\n"
                           "Language = Deutsch\r\n"
                           "Empty =\r\n"
                           "bare line\r\n"
                           "dup = first\r\n"
                           "Dup = second\r\n"
                           "\xC3\x84rger = \xC3\xA4\r\n"
                           "[Other]\r\n"
                           "k = v\r\n"
                           "[MAIN]\r\n"
                           "Language = later\r\n"
                           "[\xCE\x9B\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82]\r\n" // Λόγος
                           "w = 1\r\n";

// Gives each test a temporary folder of its own and the steps the tests share: write bytes to a
// file, load them into a document, save that document and read the bytes back. Comparing saved
// bytes checks the order, spelling and spacing of the whole document at once, which single lookups
// would not show.
class ExtIniFile : public testing::Test
{
protected:
    // Returns the path so that the call can stand inside LoadFromFile. Calls that use the default
    // name overwrite the same file.
    QString Put(const QByteArray& bytes, const QString& name = u"in.ini"_s)
    {
        const QString path = FDir.filePath(name);
        PutFile(path, bytes);
        return path;
    }
    // The document loaded from `bytes`; fails the test when it does not load.
    TExtIniFile Loaded(const QByteArray& bytes)
    {
        TExtIniFile ini;
        // EXPECT is used because the ASSERT macros return without a value and so do not compile in
        // a function that returns one.
        EXPECT_TRUE(ini.LoadFromFile(Put(bytes)));
        return ini;
    }
    // Saves to the same out.ini each time, so a second call also replaces an earlier result.
    QByteArray Saved(const TExtIniFile& ini)
    {
        const QString path = FDir.filePath(u"out.ini"_s);
        EXPECT_TRUE(ini.SaveToFile(path));
        return FileBytes(path);
    }

    QTemporaryDir FDir;
};

TEST_F(ExtIniFile, LoadKeepsSectionsAndTheirLinesTrimmedAndDropsTheRest)
{
    // FSaved is the normal form: the header, its lines, then one blank line, all ended by CR LF,
    // so "[A]" alone becomes "[A]\r\n\r\n". Comments, blank lines and lines before the first
    // header are lost. Around names and values, spaces and control characters go, but a no-break
    // space stays. A line is split at its first "=", so "k = a = b=" has the key "k" and the value
    // "a = b=".
    const struct
    {
        const char* FWhat;
        QByteArray FFile;
        QByteArray FSaved;
    } cases[] = {
        {"empty file", "", ""},
        {"no header at all", "a=1\r\nb\r\n", ""},
        {"header only, no line end", "[A]", "[A]\r\n\r\n"},
        {"lines before the first header and comments",
         "top=1\r\n; c\r\n[A]\r\n;k=v\r\n  ; indented\r\nk=v\r\n", "[A]\r\nk=v\r\n\r\n"},
        {"blank lines", "[A]\r\n\r\n \t \r\nk=v\r\n\r\n", "[A]\r\nk=v\r\n\r\n"},
        {"spaces and controls around name, value and =",
         "  [A]\t\r\n  Key  =  Some value \x01\r\n\tx\t=\t\r\n",
         "[A]\r\nKey=Some value\r\nx=\r\n\r\n"},
        {"spaces inside the brackets", "[  Main  Part ]\r\n", "[Main  Part]\r\n\r\n"},
        {"empty header", "[]\r\nk=v\r\n", "[]\r\nk=v\r\n\r\n"},
        {"[ without ] is an ordinary line", "[A]\r\n[k=v\r\n[bare\r\nx]\r\n",
         "[A]\r\n[k=v\r\n[bare\r\nx]\r\n\r\n"},
        {"bare lines stay in place", "[A]\r\nfirst\r\nk=v\r\n  last  \r\n",
         "[A]\r\nfirst\r\nk=v\r\nlast\r\n\r\n"},
        {"split at the first =", "[A]\r\nk = a = b=\r\n = \r\n", "[A]\r\nk=a = b=\r\n=\r\n\r\n"},
        {"a repeated header gives a section of its own",
         "[A]\r\na=1\r\n[B]\r\nb=1\r\n[a]\r\na=2\r\n[A]\r\n",
         "[A]\r\na=1\r\n\r\n[B]\r\nb=1\r\n\r\n[a]\r\na=2\r\n\r\n[A]\r\n\r\n"},
        {"LF, lone CR and CR LF mixed", "[A]\nk=1\rl=2\r\n[B]\r\r\nx",
         "[A]\r\nk=1\r\nl=2\r\n\r\n[B]\r\nx\r\n\r\n"},
        {"no-break space is text, not blank", "[A]\r\nk=v\xC2\xA0\r\n\xC2\xA0n=1\r\n",
         "[A]\r\nk=v\xC2\xA0\r\n\xC2\xA0n=1\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.FWhat);
        EXPECT_EQ(Saved(Loaded(c.FFile)), c.FSaved);
    }
}

TEST_F(ExtIniFile, LookupsIgnoreCaseAndFindTheFirstOfARepeatedName)
{
    const TExtIniFile ini = Loaded(KSample);
    const QString def = u"default"_s;
    // A lookup stays within the first section that matches: "k" exists in [Other], yet asking
    // [Main] for it gives the default. The bare line has no "=", so it cannot be found as a key.
    const struct
    {
        QString FSection, FKey, FValue;
    } cases[] = {
        {u"Main"_s, u"Language"_s, u"Deutsch"_s},
        {u"mAIN"_s, u"LANGUAGE"_s, u"Deutsch"_s}, // not "later": the first [Main] wins
        {u"Main"_s, u"Empty"_s, u""_s},           // an empty value is no missing key
        {u"Main"_s, u"DUP"_s, u"first"_s},
        {u"Main"_s, u"\u00e4RGER"_s, u"\u00e4"_s},
        {u"\u039b\u038c\u0393\u039f\u03a3"_s, u"W"_s, u"1"_s}, // ΛΌΓΟΣ: ς and Σ fold alike
        {u"Other"_s, u"k"_s, u"v"_s},
        {u"Main"_s, u"bare line"_s, def},
        {u"Main"_s, u"k"_s, def},
        {u"Missing"_s, u"Language"_s, def},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.FSection + u'/' + c.FKey).toStdString());
        EXPECT_EQ(ini.ReadString(c.FSection, c.FKey, def), c.FValue);
        // No value in the sample is "default", so a result equal to def means the key is missing.
        // The empty value of "Empty" still counts as existing.
        EXPECT_EQ(ini.ValueExists(c.FSection, c.FKey), c.FValue != def);
    }

    QStringList list{u"stale"_s};
    // Names come in file order with their own spelling, and both Main and MAIN are listed although
    // lookups reach just the first.
    ini.ReadSections(list);
    EXPECT_EQ(list,
              (QStringList{u"Main"_s, u"Other"_s, u"MAIN"_s, u"\u039b\u03cc\u03b3\u03bf\u03c2"_s}));
    // The bare line gives an empty string in place of a key. The list therefore has six items, in
    // step with the six that ReadSectionValues gives for the same section.
    ini.ReadSection(u"main"_s, list);
    EXPECT_EQ(list,
              (QStringList{u"Language"_s, u"Empty"_s, u""_s, u"dup"_s, u"Dup"_s, u"\u00c4rger"_s}));
    // Asking for MAIN still reads the first [Main], not the later section spelled that way. Lines
    // are put together again as key=value, without the spaces that stood around "=" in the file.
    ini.ReadSectionValues(u"MAIN"_s, list);
    EXPECT_EQ(list, (QStringList{u"Language=Deutsch"_s, u"Empty="_s, u"bare line"_s, u"dup=first"_s,
                                 u"Dup=second"_s, u"\u00c4rger=\u00e4"_s}));
    ini.ReadSection(u"Missing"_s, list);
    EXPECT_TRUE(list.isEmpty());
    // The call before left the list empty, so a stale item is needed again to show that this
    // method clears it too.
    list = QStringList{u"stale"_s};
    ini.ReadSectionValues(u"Missing"_s, list);
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(ExtIniFile, WriteStringReplacesInPlaceOrAppendsWithNothingTrimmed)
{
    // Has a bare line between keys and a second section whose name differs only in case, so a
    // write that lands in the wrong place shows up in the saved bytes.
    TExtIniFile ini = Loaded("[A]\r\nKey=old\r\nbare\r\nz=1\r\n[B]\r\nb=1\r\n[a]\r\nKey=other\r\n");
    ini.WriteString(u"a"_s, u"KEY"_s, u"new"_s);      // another case: the caller's spelling stays
    ini.WriteString(u"A"_s, u" sp "_s, u" v = w "_s); // appended to the first [A], untrimmed
    ini.WriteString(u"C"_s, u"c"_s, u""_s);           // a new section goes at the end
    // The lower-case "c" must find the [C] made by the call before, not start another section.
    ini.WriteString(u"c"_s, u"d"_s, u"2"_s);
    EXPECT_EQ(ini.ReadString(u"A"_s, u"key"_s, {}), u"new"_s);
    EXPECT_EQ(ini.ReadString(u"A"_s, u" SP "_s, {}), u" v = w "_s);
    EXPECT_EQ(ini.ReadString(u"C"_s, u"c"_s, u"default"_s), u""_s);
    // Edits are saved exactly as given, but a later load trims them: the line " sp = v = w " would
    // come back as the key "sp" with the value "v = w".
    EXPECT_EQ(Saved(ini), QByteArray("[A]\r\nKEY=new\r\nbare\r\nz=1\r\n sp = v = w \r\n\r\n"
                                     "[B]\r\nb=1\r\n\r\n[a]\r\nKey=other\r\n\r\n"
                                     "[C]\r\nc=\r\nd=2\r\n\r\n"));
}

TEST_F(ExtIniFile, DeleteAndEraseKeepLaterLookupsRight)
{
    TExtIniFile ini = Loaded(KSample);
    ini.DeleteKey(u"MAIN"_s, u"language"_s);  // every later line moves up one place
    ini.DeleteKey(u"Main"_s, u"dup"_s);       // the second "Dup" is now the one found
    ini.DeleteKey(u"Main"_s, u"bare line"_s); // bare lines have no key: stays
    ini.DeleteKey(u"Missing"_s, u"k"_s);
    EXPECT_EQ(ini.ReadString(u"Main"_s, u"Language"_s, u"gone"_s), u"gone"_s);
    EXPECT_EQ(ini.ReadString(u"Main"_s, u"dup"_s, {}), u"second"_s);
    // "Empty" was the second line and became the first when "Language" was deleted. Writing
    // through its old position would overwrite the bare line instead.
    ini.WriteString(u"Main"_s, u"Empty"_s, u"filled"_s);
    QStringList lines;
    ini.ReadSectionValues(u"Main"_s, lines);
    EXPECT_EQ(lines, (QStringList{u"Empty=filled"_s, u"bare line"_s, u"Dup=second"_s,
                                  u"\u00c4rger=\u00e4"_s}));

    ini.EraseSection(u"main"_s); // the later [MAIN] is then the one found
    ini.EraseSection(u"Missing"_s);
    EXPECT_EQ(ini.ReadString(u"Main"_s, u"Language"_s, {}), u"later"_s);
    EXPECT_EQ(ini.ReadString(u"Other"_s, u"k"_s, {}), u"v"_s);
    EXPECT_EQ(ini.ReadString(u"\u03bb\u03cc\u03b3\u03bf\u03c2"_s, u"w"_s, {}), u"1"_s);
    // [Other] moved from second to first place when [Main] was erased, so this write checks that
    // sections are found at their new positions too.
    ini.WriteString(u"Other"_s, u"k"_s, u"changed"_s);
    EXPECT_EQ(Saved(ini), QByteArray("[Other]\r\nk=changed\r\n\r\n[MAIN]\r\nLanguage=later\r\n\r\n"
                                     "[\xCE\x9B\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82]\r\nw=1\r\n\r\n"));
    // This removes the remaining section of that name, after which the lookup finds nothing.
    ini.EraseSection(u"Main"_s);
    EXPECT_FALSE(ini.ValueExists(u"Main"_s, u"Language"_s));
}

TEST_F(ExtIniFile, ADocumentNeverLoadedReadsDefaultsAndTakesEdits)
{
    TExtIniFile ini;
    // With no section at all, reads return the caller's default, and the two deletes below change
    // nothing.
    EXPECT_EQ(ini.ReadString(u"A"_s, u"k"_s, u"d"_s), u"d"_s);
    EXPECT_FALSE(ini.ValueExists(u"A"_s, u"k"_s));
    ini.DeleteKey(u"A"_s, u"k"_s);
    ini.EraseSection(u"A"_s);
    EXPECT_EQ(Saved(ini), QByteArray()); // an empty document is a zero-byte file

    ini.WriteString(u"Main"_s, u"Name"_s, u"\u00e9\u65e5"_s);
    // The second new section shows where the blank line goes: after each section, the last one
    // included.
    ini.WriteString(u"Next"_s, u"x"_s, u"1"_s);
    EXPECT_EQ(Saved(ini),
              QByteArray("[Main]\r\nName=\xC3\xA9\xE6\x97\xA5\r\n\r\n[Next]\r\nx=1\r\n\r\n"));
}

TEST_F(ExtIniFile, LoadingReplacesTheDocumentAndAFailedLoadKeepsIt)
{
    TExtIniFile ini = Loaded(KSample);
    // [Other] is in both files, so its old key "k" would still be found if loading merged the two
    // instead of replacing the first.
    ASSERT_TRUE(ini.LoadFromFile(Put("[Other]\r\nfresh=1\r\n", u"second.ini"_s)));
    EXPECT_EQ(ini.ReadString(u"Main"_s, u"Language"_s, u"d"_s), u"d"_s);
    EXPECT_EQ(ini.ReadString(u"Other"_s, u"k"_s, u"d"_s), u"d"_s);
    EXPECT_EQ(ini.ReadString(u"Other"_s, u"fresh"_s, u"d"_s), u"1"_s);

    // Taken before the failing loads, so that the whole document can be compared afterwards and
    // not just one key.
    const QByteArray before = Saved(ini);
    EXPECT_FALSE(ini.LoadFromFile(FDir.filePath(u"missing.ini"_s)));
    EXPECT_FALSE(ini.LoadFromFile(FDir.path())); // a folder is no file
    EXPECT_FALSE(ini.LoadFromFile(QString()));
    EXPECT_EQ(Saved(ini), before);
    EXPECT_EQ(ini.ReadString(u"Other"_s, u"fresh"_s, u"d"_s), u"1"_s);

    // A document that was empty before the failed load must stay empty and still be able to save.
    TExtIniFile fresh;
    EXPECT_FALSE(fresh.LoadFromFile(FDir.filePath(u"missing.ini"_s)));
    EXPECT_EQ(Saved(fresh), QByteArray());
}

TEST_F(ExtIniFile, AMarkedFileLoadsAndIsSavedAsLocaleTextWithoutAMark)
{
    const QString text = u"[Main]\r\nName = \u00e9\u65e5\r\n"_s;
    const QByteArray expected = "[Main]\r\nName=\xC3\xA9\xE6\x97\xA5\r\n\r\n";
    // The mark stands directly before "[Main]". If it were kept as text, the line would not start
    // with "[", and the header with the key below it would be dropped as lines before the first
    // header.
    const struct
    {
        const char* FWhat;
        QByteArray FFile;
    } cases[] = {
        {"UTF-8", "\xEF\xBB\xBF" + text.toUtf8()},
        {"UTF-16 LE", Utf16WithMark(text, QStringConverter::Utf16LE)},
        {"UTF-16 BE", Utf16WithMark(text, QStringConverter::Utf16BE)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.FWhat);
        const TExtIniFile ini = Loaded(c.FFile);
        EXPECT_EQ(ini.ReadString(u"main"_s, u"name"_s, {}), u"\u00e9\u65e5"_s);
        EXPECT_EQ(Saved(ini), expected);
    }
}

TEST_F(ExtIniFile, AFailedSaveReturnsFalseAndLeavesWhatWasThere)
{
    TExtIniFile ini;
    ini.WriteString(u"A"_s, u"k"_s, u"v"_s);
    const QString plain = Put("old\r\n", u"plain"_s);
    const QString folder = FDir.filePath(u"folder"_s);
    // The inner folder keeps the target from being empty, because an empty folder could be removed
    // to make room for the file.
    ASSERT_TRUE(QDir().mkpath(folder + u"/inside"_s));
    const QString targets[] = {
        FDir.filePath(u"no/such/folder/out.ini"_s),
        plain + u"/out.ini"_s, // a path under a regular file
        folder,                // a folder where the file should be
    };
    for (const QString& target : targets) {
        SCOPED_TRACE(target.toStdString());
        EXPECT_FALSE(ini.SaveToFile(target));
    }
    EXPECT_EQ(FileBytes(plain), QByteArray("old\r\n"));
    EXPECT_TRUE(QFileInfo(folder + u"/inside"_s).isDir());
    // The failed save must not leave behind parent folders it made on the way.
    EXPECT_FALSE(QFileInfo::exists(FDir.filePath(u"no"_s)));
}

TEST_F(ExtIniFile, ASaveIntoAReadOnlyFolderLeavesTheOldFileWhole)
{
    if (RunningAsRoot())
        GTEST_SKIP() << "permission bits do not stop root; the full-disk case covers it";
    const QString folder = FDir.filePath(u"ro"_s);
    const QString path = folder + u"/t.ini"_s;
    PutFile(path, "[Old]\r\nk=1\r\n");
    // Both ways to change the file are closed: it cannot be written in place, and without write
    // permission on the folder no new file can be created beside it or renamed over it.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    TExtIniFile ini;
    ini.WriteString(u"New"_s, u"k"_s, u"2"_s);
    EXPECT_FALSE(ini.SaveToFile(path));
    // Write permission comes back before the check, since the temporary folder cannot be deleted
    // with its contents without it.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(FileBytes(path), QByteArray("[Old]\r\nk=1\r\n"));
}

TEST_F(ExtIniFile, ASaveOnAFullDiskLeavesTheOldFileWhole)
{
    const QString folder = FDir.filePath(u"small"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    // The guard comes before the old file is written, as a mount hides what the folder held
    // earlier. It also has to live until the last check, which reads from the mounted volume.
    const TMountGuard mount(QFile::encodeName(folder).toStdString());
    if (!mount.Mounted())
        GTEST_SKIP() << mount.Why();
    // The 1 MiB file system holds the old file but not a second copy beside it.
    const QByteArray old = "[Old]\r\nk=" + QByteArray(600 * 1024, 'x') + "\r\n\r\n";
    const QString path = folder + u"/t.ini"_s;
    PutFile(path, old);
    TExtIniFile ini;
    ASSERT_TRUE(ini.LoadFromFile(path));
    // The edit makes the document differ from the file, so the comparison below can tell the old
    // bytes from new ones.
    ini.WriteString(u"Old"_s, u"more"_s, u"1"_s);
    // The value alone takes 600 * 1024 = 614400 bytes. Two copies need 1228800, more than the
    // 1048576 of the volume, so the new file cannot be completed while the old one is kept.
    EXPECT_FALSE(ini.SaveToFile(path));
    EXPECT_EQ(FileBytes(path), old);
    // The hidden filter is there so that a leftover temporary file whose name starts with a dot
    // would be seen as well.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{u"t.ini"_s});
}

} // namespace
