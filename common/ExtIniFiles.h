// SPDX-License-Identifier: MIT
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

// An INI document held wholly in memory: loaded and saved whole, tied to no file. Section and
// key lookups ignore case and go through hash tables. Repeated sections and bare lines (without
// "=") are kept in place and written back. Load and save never throw; their results say whether
// the file was read or written, for the callers that must not go on otherwise. GUI thread; each
// user owns its own object.
class TExtIniFile
{
public:
    TExtIniFile();

    // Replaces the document with the file's content. On failure the document keeps what it held.
    bool LoadFromFile(const QString& fileName);
    // Writes the whole document (locale encoding, CR LF, no mark) through a temporary file, so
    // a failed save leaves the old file whole.
    bool SaveToFile(const QString& fileName) const;

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    void WriteString(const QString& section, const QString& key, const QString& value);
    void ReadSection(const QString& section, QStringList& list) const;
    void ReadSections(QStringList& list) const;
    void ReadSectionValues(const QString& section, QStringList& list) const;
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& key);
    void UpdateFile() {}
    bool ValueExists(const QString& section, const QString& key) const;

private:
    // Implementation details are the ExtIniFiles unit's own.
    struct TSection;
    std::vector<TSection> FSectionList;
};
