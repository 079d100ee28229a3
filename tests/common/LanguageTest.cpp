// SPDX-License-Identifier: MIT
#include "common/PLanguage.h"

#include "common/TextFile.h"
#include "tests/support/ConfigHome.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::StringLiterals;

// Readable failure messages for Qt strings.
[[maybe_unused]] static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
// GoogleTest finds PrintTo by argument-dependent lookup, so this overload stands in the global
// namespace with Qt's types and not in the unnamed one below. An empty list prints as {}, two
// items as {"a", "b"}.
[[maybe_unused]] static void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '{';
    for (qsizetype i = 0; i < list.size(); ++i)
        *os << (i == 0 ? "\"" : ", \"") << list[i].toStdString() << '"';
    *os << '}';
}

namespace {

// A program folder with its "Language" folder, and a second language folder beside it. Every
// file written names itself in [Probe] File, so a test can tell which file is loaded.
class TLanguageFolders
{
public:
    QString Program() const { return FDir.path() + u"/program"_s; }
    // The program folder travels as a type of its own, the toolbox folder as a plain string. The
    // translator looks for "Language" below the former but takes the latter as it is.
    TLanguage::TProgramFolder ProgramFolder() const { return TLanguage::TProgramFolder(Program()); }
    QString Language() const { return Program() + u"/Language"_s; }
    // Lies beside the program folder, not in it, so a scan of the program's "Language" folder
    // cannot pick up these files.
    QString Toolbox() const { return FDir.path() + u"/Toolbox_Language"_s; }

    // ASSERT_TRUE leaves the enclosing function with a plain return, so this must stay void. It
    // leaves only this function: the calling test is marked failed but runs on.
    void Write(const QString& folder, const QString& name, const QString& displayName = {},
               const QStringList& moreLines = {}) const
    {
        ASSERT_TRUE(QDir().mkpath(folder));
        QStringList lines{u"[Main]"_s};
        // Without a display name the key is left out, not written empty, so that the scan has to
        // fall back to the file name.
        if (!displayName.isEmpty())
            lines << u"DisplayName="_s + displayName;
        // Only a lower-case ".lng" is cut off: "English.lng" is tagged "English", while
        // "Upper.LNG" keeps its whole name.
        const QString base = name.endsWith(u".lng"_s) ? name.chopped(4) : name;
        // The extra lines come last, so they must begin with a section header of their own;
        // otherwise their keys would land in [Probe].
        lines << u"[Probe]"_s << u"File="_s + Tag(folder, base) << moreLines;
        QString error;
        ASSERT_TRUE(WriteTextFile(folder + u'/' + name, lines, &error)) << error.toStdString();
    }
    // Takes bare names: "English" becomes English.lng, with no display name.
    void Write(const QString& folder, const QStringList& names) const
    {
        for (const QString& name : names)
            Write(folder, name + u".lng"_s);
    }

    // What [Probe] File says for `name` in `folder`.
    QString Tag(const QString& folder, const QString& name) const
    {
        // Being relative to the temporary folder, the tag does not depend on its random name. The
        // two English files give "program/Language/English" and "Toolbox_Language/English", which
        // tells same-named files apart.
        return QDir(FDir.path()).relativeFilePath(folder) + u'/' + name;
    }

private:
    // The tree is deleted with this object, so the tests declare their folders before the
    // TLanguage that reads them.
    QTemporaryDir FDir;
};

// A tag holds at least one slash, so "defaults" cannot be mistaken for one: it means that no file
// supplied the key.
QString Loaded(const TLanguage& language)
{
    return language.ReadText(u"Probe"_s, u"File"_s, u"defaults"_s);
}

// Gives the empty string when the index is negative, the same value TSelectCase::Expected uses for
// no language. value() does likewise for an index past the end, so a wrong index shows up as a
// failed comparison.
QString Selected(const TLanguage& language)
{
    if (language.FLanguageIndex < 0)
        return {};
    return language.FLanguages.value(language.FLanguageIndex);
}

TEST(LanguageScan, ListsLngFilesOnlyAndKeepsTheLastOneLoaded)
{
    const TLanguageFolders folders;
    folders.Write(folders.Language(), u"English.lng"_s, u"English (UK)"_s);
    folders.Write(folders.Language(), u"Deutsch.lng"_s);
    folders.Write(folders.Language(), u"Upper.LNG"_s);
    folders.Write(folders.Language(), u"notes.txt"_s);
    // A folder whose name ends in ".lng" would slip through a filter that looks at names alone.
    ASSERT_TRUE(QDir().mkpath(folders.Language() + u"/Folder.lng"_s));

    const TLanguage language(u"Scanner"_s, folders.ProgramFolder());

    EXPECT_EQ(language.FSection, u"Scanner"_s);
    EXPECT_EQ(language.FFolder, folders.Language());
    // The order in which the scan meets the files is not part of the contract, so a sorted copy is
    // compared and the later checks go by the list's own order.
    QStringList sorted = language.FLanguages;
    sorted.sort();
    ASSERT_EQ(sorted, (QStringList{u"Deutsch"_s, u"English"_s}));
    ASSERT_EQ(language.FDisplayNames.size(), language.FLanguages.size());
    // The two lists are parallel: an index into one is valid in the other. Deutsch was written
    // without a DisplayName and is therefore listed under its file name.
    for (qsizetype i = 0; i < language.FLanguages.size(); ++i) {
        const QString& name = language.FLanguages[i];
        EXPECT_EQ(language.FDisplayNames[i], name == u"English"_s ? u"English (UK)"_s : name);
    }
    // The index and the loaded text are checked separately, since one could move without the
    // other.
    EXPECT_EQ(language.FLanguageIndex, language.FLanguages.size() - 1);
    EXPECT_EQ(Loaded(language), folders.Tag(folders.Language(), language.FLanguages.last()));
}

TEST(LanguageScan, WithoutLanguageFilesEverythingReadsItsDefault)
{
    const TLanguageFolders folders;
    // The toolbox folder exists but is empty, while the program's "Language" folder is not there
    // at all, so both ways of finding nothing are covered.
    ASSERT_TRUE(QDir().mkpath(folders.Toolbox()));
    TLanguage language(u"Scanner"_s, folders.Toolbox(), folders.ProgramFolder());
    language.SelectLanguage(u"English"_s);

    EXPECT_EQ(language.FFolder, folders.Toolbox());
    EXPECT_TRUE(language.FLanguages.isEmpty());
    EXPECT_TRUE(language.FDisplayNames.isEmpty());
    EXPECT_EQ(language.FLanguageIndex, -1);
    EXPECT_EQ(Loaded(language), u"defaults"_s);
}

// The program scans its "Language" folder, then the toolbox's; only the toolbox's files can be
// chosen afterwards, though both folders' names are listed.
TEST(LanguageScan, SecondFolderDecidesWhatCanBeSelected)
{
    const TLanguageFolders folders;
    folders.Write(folders.Language(), u"English.lng"_s, u"English A"_s);
    folders.Write(folders.Language(), u"Extra.lng"_s, u"Extra Display"_s);
    folders.Write(folders.Toolbox(), u"English.lng"_s, u"English B"_s);
    folders.Write(folders.Toolbox(), u"Deutsch.lng"_s);

    // The trailing slash is deliberate: FFolder must come out without it.
    TLanguage language(u"Scanner"_s, folders.Toolbox() + u'/', folders.ProgramFolder());

    EXPECT_EQ(language.FFolder, folders.Toolbox());
    // Two names from each folder. English is in both and is listed twice, not merged.
    ASSERT_EQ(language.FLanguages.size(), 4);
    EXPECT_EQ(language.FLanguages.count(u"English"_s), 2);
    const qsizetype firstEnglish = language.FLanguages.indexOf(u"English"_s);
    const qsizetype secondEnglish = language.FLanguages.lastIndexOf(u"English"_s);
    const qsizetype extra = language.FLanguages.indexOf(u"Extra"_s);
    // The program's folder is scanned first, so its two names hold indices 0 and 1 in either
    // order, and the toolbox's hold 2 and 3.
    ASSERT_LT(firstEnglish, 2);
    ASSERT_LT(extra, 2);
    // Each file was loaded while its folder was scanned: its own display name is listed.
    EXPECT_EQ(language.FDisplayNames.value(firstEnglish), u"English A"_s);
    EXPECT_EQ(language.FDisplayNames.value(secondEnglish), u"English B"_s);
    EXPECT_EQ(language.FDisplayNames.value(extra), u"Extra Display"_s);

    language.SelectLanguage(u"Deutsch"_s);
    EXPECT_EQ(Loaded(language), folders.Tag(folders.Toolbox(), u"Deutsch"_s));

    // Extra is listed, but its file is in the program's folder. The toolbox has no Extra.lng, so
    // the selection falls back to the toolbox's English.
    language.SelectLanguage(u"Extra"_s);
    EXPECT_EQ(Loaded(language), folders.Tag(folders.Toolbox(), u"English"_s));
    // The index is that of the first English in the list, the entry from the program's folder,
    // although the text was loaded from the toolbox.
    EXPECT_EQ(language.FLanguageIndex, firstEnglish);
}

struct TSelectCase
{
    // Also becomes the GoogleTest parameter name, so it must be unique and consist of letters,
    // digits and underscores.
    const char* Label;
    QStringList Files;
    QString Asked;
    // The name FLanguages gives the language loaded at the end; empty for none.
    QString Expected;
};

// Declared in the namespace of TSelectCase so that argument-dependent lookup finds it; without it
// GoogleTest would print the raw bytes of the struct.
void PrintTo(const TSelectCase& c, std::ostream* os)
{
    *os << c.Label;
}

class LanguageSelect : public testing::TestWithParam<TSelectCase>
{
};

// Every case first selects "Decoy" (when there is one), so a selection that does nothing shows.
TEST_P(LanguageSelect, LoadsTheNamedFileOrFallsBackToEnglish)
{
    const TSelectCase& c = GetParam();
    const TLanguageFolders folders;
    folders.Write(folders.Language(), c.Files);
    TLanguage language(u"Scanner"_s, folders.ProgramFolder());
    // The constructor leaves the last scanned file loaded, which may happen to be the expected one
    // already. Moving to Decoy first rules out a pass by luck.
    language.SelectLanguage(u"Decoy"_s);

    language.SelectLanguage(c.Asked);

    EXPECT_EQ(Selected(language), c.Expected);
    EXPECT_EQ(Loaded(language),
              c.Expected.isEmpty() ? u"defaults"_s : folders.Tag(folders.Language(), c.Expected));
}

// English is the fallback, Decoy the starting point and Deutsch the target, so each outcome of a
// selection loads a different file.
const QStringList CommonFiles{u"English"_s, u"Decoy"_s, u"Deutsch"_s};

// Names match without regard to case, and Expected is spelled as the file on disk: asking for
// "dEUTSCH" ends with "Deutsch". An unknown or empty name leads to English, again in either case.
// With no English file, "Klingon" changes nothing and Decoy stays loaded.
INSTANTIATE_TEST_SUITE_P(
    Cases, LanguageSelect,
    testing::Values(
        TSelectCase{"Named", CommonFiles, u"Deutsch"_s, u"Deutsch"_s},
        TSelectCase{"NameInOtherCase", CommonFiles, u"dEUTSCH"_s, u"Deutsch"_s},
        TSelectCase{"FileInOtherCase",
                    {u"English"_s, u"Decoy"_s, u"deutsch"_s},
                    u"Deutsch"_s,
                    u"deutsch"_s},
        TSelectCase{"Unknown", CommonFiles, u"Klingon"_s, u"English"_s},
        TSelectCase{"Empty", CommonFiles, QString(), u"English"_s},
        TSelectCase{
            "EnglishFileInOtherCase", {u"english"_s, u"Decoy"_s}, u"Klingon"_s, u"english"_s},
        TSelectCase{"EnglishMissingToo", {u"Decoy"_s, u"Deutsch"_s}, u"Klingon"_s, u"Decoy"_s},
        TSelectCase{"NoFiles", {}, u"Deutsch"_s, QString()}),
    [](const testing::TestParamInfo<TSelectCase>& info) { return info.param.Label; });

TEST(LanguageText, EmptyValueDiffersFromMissingKey)
{
    const TLanguageFolders folders;
    // The added lines open their own section, so [Probe] keeps only its File key.
    folders.Write(folders.Language(), u"English.lng"_s, {},
                  {u"[Scanner_FormMain]"_s, u"Empty="_s, u"Full=Ordner"_s});
    const TLanguage language(u"Scanner"_s, folders.ProgramFolder());

    const QString section = u"Scanner_FormMain"_s;
    EXPECT_EQ(language.ReadText(section, u"Full"_s, u"def"_s), u"Ordner"_s);
    // A key that is present but blank yields an empty text, so a language file can blank out a
    // text on purpose; the default is only for a missing key or, as below, another section.
    EXPECT_EQ(language.ReadText(section, u"Empty"_s, u"def"_s), QString());
    EXPECT_EQ(language.ReadText(section, u"Absent"_s, u"def"_s), u"def"_s);
    EXPECT_EQ(language.ReadText(u"Scanner_Other"_s, u"Full"_s, u"def"_s), u"def"_s);
}

QByteArray Utf16LeWithMark(const QString& text)
{
    // WriteBom puts the bytes FF FE in front of the text. The result of encode() is turned into a
    // QByteArray by the return, while the encoder still exists.
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

struct TSuiteCase
{
    const char* Label;
    // No settings file when null.
    QByteArray Settings;
    // Kept apart from Selected because reading does not check that a language file exists:
    // "Klingon" is read as it stands, and only the selection turns it into English.
    QString Read;
    // The language the program ends with after selecting what was read.
    QString Selected;
};

// The program's start: construct, then select the language the suite's settings name.
TEST(SuiteLanguage, ReadsMainIniAndTheProgramSelectsIt)
{
    // A missing key reads as "English", an empty value as an empty string. The Language key under
    // [Other] must not be taken for the one in [Main].
    const TSuiteCase cases[] = {
        {"NoSettingsFile", QByteArray(), u"English"_s, u"English"_s},
        {"Named", "[Main]\r\nLanguage=Deutsch\r\n", u"Deutsch"_s, u"Deutsch"_s},
        {"NoLanguageKey", "[Other]\r\nLanguage=Deutsch\r\n[Main]\r\nTheme=Dark\r\n", u"English"_s,
         u"English"_s},
        {"EmptyValue", "[Main]\r\nLanguage=\r\n", QString(), u"English"_s},
        {"FileMissing", "[Main]\r\nLanguage=Klingon\r\n", u"Klingon"_s, u"English"_s},
        {"Utf16LeWithMark", Utf16LeWithMark(u"[Main]\r\nLanguage=Français\r\n"_s), u"Français"_s,
         u"Français"_s},
    };
    for (const TSuiteCase& c : cases) {
        SCOPED_TRACE(c.Label);
        const TConfigHome home;
        // The test is for null, not for empty: an empty but non-null array would still create the
        // file.
        if (!c.Settings.isNull())
            PutFile(home.SuiteFolder() + u"/Main.ini"_s, c.Settings);
        const TLanguageFolders folders;
        folders.Write(folders.Language(), {u"English"_s, u"Deutsch"_s, u"Français"_s, u"Decoy"_s});
        TLanguage language(u"Scanner"_s, folders.ProgramFolder());
        language.SelectLanguage(u"Decoy"_s);

        const QString read = ReadSuiteLanguage();
        // The name is passed on unchecked; the empty and unknown ones rely on SelectLanguage to
        // fall back.
        language.SelectLanguage(read);

        EXPECT_EQ(read, c.Read);
        EXPECT_EQ(Loaded(language), folders.Tag(folders.Language(), c.Selected));
    }
}

} // namespace

namespace {

// The shipped language files: each translation holds every key of the template, with a text,
// and nothing the program does not read.
TEST(ShippedLanguages, TranslationsCoverTheTemplateExactly)
{
    const QString folder = QStringLiteral(QUILLET_SOURCE_DIR "/Toolbox_Language");
    TExtIniFile english;
    ASSERT_TRUE(english.LoadFromFile(folder + u"/English.lng"_s));
    QStringList sections;
    english.ReadSections(sections);
    // Guards the loops below, which would pass without checking anything if the template had lost
    // its sections.
    ASSERT_GE(sections.size(), 6); // Main, four windows, the messages
    const QStringList translations = QDir(folder).entryList({u"*.lng"_s}, QDir::Files);
    ASSERT_TRUE(translations.contains(u"Deutsch.lng"_s));
    for (const QString& file : translations) {
        // The template would only be compared with itself.
        if (file == u"English.lng"_s)
            continue;
        SCOPED_TRACE(file.toStdString());
        TExtIniFile translation;
        ASSERT_TRUE(translation.LoadFromFile(folder + u'/' + file));
        // First direction, template to translation. The default is empty, so a missing key and a
        // blank text both fail.
        for (const QString& section : sections) {
            QStringList keys;
            english.ReadSection(section, keys);
            for (const QString& key : keys) {
                EXPECT_FALSE(translation.ReadString(section, key, QString()).isEmpty())
                    << "missing " << section.toStdString() << " " << key.toStdString();
            }
        }
        QStringList ownSections;
        translation.ReadSections(ownSections);
        // Second direction, translation to template: a key left over after its removal from the
        // template is caught here.
        for (const QString& section : ownSections) {
            QStringList keys;
            translation.ReadSection(section, keys);
            for (const QString& key : keys)
                EXPECT_TRUE(english.ValueExists(section, key))
                    << "not read by the program: " << section.toStdString() << " "
                    << key.toStdString();
        }
    }
}

TEST(ShippedLanguages, GermanCarriesAByteOrderMarkSoAnyLocaleReadsIt)
{
    // The file carries a byte-order mark, so a non-UTF-8 locale still reads its umlauts.
    TLanguage language(u"Scanner"_s, QStringLiteral(QUILLET_SOURCE_DIR "/Toolbox_Language"),
                       TLanguage::TProgramFolder(u"/nonexistent"_s));
    // The name is in lower case while the file is Deutsch.lng, and the program folder does not
    // exist, so the toolbox folder alone supplies the languages.
    language.SelectLanguage(u"deutsch"_s);
    EXPECT_EQ(language.FDisplayNames.value(language.FLanguageIndex), u"Deutsch"_s);
    // The default is empty, so a missing key cannot pass, and the first letter comes out right
    // only if the file was decoded as UTF-8.
    EXPECT_EQ(language.ReadText(u"Scanner_Quillet_FormMain"_s, u"dxBarButton_Help_About.Caption"_s,
                                QString()),
              u"Über"_s);
    QFile file(QStringLiteral(QUILLET_SOURCE_DIR "/Toolbox_Language/Deutsch.lng"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // EF BB BF is the UTF-8 byte-order mark. A file shorter than three bytes gives a shorter array
    // and fails as well.
    EXPECT_TRUE(file.read(3) == QByteArray("\xEF\xBB\xBF"));
}

} // namespace
