// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the INI loader and checks that a save loads back to the same
// document, that every listed key reads back, and that the in-place reader and its
// EraseSection agree with the loader on the same bytes.
#include "common/ExtIniFiles.h"
#include "common/IniFile.h"
#include "common/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

void PutBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(bytes) == bytes.size());
}

// What a text becomes once saved and read back: the locale's encoding cannot hold a lone
// surrogate (read from UTF-16), which comes back as U+FFFD.
QString ThroughLocale(const QString& text)
{
    QStringEncoder encoder(QStringConverter::System, QStringConverter::Flag::Stateless);
    QStringDecoder decoder(QStringConverter::System, QStringConverter::Flag::Stateless |
                                                         QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArray(encoder.encode(text)));
}

QStringList ThroughLocale(const QStringList& list)
{
    QStringList out;
    for (const QString& text : list)
        out.append(ThroughLocale(text));
    return out;
}

// The sections as the reading API shows them: every name, and the lines of the first section
// of each name.
struct TView
{
    QStringList FSections;
    QList<QStringList> FLines;
};

TView View(const TExtIniFile& ini)
{
    TView view;
    ini.ReadSections(view.FSections);
    for (const QString& name : std::as_const(view.FSections)) {
        QStringList lines;
        ini.ReadSectionValues(name, lines);
        view.FLines.append(lines);
    }
    return view;
}

void CheckLookups(const TExtIniFile& ini, const TIniFile& reader)
{
    QStringList sections;
    ini.ReadSections(sections);
    QStringList readerSections;
    reader.ReadSections(readerSections);
    FUZZ_CHECK(readerSections == sections);
    for (const QString& section : std::as_const(sections)) {
        QStringList names, lines, keyed;
        ini.ReadSection(section, names);
        ini.ReadSectionValues(section, lines);
        FUZZ_CHECK(names.size() == lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const qsizetype eq = lines[i].indexOf(u'=');
            FUZZ_CHECK(names[i] == (eq < 0 ? QString() : lines[i].first(eq)));
            if (eq < 0)
                continue;
            keyed.append(names[i]);
            // The first line of that key (up to case) is the one found.
            qsizetype first = 0;
            while (!lines[first].contains(u'=') ||
                   names[first].toCaseFolded() != names[i].toCaseFolded())
                ++first;
            const QString value = lines[first].sliced(lines[first].indexOf(u'=') + 1);
            FUZZ_CHECK(ini.ValueExists(section, names[i]));
            FUZZ_CHECK(ini.ReadString(section, names[i], u"\x01"_s) == value);
            FUZZ_CHECK(reader.ReadString(section, names[i], u"\x01"_s) == value);
        }
        QStringList readerKeys;
        reader.ReadSection(section, readerKeys);
        FUZZ_CHECK(readerKeys == keyed);
    }
}

// EraseSection removes one run of bytes and nothing else, and exactly that section goes.
void CheckErase(const QString& path, const QString& section, const QStringList& before)
{
    const QByteArray old = FileBytes(path);
    TIniFile reader(path);
    FUZZ_CHECK(reader.EraseSection(section));
    const QByteArray now = FileBytes(path);
    qsizetype prefix = 0;
    while (prefix < now.size() && prefix < old.size() && now[prefix] == old[prefix])
        ++prefix;
    FUZZ_CHECK(now.size() <= old.size() && old.endsWith(now.sliced(prefix)));

    QStringList expected = before;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        if (expected[i].toCaseFolded() == section.toCaseFolded()) {
            expected.removeAt(i);
            break;
        }
    }
    QStringList after;
    reader.ReadSections(after);
    FUZZ_CHECK(after == expected);
    if (expected.size() == before.size())
        FUZZ_CHECK(now == old);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // In memory where there is a tmpfs: every save ends with a sync to disk.
    static QTemporaryDir dir(
        (QFileInfo(u"/dev/shm"_s).isWritable() ? u"/dev/shm"_s : QDir::tempPath()) +
        u"/quillet-fuzz-XXXXXX"_s);
    FUZZ_CHECK(dir.isValid());
    const QString input = dir.filePath(u"input.ini"_s);
    const QString saved = dir.filePath(u"saved.ini"_s);
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    PutBytes(input, bytes);

    TExtIniFile first;
    FUZZ_CHECK(first.LoadFromFile(input));
    const TIniFile reader(input);
    CheckLookups(first, reader);

    // The writer refuses a document holding a line it could not give back as it is (a control
    // character, or text the locale cannot encode): the save then fails and writes nothing.
    const TView loaded = View(first);
    bool writable = true;
    for (qsizetype i = 0; i < loaded.FSections.size(); ++i) {
        writable = writable && IsLineHeldExactly(loaded.FSections[i]);
        for (const QString& line : loaded.FLines[i])
            writable = writable && IsLineHeldExactly(line);
    }
    // Lookups by name reach only the first of sections that share a name (in any case), so
    // the lines of the others are not seen here: the save may refuse one of theirs.
    QSet<QString> names;
    for (const QString& name : loaded.FSections)
        names.insert(name.toCaseFolded());
    const bool allSeen = names.size() == loaded.FSections.size();
    QFile::remove(saved);
    if (!first.SaveToFile(saved)) {
        FUZZ_CHECK(!(writable && allSeen));
        FUZZ_CHECK(!QFileInfo::exists(saved));
        return 0;
    }
    FUZZ_CHECK(writable || !allSeen);
    TExtIniFile second;
    FUZZ_CHECK(second.LoadFromFile(saved));
    const TView a = View(first);
    const TView b = View(second);
    FUZZ_CHECK(ThroughLocale(a.FSections) == b.FSections);
    FUZZ_CHECK(a.FLines.size() == b.FLines.size());
    for (qsizetype i = 0; i < a.FLines.size(); ++i)
        FUZZ_CHECK(ThroughLocale(a.FLines[i]) == b.FLines[i]);
    // Saved text is the loader's own form: saving it again changes no byte.
    const QByteArray savedBytes = FileBytes(saved);
    FUZZ_CHECK(second.SaveToFile(saved));
    FUZZ_CHECK(FileBytes(saved) == savedBytes);

    CheckErase(input, u"\x01no such section"_s, a.FSections);
    if (!a.FSections.isEmpty())
        CheckErase(input, a.FSections.last(), a.FSections);
    return 0;
}
