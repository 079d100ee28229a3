// SPDX-License-Identifier: MIT
#include "tools/quillet-scan/ScanOutput.h"

#include "common/ScanResultRows.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

void AppendLine(QByteArray& out, const QString& path, const QString& date)
{
    out += QFile::encodeName(path);
    out += '\t';
    out += date.toLatin1();
    out += '\n';
}

} // namespace

QByteArray RawLines(const QStringList& foundPaths, const QStringList& foundDates)
{
    QByteArray out;
    for (qsizetype i = 0; i < foundPaths.size(); ++i)
        AppendLine(out, foundPaths[i], foundDates.value(i));
    return out;
}

QByteArray RowLines(const QStringList& foundPaths, const QStringList& foundDates)
{
    QByteArray out;
    for (const TScanResultRow& row : BuildScanResultRows(foundPaths, foundDates))
        AppendLine(out, row.FPath, row.FDate);
    return out;
}

QByteArray RowJson(const QStringList& foundPaths, const QStringList& foundDates)
{
    QJsonArray rows;
    for (const TScanResultRow& row : BuildScanResultRows(foundPaths, foundDates)) {
        rows.append(QJsonObject{{QStringLiteral("path"), row.FPath},
                                {QStringLiteral("name"), row.FName},
                                {QStringLiteral("created"), row.FDate}});
    }
    return QJsonDocument(rows).toJson(QJsonDocument::Indented);
}
