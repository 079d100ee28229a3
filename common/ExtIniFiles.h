// SPDX-License-Identifier: MIT
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// An INI document held wholly in memory: loaded and saved whole, tied to no file. Section and
// key lookups ignore case and go through hash tables; of several sections or keys of one name
// the first is found. Repeated sections and bare lines (without "=") are kept in place and
// written back. A line's key is its text before the first "=", so a key given with "=" in it
// names the line by that first part. Load and save never throw; their results say whether the
// file was read or written, for the callers that must not go on otherwise. Any thread; each
// user owns its own object.
class TExtIniFile
{
public:
    TExtIniFile();

    // Replaces the document with the file's content. On failure the document keeps what it held.
    bool LoadFromFile(const QString& fileName);
    // Writes the whole document (locale encoding, CR LF, no mark) through a temporary file, so
    // a failed save leaves the old file whole. A line with a character the file cannot give
    // back (IsLineHeldExactly) is not written.
    bool SaveToFile(const QString& fileName) const;

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    void WriteString(const QString& section, const QString& key, const QString& value);
    void ReadSection(const QString& section, QStringList& list) const;
    void ReadSections(QStringList& list) const;
    void ReadSectionValues(const QString& section, QStringList& list) const;
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& key);
    // Removes every line of the first section of that name for which `remove` holds (given the
    // line as saved, "name=value" or bare), in one pass however many there are.
    void DeleteLinesWhere(const QString& section,
                          const std::function<bool(const QString& line)>& remove);
    void UpdateFile() {}
    bool ValueExists(const QString& section, const QString& key) const;

private:
    struct TSection
    {
        QString FName;
        // Each line as it is saved: "name=value", or a bare line without "=".
        QStringList FLines;
        // Case-folded key → index of the first line with that key; bare lines are not in it.
        QHash<QString, qsizetype> FKeyIndex;

        void IndexLine(qsizetype line);
        void RebuildIndex();
        const QString* FindLine(const QString& key) const;
    };

    const TSection* FindSection(const QString& name) const;
    TSection* FindSection(const QString& name);
    void AppendSection(const QString& name);
    void RebuildIndex();

    std::vector<TSection> FSectionList;
    // Case-folded name → index of the first section of that name in FSectionList.
    QHash<QString, qsizetype> FSectionIndex;
};
