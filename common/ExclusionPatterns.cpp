// SPDX-License-Identifier: MIT
#include "common/ExclusionPatterns.h"

#include <QFile>

#include <algorithm>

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

void AppendExclusionPattern(TPatternBytes& patterns, QStringView entry)
{
    if (entry.isEmpty())
        return;
    // Nearly every entry is ASCII, whose bytes are its characters in any path encoding: those
    // go straight into the buffer, without a string of their own.
    if (std::all_of(entry.begin(), entry.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        std::string& bytes = patterns.FBytes;
        for (const QChar c : entry) {
            const char16_t u = c.unicode();
            bytes.push_back(static_cast<char>(u >= 'a' && u <= 'z' ? u - 'a' + 'A' : u));
        }
        if (bytes.back() != '/')
            bytes.push_back('/');
        patterns.FEnds.push_back(static_cast<std::uint32_t>(bytes.size()));
        return;
    }
    const QByteArray b = QFile::encodeName(ExclusionPattern(entry.toString()));
    patterns.Append(std::string_view(b.constData(), static_cast<std::size_t>(b.size())));
}

TPatternBytes ExclusionPatterns(const QStringList& entries)
{
    TPatternBytes patterns;
    // Room for ASCII entries, so that a long list is not copied as its buffer grows.
    std::size_t bytes = std::size(KWindowsPattern);
    for (const QString& entry : entries)
        bytes += static_cast<std::size_t>(entry.size()) + 1;
    patterns.FBytes.reserve(bytes);
    patterns.FEnds.reserve(static_cast<std::size_t>(entries.size()) + 1);
    AppendExclusionPattern(patterns, QStringView(KWindowsPattern));
    for (const QString& entry : entries)
        AppendExclusionPattern(patterns, entry);
    return patterns;
}
