// SPDX-License-Identifier: MIT
#include "common/RestoreStore.h"

#include "common/AppFrame_New.h"
#include "common/ExtIniFiles.h"
#include "common/IniFile.h"
#include "common/RestoreFacts.h"
#include "common/StoreLock.h"
#include "common/TextFile.h"

#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>

#include <algorithm>

namespace {

// A time format without its time-zone fields ("t"), quoted literals kept.
QString WithoutTimeZone(const QString& format)
{
    QString out;
    bool quoted = false;
    for (QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        out += c;
    }
    return out.simplified();
}

bool IsBlank(QChar c)
{
    return c.unicode() <= 0x20;
}

} // namespace

QString RestoreFilePath(const TAppFrame& frame)
{
    return frame.StoreFilePath(QStringLiteral("Restore.ini"));
}

QString RestorePointName(const QDateTime& localTime)
{
    const QLocale locale = QLocale::system();
    const QString date = locale.toString(localTime.date(), QLocale::ShortFormat);
    const QTime time = localTime.time();
    if (time.hour() == 0 && time.minute() == 0 && time.second() == 0)
        return date;
    return date + u' ' +
           locale.toString(time, WithoutTimeZone(locale.timeFormat(QLocale::LongFormat)));
}

namespace {

bool Fail(QString* error, const QString& reason)
{
    if (error != nullptr)
        *error = reason;
    return false;
}

// The name and the row index, made safe for the file: the loader trims lines and treats ";"
// and "[" at their start as comments and headers.
QString SafeKeyBase(const TRestoreRow& row)
{
    QString base = row.FName + QString::number(row.FIndex);
    base.replace(u'=', u'_');
    for (qsizetype i = 0; i < base.size() && IsBlank(base[i]); ++i)
        base[i] = u'_';
    for (qsizetype i = base.size() - 1; i >= 0 && IsBlank(base[i]); --i)
        base[i] = u'_';
    if (base.startsWith(u';') || base.startsWith(u'['))
        base.prepend(u'_');
    return base;
}

// Derives the keys of one new section. Each base remembers the next suffix to try, so the
// folders below one row, which share its name and index, cost one lookup each, not one for
// every earlier one.
class TKeyMaker
{
public:
    TKeyMaker(const TExtIniFile& ini, const QString& section) : FIni(ini), FSection(section) {}

    // The key for `row`; empty when its path is in the section already.
    QString Key(const TRestoreRow& row)
    {
        if (FPaths.contains(row.FPath))
            return {};
        FPaths.insert(row.FPath);
        const QString base = SafeKeyBase(row);
        int& next = FNext[base.toCaseFolded()];
        QString key = next == 0 ? base : base + u'~' + QString::number(next);
        while (FIni.ValueExists(FSection, key))
            key = base + u'~' + QString::number(++next);
        ++next;
        return key;
    }

private:
    const TExtIniFile& FIni;
    const QString FSection;
    QHash<QString, int> FNext; // case-folded base -> the next suffix to try (0: none)
    QSet<QString> FPaths;
};

// `base`, or the first of base + " (2)", " (3)"... that names no section of `ini`.
QString FreeSectionName(const TExtIniFile& ini, const QString& base)
{
    QStringList sections;
    ini.ReadSections(sections);
    QSet<QString> taken;
    for (const QString& section : std::as_const(sections))
        taken.insert(section.toCaseFolded());
    QString name = base;
    for (int n = 2; taken.contains(name.toCaseFolded()); ++n)
        name = base + QStringLiteral(" (%1)").arg(n);
    return name;
}

// The lines of the file (as decoded) whose bytes do not come back from their text: a
// replacement character there stands for bytes the file's encoding does not hold. Empty in the
// usual case, found in one pass.
QSet<QString> LinesNotDecodedExactly(const QByteArray& bytes)
{
    QSet<QString> inexact;
    if (DetectTextEncoding(bytes) != TTextEncoding::Locale)
        return inexact; // UTF-16 and marked UTF-8 files: decoded as written
    const QString text = DecodeText(bytes);
    if (!text.contains(QChar::ReplacementCharacter))
        return inexact;
    for (const QByteArray& line : bytes.split('\n')) {
        const QByteArray raw = line.endsWith('\r') ? line.chopped(1) : line;
        const QString decoded = DecodeText(raw);
        if (EncodeTextLines({decoded}).chopped(2) != raw)
            inexact.insert(decoded);
    }
    return inexact;
}

} // namespace

bool RecordRestorePoint(const TAppFrame& frame, const QList<TRestoreRow>& rows,
                        const QDateTime& localTime, QString* name, QString* error,
                        const QList<TJunkRecord>& junk)
{
    const QString path = RestoreFilePath(frame);
    if (path.isEmpty())
        return Fail(error, QStringLiteral("the data folder cannot be found: neither "
                                          "XDG_CONFIG_HOME nor HOME names a folder"));
    for (const TRestoreRow& row : rows) {
        if (!IsIniValueHeldExactly(row.FPath)) // the restore would re-create another folder
            return Fail(error, QStringLiteral("the path %1 cannot be written to %2 exactly")
                                   .arg(PrintableText(row.FPath), path));
    }
    const TStoreLock lock(path);
    if (!lock.Locked())
        return Fail(error, path + QStringLiteral(": ") + lock.Error());
    TExtIniFile ini;
    QString why;
    // Replacing a file we could not read would lose its restore points.
    if (WholeFileState(path) != TFileState::Missing && !ini.LoadFromFile(path, &why))
        return Fail(error, path + QStringLiteral(": ") + why);
    const QString section = FreeSectionName(ini, RestorePointName(localTime));
    if (name != nullptr)
        *name = section;
    TKeyMaker keys(ini, section);
    QList<std::pair<QString, platform::TFolderAttributes>> facts;
    for (const TRestoreRow& row : rows) {
        const QString key = keys.Key(row);
        if (key.isEmpty())
            continue;
        ini.WriteString(section, key, row.FPath);
        if (row.FAttributes)
            facts.append({row.FPath, *row.FAttributes});
    }
    // The records go first: records without their point are dropped when the name is taken
    // again (as here), while a point without its records would restore plain folders.
    const QString factsPath = TRestoreFacts::PathFor(path);
    TRestoreFacts companion;
    if (!companion.Load(factsPath, &why))
        return Fail(error, factsPath + QStringLiteral(": ") + why);
    companion.SetPoint(section, facts);
    companion.SetJunk(section, junk);
    if ((companion.State() != TRestoreFacts::TState::Missing || !facts.isEmpty() ||
         !junk.isEmpty()) &&
        !companion.Save(factsPath, &why))
        return Fail(error,
                    why.startsWith(factsPath) ? why : factsPath + QStringLiteral(": ") + why);
    if (ini.SaveToFile(path, &why))
        return true;
    return Fail(error, why.startsWith(path) ? why : path + QStringLiteral(": ") + why);
}

QList<TRestorePoint> ReadRestorePoints(const QString& fileName)
{
    QList<TRestorePoint> points;
    QByteArray bytes;
    if (!ReadWholeFile(fileName, bytes))
        return points;
    const QStringList lines = SplitTextLines(DecodeText(bytes));
    const QSet<QString> inexact = LinesNotDecodedExactly(bytes);
    // The rules of the INI document's load, without its per-line index: a point of 100 000
    // folders is read in a fraction of the document's time. Blanks around lines, names and
    // values are trimmed; empty lines and ";" comments are skipped, as are lines before the
    // first header.
    QHash<QString, qsizetype> firstOfName; // case-folded name -> index in points
    QList<qsizetype> sameAs;               // for each point, the point whose paths it shows
    qsizetype current = -1; // the point whose section the lines belong to, if they count
    for (const QString& raw : std::as_const(lines)) {
        const QStringView line = TrimBlanks(raw);
        if (line.isEmpty() || line.front() == u';')
            continue;
        if (line.front() == u'[' && line.back() == u']') {
            const QString name = TrimBlanks(line.sliced(1, line.size() - 2)).toString();
            const auto found = firstOfName.constFind(name.toCaseFolded());
            const qsizetype index = points.size();
            points.append({name, {}, {}});
            if (found == firstOfName.cend()) {
                firstOfName.insert(name.toCaseFolded(), index);
                sameAs.append(index);
                current = index;
            } else {
                sameAs.append(found.value());
                current = -1; // a repeated name: the first section of it is the point
            }
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (current >= 0 && eq >= 0)
            points[current].FFolders.append(
                {TrimBlanks(line.sliced(eq + 1)).toString(), {}, false, !inexact.contains(raw)});
    }
    TRestoreFacts facts;
    facts.Load(TRestoreFacts::PathFor(fileName));
    // A companion that cannot be used loses the records of every point; one that reads lost
    // only the records of its damaged lines.
    const bool allLost = facts.State() == TRestoreFacts::TState::Unusable;
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (sameAs[i] != i) {
            points[i].FFolders = points[sameAs[i]].FFolders;
            points[i].FJunk = points[sameAs[i]].FJunk;
            continue;
        }
        points[i].FJunk = facts.JunkOf(points[i].FName);
        const QHash<QString, platform::TFolderAttributes>* records =
            facts.FoldersOf(points[i].FName);
        for (TRestoreFolder& folder : points[i].FFolders) {
            if (records != nullptr) {
                const auto hit = records->constFind(folder.FPath);
                if (hit != records->cend())
                    folder.FAttributes = hit.value();
            }
            folder.FAttributesLost = !folder.FAttributes && (allLost || records != nullptr);
        }
    }
    return points;
}

QStringList TRestorePoint::Paths() const
{
    QStringList paths;
    paths.reserve(FFolders.size());
    for (const TRestoreFolder& folder : FFolders)
        paths.append(folder.FPath);
    return paths;
}

QList<TRestorePoint> ReadRestorePoints(const TAppFrame& frame)
{
    return ReadRestorePoints(RestoreFilePath(frame));
}

bool SetRestorePointJunk(const QString& path, const QString& section,
                         const QList<TJunkRecord>& junk, QString* error)
{
    if (path.isEmpty() || WholeFileState(path) == TFileState::Missing)
        return true;
    const TStoreLock lock(path);
    if (!lock.Locked())
        return Fail(error, path + QStringLiteral(": ") + lock.Error());
    const QString factsPath = TRestoreFacts::PathFor(path);
    TRestoreFacts facts;
    QString why;
    if (!facts.Load(factsPath, &why))
        return Fail(error, factsPath + QStringLiteral(": ") + why);
    if (facts.State() != TRestoreFacts::TState::Read || !facts.HasPoint(section))
        return true;
    facts.SetJunk(section, junk);
    if (!facts.Save(factsPath, &why))
        return Fail(error,
                    why.startsWith(factsPath) ? why : factsPath + QStringLiteral(": ") + why);
    return true;
}

bool EraseRestorePoint(const TAppFrame& frame, const QString& name, QString* error)
{
    const QString path = RestoreFilePath(frame);
    const TStoreLock lock(path);
    if (!lock.Locked()) {
        if (error != nullptr)
            *error = lock.Error();
        return false;
    }
    QString why;
    if (!TIniFile(path).EraseSection(name, &why))
        return Fail(error, why.startsWith(path) ? why : path + QStringLiteral(": ") + why);
    EraseRestoreFacts(path, name);
    return true;
}

void EraseRestoreFacts(const QString& restoreFile, const QString& name)
{
    const QString factsPath = TRestoreFacts::PathFor(restoreFile);
    TRestoreFacts facts;
    if (facts.Load(factsPath) && facts.State() == TRestoreFacts::TState::Read &&
        facts.HasPoint(name)) {
        facts.ErasePoint(name);
        facts.Save(factsPath);
    }
}
