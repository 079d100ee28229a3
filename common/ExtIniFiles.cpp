// SPDX-License-Identifier: MIT
#include "common/ExtIniFiles.h"

#include "common/TextFile.h"

#include <algorithm>
#include <utility>

namespace {

// The key of a line; "" for a bare line, which `keyed` tells apart.
QString LineKey(const QString& line, bool* keyed = nullptr)
{
    // The first "=" decides. "=x" gives position 0, a keyed line with an empty key, while a bare
    // line gives -1; both return an empty string, so only `keyed` separates them.
    const qsizetype eq = line.indexOf(u'=');
    if (keyed != nullptr)
        *keyed = eq >= 0;
    return eq < 0 ? QString() : line.first(eq);
}

// First one wins: a later line or section of the same name does not take the entry over.
void AddOnce(QHash<QString, qsizetype>& index, const QString& name, qsizetype position)
{
    const QString folded = name.toCaseFolded();
    if (!index.contains(folded))
        index.insert(folded, position);
}

} // namespace

void TExtIniFile::TSection::IndexLine(qsizetype line)
{
    // Without the `keyed` test a bare line would be indexed under the empty key, and ReadString
    // would then treat its whole text as a value.
    bool keyed = false;
    const QString key = LineKey(FLines[line], &keyed);
    if (keyed)
        AddOnce(FKeyIndex, key, line);
}

void TExtIniFile::TSection::RebuildIndex()
{
    // Lines are indexed from first to last, because AddOnce keeps the earliest position it is
    // given for a key.
    FKeyIndex.clear();
    for (qsizetype i = 0; i < FLines.size(); ++i)
        IndexLine(i);
}

// The pointer leads into FLines, so it holds only until the lines are next changed.
const QString* TExtIniFile::TSection::FindLine(const QString& key) const
{
    const auto it = FKeyIndex.constFind(key.toCaseFolded());
    return it == FKeyIndex.cend() ? nullptr : &FLines[it.value()];
}

TExtIniFile::TExtIniFile() = default;

const TExtIniFile::TSection* TExtIniFile::FindSection(const QString& name) const
{
    const auto it = FSectionIndex.constFind(name.toCaseFolded());
    return it == FSectionIndex.cend() ? nullptr : &FSectionList[it.value()];
}

// Shares the const lookup. Casting const away is sound because this overload runs only on a
// non-const document. The pointer leads into FSectionList, so adding or erasing a section can
// leave it dangling.
TExtIniFile::TSection* TExtIniFile::FindSection(const QString& name)
{
    return const_cast<TSection*>(std::as_const(*this).FindSection(name));
}

void TExtIniFile::AppendSection(const QString& name)
{
    // Indexed before the push, while the list's size is still the position the new section will
    // get. A repeated name is stored too, but the index stays with the first one.
    AddOnce(FSectionIndex, name, qsizetype(FSectionList.size()));
    FSectionList.push_back(TSection{name, {}, {}});
}

void TExtIniFile::RebuildIndex()
{
    FSectionIndex.clear();
    for (size_t i = 0; i < FSectionList.size(); ++i)
        AddOnce(FSectionIndex, FSectionList[i].FName, qsizetype(i));
}

bool TExtIniFile::LoadFromFile(const QString& fileName, QString* error)
{
    QStringList lines;
    if (!ReadTextFile(fileName, lines, error))
        return false;

    // Built aside and moved in at the end, which also replaces both indexes and the noted line
    // numbers of the old document.
    TExtIniFile loaded;
    TSection* current = nullptr;
    // Notes where a line the save could not write back came from, so that its message can
    // send the user to it.
    const auto note = [&loaded](const QString& kept, qsizetype number) {
        if (!IsLineHeldExactly(kept) && !loaded.FUnheldLines.contains(kept))
            loaded.FUnheldLines.insert(kept, number + 1);
    };
    for (qsizetype number = 0; number < lines.size(); ++number) {
        const QStringView line = TrimBlanks(lines[number]);
        if (line.isEmpty() || line.front() == u';')
            continue;
        // A lone "[" fails the second test, so a header has at least two characters and the size
        // given to `sliced` is never negative. "[]" gives a section with an empty name.
        if (line.front() == u'[' && line.back() == u']') {
            loaded.AppendSection(TrimBlanks(line.sliced(1, line.size() - 2)).toString());
            current = &loaded.FSectionList.back();
            // Noted in the form SaveToFile builds for a header, since the save finds the line
            // number by comparing the whole text.
            note(u'[' + current->FName + u']', number);
            continue;
        }
        // Lines ahead of the first header belong to no section; they are dropped and a later save
        // does not write them.
        if (current == nullptr)
            continue;
        // Only the first "=" splits the line: "Name = a=b" is kept as "Name=a=b", with the blanks
        // around that "=" gone.
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            current->FLines.append(line.toString());
        else
            current->FLines.append(TrimBlanks(line.first(eq)).toString() + u'=' +
                                   TrimBlanks(line.sliced(eq + 1)).toString());
        note(current->FLines.back(), number);
        current->IndexLine(current->FLines.size() - 1);
    }
    *this = std::move(loaded);
    return true;
}

bool TExtIniFile::SaveToFile(const QString& fileName, QString* error) const
{
    QStringList lines;
    for (const TSection& section : FSectionList) {
        lines.append(u'[' + section.FName + u']');
        lines.append(section.FLines);
        // An empty line closes each section. Loading skips empty lines, so they do not pile up
        // over repeated loads and saves.
        lines.append(QString());
    }
    // Every line is checked before WriteTextFile is called, so one line that cannot be kept stops
    // the save with the file untouched.
    for (const QString& line : std::as_const(lines)) {
        if (IsLineHeldExactly(line))
            continue;
        if (error != nullptr) {
            // A line that came from a file is reported by its number there, counted from 1. One
            // set through WriteString since the load has no number, so its text is shown instead.
            const auto from = FUnheldLines.constFind(line);
            const QString where = from == FUnheldLines.cend()
                                      ? QStringLiteral("the line \"%1\"").arg(PrintableText(line))
                                      : QStringLiteral("line %1").arg(from.value());
            *error = QStringLiteral("%1: %2 holds a character that the file cannot keep (a tab "
                                    "or another control character, or one the system's "
                                    "encoding cannot write); edit that line in a text editor "
                                    "to take the character out, or remove the line, then try "
                                    "again")
                         .arg(fileName, where);
        }
        return false;
    }
    return WriteTextFile(fileName, lines, error);
}

QString TExtIniFile::ReadString(const QString& section, const QString& key,
                                const QString& def) const
{
    const TSection* found = FindSection(section);
    const QString* line = found == nullptr ? nullptr : found->FindLine(key);
    if (line == nullptr)
        return def;
    // An indexed line has an "=", so the search cannot fail here. For "Path=a=b" the value is
    // "a=b", and for "Path=" it is empty rather than `def`.
    return line->sliced(line->indexOf(u'=') + 1);
}

void TExtIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    TSection* found = FindSection(section);
    if (found == nullptr) {
        AppendSection(section);
        // Fetched after the append, which may move the whole vector. The new section is the last
        // one, and also the one the index finds, as no other had that name.
        found = &FSectionList.back();
    }
    const QString line = key + u'=' + value;
    const auto it = found->FKeyIndex.constFind(key.toCaseFolded());
    if (it != found->FKeyIndex.cend()) {
        found->FLines[it.value()] = line; // same key up to case: the index entry still holds
        return;
    }
    found->FLines.append(line);
    found->IndexLine(found->FLines.size() - 1);
}

void TExtIniFile::ReadSection(const QString& section, QStringList& list) const
{
    list.clear();
    const TSection* found = FindSection(section);
    if (found == nullptr)
        return;
    // Every line adds one item, a bare one an empty string, so positions in `list` match those
    // from ReadSectionValues.
    for (const QString& line : found->FLines)
        list.append(LineKey(line));
}

void TExtIniFile::ReadSections(QStringList& list) const
{
    list.clear();
    for (const TSection& section : FSectionList)
        list.append(section.FName);
}

void TExtIniFile::ReadSectionValues(const QString& section, QStringList& list) const
{
    const TSection* found = FindSection(section);
    list = found == nullptr ? QStringList() : found->FLines;
}

void TExtIniFile::EraseSection(const QString& section)
{
    const auto it = FSectionIndex.constFind(section.toCaseFolded());
    if (it == FSectionIndex.cend())
        return;
    FSectionList.erase(FSectionList.begin() + it.value());
    // Erasing shifts every later section down by one, so the stored positions no longer fit.
    // Rebuilding also lets a second section of the same name be found from now on.
    RebuildIndex();
}

void TExtIniFile::DeleteKey(const QString& section, const QString& key)
{
    TSection* found = FindSection(section);
    if (found == nullptr)
        return;
    const auto it = found->FKeyIndex.constFind(key.toCaseFolded());
    if (it == found->FKeyIndex.cend())
        return;
    found->FLines.removeAt(it.value());
    // With lines A=1, B=2, A=3, deleting A moves B from position 1 to 0, and the rebuild makes A=3
    // the line that a lookup of A finds.
    found->RebuildIndex();
}

void TExtIniFile::DeleteLinesWhere(const QString& section,
                                   const std::function<bool(const QString& line)>& remove)
{
    TSection* found = FindSection(section);
    if (found == nullptr)
        return;
    found->FLines.removeIf(remove);
    // Rebuilt once after all removals, not once per line; until then the index may point past the
    // end of FLines.
    found->RebuildIndex();
}

bool TExtIniFile::ValueExists(const QString& section, const QString& key) const
{
    const TSection* found = FindSection(section);
    if (found == nullptr)
        return false;
    if (found->FindLine(key) != nullptr)
        return true;
    // ReadSection lists a bare line under the empty name.
    return key.isEmpty() && std::any_of(found->FLines.cbegin(), found->FLines.cend(),
                                        [](const QString& line) { return !line.contains(u'='); });
}
