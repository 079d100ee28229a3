// SPDX-License-Identifier: MIT
#include "tools/shared/ScanOutput.h"

#include "common/ScanResultRows.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>

namespace {

void WriteBytes(std::FILE* out, const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), out);
}

void WriteLine(std::FILE* out, const QString& path, const QString& date, char end)
{
    WriteBytes(out, QFile::encodeName(path));
    std::fputc('\t', out);
    WriteBytes(out, date.toLatin1());
    std::fputc(end, out);
}

// Clears from the cursor to the end of the line.
constexpr const char* KClearToEnd = "\x1b[K";

} // namespace

void WriteRawLines(std::FILE* out, const QStringList& foundPaths, const QStringList& foundDates,
                   char end)
{
    for (qsizetype i = 0; i < foundPaths.size(); ++i)
        WriteLine(out, foundPaths[i], foundDates.value(i), end);
}

void WriteRowLines(std::FILE* out, const QStringList& foundPaths, const QStringList& foundDates,
                   char end)
{
    for (const TScanResultRow& row : BuildScanResultRows(foundPaths, foundDates))
        WriteLine(out, row.FPath, row.FDate, end);
}

void WriteRowJson(std::FILE* out, const QStringList& foundPaths, const QStringList& foundDates)
{
    QJsonArray rows;
    for (const TScanResultRow& row : BuildScanResultRows(foundPaths, foundDates)) {
        const QString iso = IsoDate(row.FDate);
        rows.append(QJsonObject{{QStringLiteral("path"), row.FPath},
                                {QStringLiteral("name"), row.FName},
                                {QStringLiteral("created"), row.FDate},
                                {QStringLiteral("created_iso"),
                                 iso.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(iso)}});
    }
    WriteBytes(out, QJsonDocument(rows).toJson(QJsonDocument::Indented));
}

QString IsoDate(const QString& scanDate)
{
    const QDate date = QDate::fromString(scanDate, QStringLiteral("MM/dd/yyyy"));
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

void WriteLiveProgress(std::FILE* out, int pos, int max, const QString& folder, int columns)
{
    // The counter only estimates (a root with many sub-folders passes its share), so the shown
    // figure stops at 100.
    const long long percent = max > 0 ? std::clamp(100LL * pos / max, 0LL, 100LL) : 0;
    QString text = QStringLiteral("%1% ").arg(percent, 3) + folder;
    // One column stays free: writing the last one wraps the cursor on some terminals.
    const qsizetype width = (columns > 0 ? columns : 80) - 1;
    if (text.size() > width && width > 10)
        text = text.left(5) + QStringLiteral("...") + text.right(width - 8);
    std::fputc('\r', out);
    WriteBytes(out, text.toLocal8Bit());
    std::fputs(KClearToEnd, out);
    std::fflush(out);
}

void EndLiveProgress(std::FILE* out)
{
    std::fputc('\r', out);
    std::fputs(KClearToEnd, out);
}
