// SPDX-License-Identifier: MIT
#include "common/TextFile.h"

#include "common/DebugOutput.h"
#include "platform/fs/WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace {

bool IsControl(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

bool Fail(QString* error, const QString& reason)
{
    if (error != nullptr)
        *error = reason;
    return false;
}

// The reason a path that is there cannot serve as a whole file, or empty when it can.
QString Unusable(platform::TWholeFileKind kind, int error)
{
    switch (kind) {
    case platform::TWholeFileKind::Missing:
    case platform::TWholeFileKind::Regular:
        break;
    case platform::TWholeFileKind::NotRegular:
        return QStringLiteral("not a regular file");
    case platform::TWholeFileKind::TooLarge:
        return QStringLiteral("larger than %1 MiB").arg(KWholeFileLimit / (1024 * 1024));
    case platform::TWholeFileKind::Failed:
        return qt_error_string(error);
    }
    return {};
}

// EncodeTextLines, and whether every line will read back as it is.
template <typename TLines> bool EncodeLinesExactly(const TLines& lines, QByteArray& bytes)
{
    QStringEncoder encoder(QStringConverter::System, QStringConverter::Flag::Stateless);
    for (const auto& line : lines) {
        if (std::any_of(line.begin(), line.end(), IsControl))
            return false;
        bytes += encoder.encode(line);
        bytes += "\r\n";
    }
    return !encoder.hasError();
}

} // namespace

QStringView TrimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.sliced(begin, end - begin);
}

TTextEncoding DetectTextEncoding(const QByteArray& bytes, qsizetype* markLength)
{
    TTextEncoding encoding = TTextEncoding::Locale;
    qsizetype length = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        encoding = TTextEncoding::Utf8Bom;
        length = 3;
    } else if (bytes.startsWith("\xFF\xFE")) {
        encoding = TTextEncoding::Utf16Le;
        length = 2;
    } else if (bytes.startsWith("\xFE\xFF")) {
        encoding = TTextEncoding::Utf16Be;
        length = 2;
    }
    if (markLength != nullptr)
        *markLength = length;
    return encoding;
}

QString DecodeText(const QByteArray& bytes)
{
    qsizetype mark = 0;
    QStringConverter::Encoding codec = QStringConverter::System;
    switch (DetectTextEncoding(bytes, &mark)) {
    case TTextEncoding::Locale:
        break;
    case TTextEncoding::Utf8Bom:
        codec = QStringConverter::Utf8;
        break;
    case TTextEncoding::Utf16Le:
        codec = QStringConverter::Utf16LE;
        break;
    case TTextEncoding::Utf16Be:
        codec = QStringConverter::Utf16BE;
        break;
    }
    QStringDecoder decoder(codec, QStringConverter::Flag::Stateless);
    return decoder.decode(QByteArrayView(bytes).sliced(mark));
}

QStringList SplitTextLines(QStringView text)
{
    QStringList lines;
    VisitTextLines(text, [&lines](QStringView line) { lines.append(line.toString()); });
    return lines;
}

void VisitTextLines(QStringView text, const std::function<void(QStringView)>& line)
{
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        line(text.sliced(start, i - start));
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        line(text.sliced(start));
}

QString PrintableText(QStringView text)
{
    if (std::none_of(text.begin(), text.end(), IsControl))
        return text.toString();
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (IsControl(c))
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QByteArray EncodeTextLines(const QStringList& lines)
{
    QStringEncoder encoder(QStringConverter::System, QStringConverter::Flag::Stateless);
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += encoder.encode(line);
        bytes += "\r\n";
    }
    return bytes;
}

bool IsLineHeldExactly(QStringView line)
{
    const QStringView one[] = {line};
    QByteArray unused;
    return EncodeLinesExactly(one, unused);
}

bool IsIniValueHeldExactly(QStringView value)
{
    return TrimBlanks(value).size() == value.size() && IsLineHeldExactly(value);
}

TFileState WholeFileState(const QString& path, QString* error)
{
    if (path.isEmpty()) {
        Fail(error, QStringLiteral("no file name"));
        return TFileState::Unreadable;
    }
    std::uint64_t size = 0;
    int code = 0;
    const platform::TWholeFileKind kind = platform::WholeFileKindAt(
        QFile::encodeName(path).toStdString(), KWholeFileLimit, size, code);
    if (kind == platform::TWholeFileKind::Missing) {
        Fail(error, qt_error_string(code));
        return TFileState::Missing;
    }
    const QString why = Unusable(kind, code);
    if (why.isEmpty())
        return TFileState::Readable;
    Fail(error, why);
    return TFileState::Unreadable;
}

bool ReadWholeFile(const QString& path, QByteArray& bytes, QString* error)
{
    if (path.isEmpty())
        return Fail(error, QStringLiteral("no file name"));
    platform::TFileDescriptor fd;
    std::uint64_t size = 0;
    int code = 0;
    const platform::TWholeFileKind kind = platform::OpenWholeFile(
        QFile::encodeName(path).toStdString(), KWholeFileLimit, fd, size, code);
    if (kind != platform::TWholeFileKind::Regular) {
        const QString why = Unusable(kind, code);
        return Fail(error, why.isEmpty() ? qt_error_string(code) : why);
    }
    // The size is the one of the open file: a store is replaced by a rename, never rewritten in
    // place, so the open file does not change under the read.
    QByteArray read(static_cast<qsizetype>(size), Qt::Uninitialized);
    const std::int64_t got = platform::ReadFully(fd.Get(), read.data(), size, code);
    if (got < 0)
        return Fail(error, qt_error_string(code));
    read.truncate(static_cast<qsizetype>(got));
    bytes = std::move(read);
    return true;
}

bool ReadTextFile(const QString& path, QStringList& lines, QString* error)
{
    // Line by line: a long file is never held whole in UTF-16 beside its lines.
    QStringList read;
    if (!ReadTextFileLines(
            path, [&read](QStringView line) { read.append(line.toString()); }, error))
        return false;
    lines = std::move(read);
    return true;
}

bool ReadTextFileLines(const QString& path, const std::function<void(QStringView)>& line,
                       QString* error)
{
    QByteArray bytes;
    if (!ReadWholeFile(path, bytes, error))
        return false;
    if (DetectTextEncoding(bytes) != TTextEncoding::Locale) {
        VisitTextLines(DecodeText(bytes), line);
        return true;
    }
    // The locale's text a piece at a time, each cut just after a line feed: in the encodings a
    // locale can have, that byte is never part of another character, so each piece decodes as
    // it would inside the whole, and only a piece at a time is held in UTF-16.
    constexpr qsizetype KPiece = 1 << 20;
    QStringDecoder decoder(QStringConverter::System, QStringConverter::Flag::Stateless);
    const QByteArrayView all(bytes);
    for (qsizetype at = 0; at < all.size();) {
        qsizetype end = std::min(all.size(), at + KPiece);
        if (end < all.size()) {
            const qsizetype feed = all.sliced(end).indexOf('\n');
            end = feed < 0 ? all.size() : end + feed + 1;
        }
        const QString text = decoder.decode(all.sliced(at, end - at));
        VisitTextLines(text, line);
        at = end;
    }
    return true;
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    QString why;
    if (WholeFileState(path, &why) == TFileState::Unreadable)
        return Fail(error, why);
    QSaveFile file(path);
    // Unbuffered, so that a write that does not fit on the disk fails here, where it is seen,
    // and not in the flush inside commit(), whose failure would be lost.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Fail(error, file.errorString());
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        why = file.errorString();
        file.cancelWriting();
        return Fail(error, why);
    }
    if (const int code = platform::SyncFileToDisk(static_cast<int>(file.handle())); code != 0) {
        file.cancelWriting();
        return Fail(error, qt_error_string(code));
    }
    if (!file.commit())
        return Fail(error, file.errorString());
    // The rename is an entry of the folder: until the folder reaches the disk, a crash can bring
    // back the old file. The new one is in place all the same, so a failure here is only noted.
    // QSaveFile replaces a linked file's target, so that is the folder that changed.
    QFileInfo replaced(path);
    for (int depth = 0; depth < 128 && replaced.isSymLink(); ++depth)
        replaced.setFile(replaced.symLinkTarget());
    const QString folder = replaced.absolutePath();
    if (const int code = platform::SyncFolderToDisk(QFile::encodeName(folder).toStdString());
        code != 0)
        qCWarning(lcQuillet) << "could not sync the folder of" << path << ":"
                             << qt_error_string(code);
    return true;
}

bool WriteTextFile(const QString& path, const QStringList& lines, QString* error)
{
    QByteArray bytes;
    if (!EncodeLinesExactly(lines, bytes)) {
        return Fail(error, QStringLiteral("a line holds a character that the file cannot give "
                                          "back unchanged"));
    }
    return WriteFileAtomically(path, bytes, error);
}
