// SPDX-License-Identifier: MIT
#include "common/RestoreStore.h"

#include "common/AppFrame_New.h"
#include "common/ExtIniFiles.h"
#include "common/IniFile.h"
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

QString RestorePointKey(const TExtIniFile& ini, const QString& section, const TRestoreRow& row)
{
    QString base = row.FName + QString::number(row.FIndex);
    base.replace(u'=', u'_');
    // The loader trims lines and treats ";" and "[" at their start as comments and headers.
    for (qsizetype i = 0; i < base.size() && IsBlank(base[i]); ++i)
        base[i] = u'_';
    for (qsizetype i = base.size() - 1; i >= 0 && IsBlank(base[i]); --i)
        base[i] = u'_';
    if (base.startsWith(u';') || base.startsWith(u'['))
        base.prepend(u'_');

    QString key = base;
    for (int n = 1; ini.ValueExists(section, key); ++n) {
        if (ini.ReadString(section, key, QString()) == row.FPath)
            return {};
        key = base + u'~' + QString::number(n);
    }
    return key;
}

bool RecordRestorePoint(const TAppFrame& frame, const QList<TRestoreRow>& rows,
                        const QDateTime& localTime)
{
    const QString path = RestoreFilePath(frame);
    const TStoreLock lock(path);
    if (!lock.Locked())
        return false;
    TExtIniFile ini;
    if (QFileInfo::exists(path) && !ini.LoadFromFile(path))
        return false; // replacing a file we could not read would lose its restore points
    const QString section = RestorePointName(localTime);
    for (const TRestoreRow& row : rows) {
        if (!IsIniValueHeldExactly(row.FPath))
            return false; // the restore would re-create another folder, or none
    }
    for (const TRestoreRow& row : rows) {
        const QString key = RestorePointKey(ini, section, row);
        if (!key.isEmpty())
            ini.WriteString(section, key, row.FPath);
    }
    return ini.SaveToFile(path);
}

QList<TRestorePoint> ReadRestorePoints(const QString& fileName)
{
    QList<TRestorePoint> points;
    QStringList lines;
    if (!ReadTextFile(fileName, lines))
        return points;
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
            points.append({name, {}});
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
            points[current].FPaths.append(TrimBlanks(line.sliced(eq + 1)).toString());
    }
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (sameAs[i] != i)
            points[i].FPaths = points[sameAs[i]].FPaths;
    }
    return points;
}

QList<TRestorePoint> ReadRestorePoints(const TAppFrame& frame)
{
    return ReadRestorePoints(RestoreFilePath(frame));
}

bool DropFromRestorePoint(const TAppFrame& frame, const QDateTime& localTime,
                          const QStringList& stayed)
{
    if (stayed.isEmpty())
        return true; // every folder went: the point already says so
    const QString path = RestoreFilePath(frame);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    const TStoreLock lock(path);
    if (!lock.Locked())
        return false;
    TExtIniFile ini;
    if (!ini.LoadFromFile(path))
        return false;
    const QString section = RestorePointName(localTime);
    const QSet<QString> drop(stayed.cbegin(), stayed.cend());
    const auto dropped = [&drop](const QString& line) {
        const qsizetype eq = line.indexOf(u'=');
        return eq >= 0 && drop.contains(line.sliced(eq + 1));
    };
    QStringList lines;
    ini.ReadSectionValues(section, lines);
    const qsizetype gone = std::count_if(lines.cbegin(), lines.cend(), dropped);
    if (gone == 0)
        return true;
    if (gone == lines.size())
        ini.EraseSection(section);
    else
        ini.DeleteLinesWhere(section, dropped);
    return ini.SaveToFile(path);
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
    if (TIniFile(path).EraseSection(name))
        return true;
    if (error != nullptr)
        *error = QStringLiteral("the file cannot be rewritten");
    return false;
}
