// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The program's own text files (store files, language files, the suite's settings) are read and
// written whole. Reading detects a byte-order mark (UTF-8, UTF-16 LE or BE) and otherwise
// decodes in the locale's encoding; writing uses the locale's encoding, CR LF after every line
// and no mark, through a temporary file and a rename so that a failed write leaves the old file
// whole.

enum class TTextEncoding
{
    Locale,
    Utf8Bom,
    Utf16Le,
    Utf16Be,
};

// The text without the spaces and control characters (U+0000 to U+0020) at either end, as the
// INI readers trim; a no-break space or other Unicode blank is part of the text.
QStringView TrimBlanks(QStringView text);

// Which encoding a file's first bytes announce, and how many bytes the mark takes.
TTextEncoding DetectTextEncoding(const QByteArray& bytes, qsizetype* markLength = nullptr);

QString DecodeText(const QByteArray& bytes);

// Splits at CR LF, a lone LF and a lone CR. A terminator at the very end gives no extra line, so
// "" gives no line and "\r\n" one empty line.
QStringList SplitTextLines(QStringView text);

// Each line in the locale's encoding followed by CR LF; no lines give zero bytes.
QByteArray EncodeTextLines(const QStringList& lines);

// Reads the whole file. False when it cannot be read (missing, no access, a read error), with
// the reason in `error` when given.
bool ReadTextFile(const QString& path, QStringList& lines, QString* error = nullptr);

// Writes the lines atomically. False when the file could not be written, with the reason.
bool WriteTextFile(const QString& path, const QStringList& lines, QString* error = nullptr);

// Writes raw bytes atomically, as WriteTextFile does.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);
