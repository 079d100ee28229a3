// SPDX-License-Identifier: MIT
#include "tools/quillet-scan/ScanOutput.h"

#include "common/ScanResultRows.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Writes found folders to a stream, either as lines of path, tab and date or as one JSON array.
// The raw form prints the lists as they come, while the row forms first pass them through
// BuildScanResultRows. No function here returns a write error, so a caller has to ask the stream
// itself.
void WriteBytes(std::FILE* out, const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), out);
}

void WriteLine(std::FILE* out, const QString& path, const QString& date)
{
    // encodeName gives the bytes the file system uses for the path, so a script can pass them back
    // as a file name.
    WriteBytes(out, QFile::encodeName(path));
    std::fputc('\t', out);
    WriteBytes(out, date.toLatin1());
    std::fputc('\n', out);
}

} // namespace

void WriteRawLines(std::FILE* out, const QStringList& foundPaths, const QStringList& foundDates)
{
    // value(i) gives an empty date if the date list is shorter, and the line keeps its tab.
    for (qsizetype i = 0; i < foundPaths.size(); ++i)
        WriteLine(out, foundPaths[i], foundDates.value(i));
}

void WriteRowLines(std::FILE* out, const QStringList& foundPaths, const QStringList& foundDates)
{
    for (const TScanResultRow& row : BuildScanResultRows(foundPaths, foundDates))
        WriteLine(out, row.FPath, row.FDate);
}

void WriteRowJson(std::FILE* out, const QStringList& foundPaths, const QStringList& foundDates)
{
    QJsonArray rows;
    for (const TScanResultRow& row : BuildScanResultRows(foundPaths, foundDates)) {
        rows.append(QJsonObject{{QStringLiteral("path"), row.FPath},
                                {QStringLiteral("name"), row.FName},
                                {QStringLiteral("created"), row.FDate}});
    }
    WriteBytes(out, QJsonDocument(rows).toJson(QJsonDocument::Indented));
}
