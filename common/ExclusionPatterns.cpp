// SPDX-License-Identifier: MIT
#include "common/ExclusionPatterns.h"

QString ExclusionPattern(const QString& entry)
{
    if (entry.isEmpty())
        return {};
    QString pattern = entry;
    for (QChar& c : pattern)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    if (!pattern.endsWith(QLatin1Char('/')))
        pattern += QLatin1Char('/');
    return pattern;
}

QStringList ExclusionPatterns(const QStringList& entries)
{
    QStringList patterns{QString::fromUtf16(KWindowsPattern)};
    for (const QString& entry : entries) {
        const QString pattern = ExclusionPattern(entry);
        if (!pattern.isEmpty())
            patterns.append(pattern);
    }
    return patterns;
}
