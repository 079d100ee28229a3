// SPDX-License-Identifier: MIT
#pragma once

#include "common/JunkFile.h"
#include "platform/fs/FolderAttributes.h"
#include "platform/fs/FolderInfo.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class TAppFrame;
class TExtIniFile;

// Restore.ini: one section per deletion, named by the local date and time of the deletion;
// one key per deleted folder, whose value is the folder's full path. Readers use the values
// only; the keys just keep the entries of a section apart. Any thread: each call reads the file
// afresh, and each change is made under the file's lock (the delete command writes and trims
// its point on the worker thread).

// A ticked row of the result list at the moment of deletion.
struct TRestoreRow
{
    TRestoreRow() = default;
    TRestoreRow(QString name, int index, QString path, platform::TFolderId id = {})
        : FName(std::move(name)), FIndex(index), FPath(std::move(path)), FId(id)
    {
    }

    QString FName;           // the folder name, as the list's first column shows it
    int FIndex = 0;          // the row's position in the list
    QString FPath;           // the full path, without a trailing "/"
    platform::TFolderId FId; // the folder the scan found there; its attributes are read from it
    // What a restore gives back besides the path (Restore.facts); none when it could not be read.
    std::optional<platform::TFolderAttributes> FAttributes;
};

// The file's path; building it creates the data folders where missing. Empty when the data
// folder cannot be named.
QString RestoreFilePath(const TAppFrame& frame);

// The section name for a deletion at `localTime`: the user's short date format, a blank and
// the long time format without its time-zone part; only the date at exactly midnight.
QString RestorePointName(const QDateTime& localTime);

// Takes the folders that stayed out of the restore point `section`, once the deletion has shown
// it did not remove them, and erases the point when nothing is left in it; Restore.facts is
// trimmed alike. `recorded` is every path the deletion wrote there, in the order it wrote them,
// and `removed`, parallel to it, whether the removal took each away: a section of that name
// holding other folders is another deletion's (this one's was erased and its name taken again)
// and is left alone. Every other line of the file stays as it was. True when the file on disk
// says so afterwards (also when there was nothing to change); false, with the reason in
// `error`, when it could not be read or written, which leaves it as it was.
bool DropFromRestorePoint(const TAppFrame& frame, const QString& section,
                          const QStringList& recorded, const std::vector<bool>& removed,
                          QString* error = nullptr);

// Adds one restore point holding `rows` to the file, as a section of its own: when a section
// named by `localTime` exists already, the new one's name gets " (2)", " (3)" and so on, chosen
// under the file's lock, so two deletions never share a point. `name` receives the section's
// name. Keys are the name and the row index, made safe for the file (no "=", no leading ";" or
// "[", no blanks at either end) and distinct within the section ("~1", "~2" and so on after a
// repeated one), found in time linear in the rows; a path given twice is written once. True
// when it is on disk: false, with the reason in `error`, when the file exists but cannot be
// read (it is then left alone, not replaced), cannot be locked or written, or a path would not
// read back exactly (IsIniValueHeldExactly); nothing is written then.
// `junk` is recorded beside the point, before any of it goes to the Trash.
bool RecordRestorePoint(const TAppFrame& frame, const QList<TRestoreRow>& rows,
                        const QDateTime& localTime = QDateTime::currentDateTime(),
                        QString* name = nullptr, QString* error = nullptr,
                        const QList<TJunkRecord>& junk = {});

// Replaces the junk records of the point `section` of the Restore.ini at `restoreFile` by `junk`
// (the files that are in the Trash now, with their entries), under the file's lock. True when done
// or when the point is gone; false, with the reason, when Restore.facts could not be read or
// written.
bool SetRestorePointJunk(const QString& restoreFile, const QString& section,
                         const QList<TJunkRecord>& junk, QString* error = nullptr);

// One folder of a restore point: its path and what was recorded of it besides.
struct TRestoreFolder
{
    QString FPath;
    std::optional<platform::TFolderAttributes> FAttributes;
    // Attributes were recorded for the point but this folder's record cannot be read (damaged,
    // missing or from a newer version): it comes back as a plain new folder, and says so.
    bool FAttributesLost = false;
    // False when the line holding the path did not decode exactly (bytes the file's encoding
    // does not hold, read as replacement characters): the path is not the one deleted.
    bool FReadExactly = true;
};

// One restore point as the file holds it: the section name and its folders, in file order.
struct TRestorePoint
{
    QString FName;
    QList<TRestoreFolder> FFolders;
    QList<TJunkRecord> FJunk; // the junk files it moved to the Trash

    QStringList Paths() const;
};

// Every restore point of the file at `fileName` (with the records of its Restore.facts), from
// one reading of it: the sections in file
// order, a name the file repeats once for each time. Each point holds the paths of the first
// section of its name, the one that erasing a point by name removes. A line without "=" is no
// folder. A missing or unreadable file holds no restore point.
QList<TRestorePoint> ReadRestorePoints(const QString& fileName);

// The same for the file at RestoreFilePath(frame).
QList<TRestorePoint> ReadRestorePoints(const TAppFrame& frame);

// Erases the restore point `name` (the first section of that name) from the file, under the
// file's lock. True when it is gone or was never there; false, with the reason in `error`,
// when the file could not be locked or rewritten.
bool EraseRestorePoint(const TAppFrame& frame, const QString& name, QString* error = nullptr);

// Erases what Restore.facts holds of the point `name`, for an erase made through another
// reader of Restore.ini at `restoreFile`; the caller holds the store's lock. A companion that
// cannot be rewritten is left: its records of a gone point are replaced when the name is taken
// again.
void EraseRestoreFacts(const QString& restoreFile, const QString& name);
