// SPDX-License-Identifier: MIT
#include "common/RestoreStore.h"

#include "common/AppFrame_New.h"
#include "common/ExtIniFiles.h"

#include <QFileInfo>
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
    if (path.isEmpty())
        return false;
    TExtIniFile ini;
    if (QFileInfo::exists(path) && !ini.LoadFromFile(path))
        return false; // replacing a file we could not read would lose its restore points
    const QString section = RestorePointName(localTime);
    for (const TRestoreRow& row : rows) {
        const QString key = RestorePointKey(ini, section, row);
        if (!key.isEmpty())
            ini.WriteString(section, key, row.FPath);
    }
    return ini.SaveToFile(path);
}

bool DropFromRestorePoint(const TAppFrame& frame, const QDateTime& localTime,
                          const QStringList& stayed)
{
    if (stayed.isEmpty())
        return true; // every folder went: the point already says so
    const QString path = RestoreFilePath(frame);
    if (path.isEmpty() || !QFileInfo::exists(path))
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
