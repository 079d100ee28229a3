// SPDX-License-Identifier: MIT
#include "common/IniFile.h"

#include "common/ExtIniFiles.h"
#include "common/TextFile.h"

#include <QStringDecoder>

namespace {

// The same document the in-memory reader builds, so both classes agree on every rule.
TExtIniFile LoadFresh(const QString& fileName)
{
    TExtIniFile ini;
    ini.LoadFromFile(fileName); // a file that cannot be read reads as an empty one
    return ini;
}

// The header's name when the decoded line is a section header.
bool HeaderName(const QString& line, QString& name)
{
    const QStringView trimmed = TrimBlanks(line);
    if (trimmed.size() < 2 || trimmed.front() != u'[' || trimmed.back() != u']')
        return false;
    name = TrimBlanks(trimmed.sliced(1, trimmed.size() - 2)).toString();
    return true;
}

// One line of the file's bytes: its text from `FStart` to `FEnd`, then its own line end.
struct TByteLine
{
    qsizetype FStart;
    qsizetype FEnd;
};

// Splits the bytes after the mark into lines in code units of the file's encoding, so that
// every byte (odd ones, a missing final line end) belongs to exactly one line.
QList<TByteLine> SplitByteLines(const QByteArray& bytes, qsizetype mark, TTextEncoding encoding)
{
    const bool wide = encoding == TTextEncoding::Utf16Le || encoding == TTextEncoding::Utf16Be;
    const qsizetype width = wide ? 2 : 1;
    const auto unitAt = [&](qsizetype i) -> unsigned {
        const auto b = [&](qsizetype k) {
            return unsigned(static_cast<unsigned char>(bytes[k]));
        };
        if (!wide)
            return b(i);
        return encoding == TTextEncoding::Utf16Le ? b(i) | b(i + 1) << 8 : b(i) << 8 | b(i + 1);
    };
    QList<TByteLine> lines;
    const qsizetype size = bytes.size();
    qsizetype start = mark;
    qsizetype i = mark;
    while (i + width <= size) {
        const unsigned unit = unitAt(i);
        if (unit != u'\r' && unit != u'\n') {
            i += width;
            continue;
        }
        qsizetype next = i + width;
        if (unit == u'\r' && next + width <= size && unitAt(next) == u'\n')
            next += width;
        lines.append({start, i});
        start = i = next;
    }
    if (start < size)
        lines.append({start, size});
    return lines;
}

QStringConverter::Encoding Codec(TTextEncoding encoding)
{
    switch (encoding) {
    case TTextEncoding::Utf8Bom:
        return QStringConverter::Utf8;
    case TTextEncoding::Utf16Le:
        return QStringConverter::Utf16LE;
    case TTextEncoding::Utf16Be:
        return QStringConverter::Utf16BE;
    case TTextEncoding::Locale:
        break;
    }
    return QStringConverter::System;
}

} // namespace

TIniFile::TIniFile(const QString& fileName) : FFileName(fileName) {}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    return LoadFresh(FFileName).ReadString(section, key, def);
}

void TIniFile::ReadSections(QStringList& list) const
{
    LoadFresh(FFileName).ReadSections(list);
}

void TIniFile::ReadSection(const QString& section, QStringList& list) const
{
    QStringList lines;
    LoadFresh(FFileName).ReadSectionValues(section, lines);
    list.clear();
    for (const QString& line : std::as_const(lines)) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0)
            list.append(line.first(eq));
    }
}

bool TIniFile::EraseSection(const QString& section, QString* error)
{
    if (WholeFileState(FFileName) == TFileState::Missing)
        return true; // a missing file has no such section
    QByteArray bytes;
    if (!ReadWholeFile(FFileName, bytes, error))
        return false;

    qsizetype mark = 0;
    const TTextEncoding encoding = DetectTextEncoding(bytes, &mark);
    const QList<TByteLine> lines = SplitByteLines(bytes, mark, encoding);
    // Headers must be the ones the reader sees: the first line is decoded as the file's start
    // is (a mark there may be dropped), later lines keep a U+FEFF at their start as text.
    QStringDecoder firstDecoder(Codec(encoding), QStringConverter::Flag::Stateless);
    QStringDecoder decoder(Codec(encoding), QStringConverter::Flag::Stateless |
                                                QStringConverter::Flag::ConvertInitialBom);
    const QString wanted = section.toCaseFolded();
    qsizetype eraseFrom = -1;
    qsizetype eraseTo = bytes.size();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const TByteLine& line = lines[i];
        const QByteArrayView text =
            QByteArrayView(bytes).sliced(line.FStart, line.FEnd - line.FStart);
        QString name;
        if (!HeaderName(i == 0 ? firstDecoder.decode(text) : decoder.decode(text), name))
            continue;
        if (eraseFrom >= 0) {
            eraseTo = line.FStart;
            break;
        }
        if (name.toCaseFolded() == wanted)
            eraseFrom = line.FStart;
    }
    if (eraseFrom < 0)
        return true;
    QByteArray rest = bytes;
    rest.remove(eraseFrom, eraseTo - eraseFrom);
    return WriteFileAtomically(FFileName, rest, error);
}
