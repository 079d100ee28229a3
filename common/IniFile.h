// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

// A profile file read in place: every call reads the file afresh, lookups ignore case, and
// EraseSection rewrites the file at once. It reads what TExtIniFile saves and the suite's
// Main.ini. Never QSettings: its INI dialect differs. GUI thread.
class TIniFile
{
public:
    explicit TIniFile(const QString& fileName);

    const QString& FileName() const { return FFileName; }

    // The value of `key` in the first section named `section`, else `def`.
    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // Every section name in file order, repeated names included.
    void ReadSections(QStringList& list) const;
    // The key names of the first section named `section`, in file order.
    void ReadSection(const QString& section, QStringList& list) const;
    // Removes the first section named `section` with all its lines. Every other byte of the file
    // stays as it was, and the change is in the file (written atomically) when this returns.
    // True when there was no such section or it is gone; false when the file could not be
    // read or rewritten, with the reason in `error` when given.
    bool EraseSection(const QString& section, QString* error = nullptr);

private:
    QString FFileName;
};
