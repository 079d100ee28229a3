// SPDX-License-Identifier: MIT
#include "common/ScanResultRows.h"

#include <QCollator>
#include <QSet>

#include <algorithm>
#include <numeric>

namespace {

QString WithoutTrailingSlash(const QString& path)
{
    return path.size() > 1 && path.endsWith(QLatin1Char('/')) ? path.chopped(1) : path;
}

// Whether a proper ancestor of `path` (which ends in "/") is among the found folders.
bool HasFoundAncestor(const QString& path, const QSet<QString>& found)
{
    qsizetype end = path.size() - 1; // the trailing "/"
    while (end > 0) {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'), end - 1);
        if (slash < 0)
            return false;
        if (found.contains(path.left(slash + 1)))
            return true;
        end = slash;
    }
    return false;
}

} // namespace

QString FolderNameOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 || slash + 1 == path.size() ? path : path.mid(slash + 1);
}

std::vector<TScanResultRow> BuildScanResultRows(const QStringList& foundPaths,
                                                const QStringList& foundDates)
{
    QSet<QString> found;
    found.reserve(foundPaths.size());
    for (const QString& p : foundPaths)
        found.insert(p.endsWith(QLatin1Char('/')) ? p : p + QLatin1Char('/'));

    std::vector<TScanResultRow> rows;
    for (qsizetype i = 0; i < foundPaths.size(); ++i) {
        const QString& p = foundPaths[i];
        if (HasFoundAncestor(p.endsWith(QLatin1Char('/')) ? p : p + QLatin1Char('/'), found))
            continue;
        TScanResultRow row;
        row.FPath = WithoutTrailingSlash(p);
        row.FName = FolderNameOf(row.FPath);
        row.FDate = i < foundDates.size() ? foundDates[i] : QString();
        rows.push_back(std::move(row));
    }

    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    if (collator.locale().language() == QLocale::C) {
        // The C locale's collation keys ignore the case setting; compare folded text instead.
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const int c = rows[a].FPath.compare(rows[b].FPath, Qt::CaseInsensitive);
            return c != 0 ? c < 0 : rows[a].FPath < rows[b].FPath;
        });
    } else {
        std::vector<QCollatorSortKey> keys;
        keys.reserve(rows.size());
        for (const TScanResultRow& row : rows)
            keys.push_back(collator.sortKey(row.FPath));
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const int c = keys[a].compare(keys[b]);
            return c != 0 ? c < 0 : rows[a].FPath < rows[b].FPath;
        });
    }
    std::vector<TScanResultRow> sorted;
    sorted.reserve(rows.size());
    for (std::size_t i : order)
        sorted.push_back(std::move(rows[i]));
    return sorted;
}
