// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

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
    QString FName;  // the folder name, as the list's first column shows it
    int FIndex = 0; // the row's position in the list
    QString FPath;  // the full path, without a trailing "/"
};

// The file's path; building it creates the data folders where missing. Empty when the data
// folder cannot be named.
QString RestoreFilePath(const TAppFrame& frame);

// The section name for a deletion at `localTime`: the user's short date format, a blank and
// the long time format without its time-zone part; only the date at exactly midnight.
QString RestorePointName(const QDateTime& localTime);

// The key under which `row` is written into `section` of `ini`: the name and the row index,
// made safe for the file (no "=", no leading ";" or "[", no blanks at either end) and distinct
// from every key of the section that holds another path. Empty when the section already holds
// the same path.
QString RestorePointKey(const TExtIniFile& ini, const QString& section, const TRestoreRow& row);

// Takes the folders `stayed` (full paths without a trailing "/") out of the restore point of the
// deletion at `localTime`, once the deletion has shown they were not removed, and erases the
// point when nothing is left in it. True when the file on disk says so afterwards (also when
// there was nothing to change); false when it could not be read or written, which leaves it as
// it was.
bool DropFromRestorePoint(const TAppFrame& frame, const QDateTime& localTime,
                          const QStringList& stayed);

// Adds one restore point holding `rows` to the file. True when it is on disk: false when the
// file exists but cannot be read (it is then left alone, not replaced) or cannot be written,
// or a path would not read back exactly (IsIniValueHeldExactly); nothing is written then.
bool RecordRestorePoint(const TAppFrame& frame, const QList<TRestoreRow>& rows,
                        const QDateTime& localTime = QDateTime::currentDateTime());

// One restore point as the file holds it: the section name and the folders' paths, in file order.
struct TRestorePoint
{
    QString FName;
    QStringList FPaths;
};

// Every restore point of the file at `fileName`, from one reading of it: the sections in file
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
