// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// The program's own text files (store files, language files, the suite's settings) are read and
// written whole. Reading detects a byte-order mark (UTF-8, UTF-16 LE or BE) and otherwise
// decodes in the locale's encoding; writing uses the locale's encoding, CR LF after every line
// and no mark, through a temporary file and a rename so that a failed write leaves the old file
// whole. Only a regular file of at most KWholeFileLimit bytes is read or replaced: anything
// else at the path (a FIFO, a device, a folder, a huge file) counts as unreadable and stays.

inline constexpr qint64 KWholeFileLimit = 64 * 1024 * 1024;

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

// Hands each line of `text` to `line` in turn, split as SplitTextLines splits it.
void VisitTextLines(QStringView text, const std::function<void(QStringView)>& line);

// `text` for a person's terminal: every control character (C0, DEL, C1) written as \xHH, two
// lowercase hex digits, so that a name cannot move the cursor, recolour the terminal or end a
// line; everything else, a backslash included, stays as it is.
QString PrintableText(QStringView text);

// Each line in the locale's encoding followed by CR LF; no lines give zero bytes.
QByteArray EncodeTextLines(const QStringList& lines);

// Whether the line comes back unchanged from a file that WriteTextFile wrote: no control
// character (C0, DEL, C1; a CR or LF would split it) and nothing the locale's encoding cannot
// carry.
bool IsLineHeldExactly(QStringView line);

// Whether a value comes back unchanged from an INI file: as IsLineHeldExactly, and no blank
// at either end, since the loader trims values. Stores use it to refuse what they could not
// give back.
bool IsIniValueHeldExactly(QStringView value);

// What ReadWholeFile would find at `path`, looked at without opening it: nothing (a dangling
// link included), a file it reads, or something it refuses; `error` gets the reason.
enum class TFileState
{
    Missing,
    Readable,
    Unreadable,
};
TFileState WholeFileState(const QString& path, QString* error = nullptr);

// Reads the whole file's bytes. False when it cannot be read (missing, no access, a read error,
// not a regular file, over the limit), with the reason in `error` when given; a FIFO or device
// is never opened.
bool ReadWholeFile(const QString& path, QByteArray& bytes, QString* error = nullptr);

// Reads the whole file as lines, as ReadWholeFile reads its bytes.
bool ReadTextFile(const QString& path, QStringList& lines, QString* error = nullptr);

// Reads the whole file as ReadTextFile does, but hands its lines to `line` one at a time, so
// that a long file is never held as a list of strings.
bool ReadTextFileLines(const QString& path, const std::function<void(QStringView)>& line,
                       QString* error = nullptr);

// Writes the lines atomically. False when the file could not be written, or a line would not
// read back the same (IsLineHeldExactly), with the reason.
bool WriteTextFile(const QString& path, const QStringList& lines, QString* error = nullptr);

// Writes raw bytes atomically: every write, the flush and the sync to disk are checked before
// the new file takes the old one's place. False, with the old file as it was, when any of them
// fails or the path holds something ReadWholeFile would not read (it is never replaced).
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);
