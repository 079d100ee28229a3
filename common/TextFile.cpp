// SPDX-License-Identifier: MIT
#include "common/TextFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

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
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.sliced(start, i - start).toString());
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.sliced(start).toString());
    return lines;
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

bool ReadTextFile(const QString& path, QStringList& lines, QString* error)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        if (error != nullptr)
            *error = path.isEmpty() ? QStringLiteral("no file name") : file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error != nullptr)
            *error = file.errorString();
        return false;
    }
    lines = SplitTextLines(DecodeText(bytes));
    return true;
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    const bool ok = !path.isEmpty() && file.open(QIODevice::WriteOnly) &&
                    file.write(bytes) == bytes.size() && file.commit();
    if (!ok && error != nullptr)
        *error = path.isEmpty() ? QStringLiteral("no file name") : file.errorString();
    return ok;
}

bool WriteTextFile(const QString& path, const QStringList& lines, QString* error)
{
    return WriteFileAtomically(path, EncodeTextLines(lines), error);
}
