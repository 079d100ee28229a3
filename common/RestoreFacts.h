// SPDX-License-Identifier: MIT
#pragma once

#include "common/JunkFile.h"
#include "platform/fs/FolderAttributes.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// Restore.facts, beside Restore.ini: what a restore gives back of each folder besides its path,
// kept apart so that Restore.ini reads as it always has. Plain ASCII lines, every field
// percent-escaped and every line ending in its own check sum:
//
//   QuilletRestoreFacts 1
//   P <point name> #<sum>
//   F <path> <mode> <owner> <group> <atime> <mtime> [x:<name>=<hex value>]... #<sum>
//   J <folder> <name> <device> <inode> <size> <atime> <mtime> <trash> <trash name> #<sum>
//
// A "J" line is a junk file the deletion moved to the Trash: where it was, what it was, and
// its entry there ("-" for both before it went).
//
// A "P" line opens the records of one restore point (named as its Restore.ini section); the
// lines up to the next "P" are its records. A line of another kind is kept as it is when the
// file is rewritten, so that later kinds of record can be added; a line whose sum does not
// match is damaged and dropped. A file of a newer version is read as holding nothing, and
// never rewritten. Callers hold the Restore.ini store lock around a load and its save.
class TRestoreFacts
{
public:
    enum class TState
    {
        Missing, // no file: nothing recorded
        Read,
        Unusable, // damaged beyond its lines, unreadable or newer: its records are lost
    };

    // The companion of the Restore.ini at `restoreFile`.
    static QString PathFor(const QString& restoreFile);
    // The body of a line whose seal (" #sum") holds; false when the seal is missing or wrong.
    static bool SealedBody(QByteArrayView line, QByteArrayView& body);
    // A field as the lines escape it, back to its bytes; false when it is not one.
    static bool UnescapeField(QByteArrayView text, QByteArray& out);

    // Reads the file. `State()` says what was found; false only when it exists but cannot be
    // read (`error` says why).
    bool Load(const QString& path, QString* error = nullptr);
    // Writes the file atomically; false, with the reason, when it could not be written. A newer
    // file is left alone (true).
    bool Save(const QString& path, QString* error = nullptr) const;

    TState State() const { return FState; }
    bool Newer() const { return FNewer; }

    // Whether records were written for the point `name` (their lines may be damaged since).
    bool HasPoint(const QString& name) const;
    // The recorded attributes of `path` in the point `name`, if a sound record is there.
    std::optional<platform::TFolderAttributes> Of(const QString& name, const QString& path) const;
    // Every sound record of the point `name` by path; null when it has none.
    const QHash<QString, platform::TFolderAttributes>* FoldersOf(const QString& name) const;

    // Replaces the records of point `name` by `folders` (no "P" line when there are none).
    void SetPoint(const QString& name,
                  const QList<std::pair<QString, platform::TFolderAttributes>>& folders);
    void ErasePoint(const QString& name);
    void DropFolders(const QString& name, const QSet<QString>& paths);

    // The junk files recorded for the point `name`, in file order; empty when none.
    QList<TJunkRecord> JunkOf(const QString& name) const;
    // Replaces the junk records of point `name` (made when missing and `junk` is not empty).
    void SetJunk(const QString& name, const QList<TJunkRecord>& junk);
    static QByteArray JunkLine(const TJunkRecord& record);
    static bool ParseJunkLine(const QByteArray& line, TJunkRecord& record);

    // One record's line and back, for tests and the file itself.
    static QByteArray FolderLine(const QString& path, const platform::TFolderAttributes& a);
    static bool ParseFolderLine(const QByteArray& line, QString& path,
                                platform::TFolderAttributes& a);

private:
    struct TPoint
    {
        QString FName;
        QString FFolded; // the name case-folded, as points are told apart
        QHash<QString, platform::TFolderAttributes> FFolders;
        QList<QString> FOrder;     // the folders' paths in file order
        QList<QByteArray> FOthers; // lines of kinds this version does not know, as read
        QList<TJunkRecord> FJunk;
    };
    qsizetype Find(const QString& name) const;

    TState FState = TState::Missing;
    bool FNewer = false;
    QList<TPoint> FPoints;
};
