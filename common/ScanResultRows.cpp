// SPDX-License-Identifier: MIT
#include "common/ScanResultRows.h"

#include <QCollator>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <numeric>
#include <utility>

namespace {

QString WithoutTrailingSlash(const QString& path)
{
    return path.size() > 1 && path.endsWith(QLatin1Char('/')) ? path.chopped(1) : path;
}

// The index in `found` of the nearest proper ancestor of `path` (which ends in "/") among the
// found folders; -1 when there is none.
qsizetype NearestFoundAncestor(const QString& path, const QHash<QString, qsizetype>& found)
{
    qsizetype end = path.size() - 1; // the trailing "/"
    while (end > 0) {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'), end - 1);
        if (slash < 0)
            break;
        const auto hit = found.constFind(path.left(slash + 1));
        if (hit != found.constEnd())
            return hit.value();
        end = slash;
    }
    return -1;
}

} // namespace

QString FolderNameOf(const QString& path)
{
    QStringView trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    return trimmed.sliced(trimmed.lastIndexOf(u'/') + 1).toString();
}

std::vector<TScanResultRow> BuildScanResultRows(const std::vector<TFoundFolder>& foundFolders)
{
    const auto count = static_cast<qsizetype>(foundFolders.size());
    const auto at = [&foundFolders](qsizetype i) -> const TFoundFolder& {
        return foundFolders[static_cast<std::size_t>(i)];
    };
    QStringList slashed;
    slashed.reserve(count);
    QHash<QString, qsizetype> found;
    found.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const QString& p = at(i).FPath;
        slashed.append(p.endsWith(QLatin1Char('/')) ? p : p + QLatin1Char('/'));
        found.insert(slashed.back(), i);
    }

    // The outermost found ancestor of each found folder (itself for a top folder), through its
    // nearest one: one lookup per level up to the nearest, as for the rows alone.
    constexpr qsizetype KUnknown = -2;
    std::vector<qsizetype> topOf(static_cast<std::size_t>(count), KUnknown);
    std::vector<qsizetype> chain;
    for (qsizetype i = 0; i < count; ++i) {
        qsizetype j = i;
        qsizetype top = KUnknown;
        chain.clear();
        while (top == KUnknown) {
            if (topOf[static_cast<std::size_t>(j)] != KUnknown) {
                top = topOf[static_cast<std::size_t>(j)];
                break;
            }
            chain.push_back(j);
            const qsizetype up = NearestFoundAncestor(slashed[j], found);
            if (up < 0)
                top = j;
            else
                j = up;
        }
        for (qsizetype k : chain)
            topOf[static_cast<std::size_t>(k)] = top;
    }

    std::vector<TScanResultRow> rows;
    std::vector<std::size_t> rowOfFound(topOf.size());  // a top folder's index -> its row
    std::vector<std::pair<qsizetype, qsizetype>> inner; // (found folder, its top folder)
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype top = topOf[static_cast<std::size_t>(i)];
        if (top != i) {
            inner.emplace_back(i, top);
            continue;
        }
        TScanResultRow row;
        static_cast<TFoundFolder&>(row) = at(i);
        row.FPath = WithoutTrailingSlash(row.FPath);
        row.FName = FolderNameOf(row.FPath);
        rowOfFound[static_cast<std::size_t>(i)] = rows.size();
        rows.push_back(std::move(row));
    }
    for (const auto& [i, top] : inner) {
        TFoundFolder below = at(i);
        below.FPath = WithoutTrailingSlash(below.FPath);
        rows[rowOfFound[static_cast<std::size_t>(top)]].FBelow.push_back(std::move(below));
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
