// SPDX-License-Identifier: MIT
#include "common/ScanResultRows.h"

#include <QCollator>
#include <QHash>

#include <algorithm>
#include <numeric>
#include <utility>

namespace {

// Folds the scan's flat list of found folders into sorted rows, one per outermost folder, with the
// folders inside it attached. BuildScanResultRows indexes the paths in a hash, climbs from each
// folder through NearestFoundAncestor to its top, makes the rows, hangs the inner folders on them
// and sorts last. AttachJunk gives junk lists to rows already built, matching by path because a
// sorted row no longer tells its position in the scan.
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
        // For "/a/b/" this tries "/a/" and then "/". The loop's end > 0 keeps the start position
        // from going negative, which Qt would count from the end of the string.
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

void AttachJunk(std::vector<TScanResultRow>& rows, const QStringList& foundPaths,
                const std::vector<TJunkFiles>& foundJunk)
{
    // Holds indexes into foundJunk, for folders that have junk only. Trailing slashes are dropped
    // because the rows' paths carry none.
    QHash<QString, std::size_t> at;
    for (qsizetype i = 0; i < foundPaths.size() && i < static_cast<qsizetype>(foundJunk.size());
         ++i)
        if (!foundJunk[static_cast<std::size_t>(i)].empty())
            at.insert(WithoutTrailingSlash(foundPaths[i]), static_cast<std::size_t>(i));
    if (at.isEmpty())
        return;
    const auto junkOf = [&](const QString& path) {
        const auto hit = at.constFind(path);
        return hit == at.cend() ? TJunkFiles() : foundJunk[hit.value()];
    };
    for (TScanResultRow& row : rows) {
        row.FJunk = junkOf(row.FPath);
        for (TFoundFolder& below : row.FBelow)
            below.FJunk = junkOf(below.FPath);
    }
}

QString FolderNameOf(const QString& path)
{
    QStringView trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    // Without any "/" lastIndexOf gives -1, so the slice starts at 0 and the whole text is the
    // name; "/a/b//" gives "b".
    return trimmed.sliced(trimmed.lastIndexOf(u'/') + 1).toString();
}

std::vector<TScanResultRow> BuildScanResultRows(const QStringList& foundPaths,
                                                const QStringList& foundDates,
                                                const std::vector<platform::TFolderId>& foundIds,
                                                std::vector<TJunkFiles> foundJunk)
{
    // Moves the list out, so each index may be asked for only once: top folders take theirs in the
    // first pass over the rows, inner folders in the second.
    const auto junkOf = [&foundJunk](qsizetype i) {
        return i < static_cast<qsizetype>(foundJunk.size())
                   ? std::move(foundJunk[static_cast<std::size_t>(i)])
                   : TJunkFiles();
    };
    const auto idOf = [&foundIds](qsizetype i) {
        return i < static_cast<qsizetype>(foundIds.size()) ? foundIds[static_cast<std::size_t>(i)]
                                                           : platform::TFolderId{};
    };
    QStringList slashed;
    slashed.reserve(foundPaths.size());
    QHash<QString, qsizetype> found;
    found.reserve(foundPaths.size());
    for (qsizetype i = 0; i < foundPaths.size(); ++i) {
        const QString& p = foundPaths[i];
        // The keys must end in "/", since NearestFoundAncestor looks up prefixes that include it.
        slashed.append(p.endsWith(QLatin1Char('/')) ? p : p + QLatin1Char('/'));
        found.insert(slashed.back(), i);
    }

    // The outermost found ancestor of each found folder (itself for a top folder), through its
    // nearest one: one lookup per level up to the nearest, as for the rows alone.
    constexpr qsizetype KUnknown = -2;
    // Remembers each folder's top, so a later climb stops at the first folder already solved.
    std::vector<qsizetype> topOf(static_cast<std::size_t>(foundPaths.size()), KUnknown);
    std::vector<qsizetype> chain;
    for (qsizetype i = 0; i < foundPaths.size(); ++i) {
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
        // Every folder passed on the climb shares the top. With "/a/b/c", "/a/b" and "/a" at 0, 1
        // and 2, the first climb collects all three and sets each to 2.
        for (qsizetype k : chain)
            topOf[static_cast<std::size_t>(k)] = top;
    }

    std::vector<TScanResultRow> rows;
    std::vector<std::size_t> rowOfFound(topOf.size());  // a top folder's index -> its row
    std::vector<std::pair<qsizetype, qsizetype>> inner; // (found folder, its top folder)
    for (qsizetype i = 0; i < foundPaths.size(); ++i) {
        const qsizetype top = topOf[static_cast<std::size_t>(i)];
        if (top != i) {
            // Put off until all rows exist, because the scan may list an inner folder before its
            // top, as with "/a/b" ahead of "/a".
            inner.emplace_back(i, top);
            continue;
        }
        TScanResultRow row;
        row.FPath = WithoutTrailingSlash(foundPaths[i]);
        row.FName = FolderNameOf(row.FPath);
        row.FDate = i < foundDates.size() ? foundDates[i] : QString();
        row.FId = idOf(i);
        row.FJunk = junkOf(i);
        rowOfFound[static_cast<std::size_t>(i)] = rows.size();
        rows.push_back(std::move(row));
    }
    for (const auto& [i, top] : inner)
        rows[rowOfFound[static_cast<std::size_t>(top)]].FBelow.push_back(
            {WithoutTrailingSlash(foundPaths[i]), idOf(i), junkOf(i)});

    // Sorts indexes rather than rows, so that rows and keys stay parallel while the comparisons
    // read them.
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
            // Paths that collate as equal, such as "/A" and "/a", fall back to an exact
            // comparison, which keeps their order the same from run to run.
            return c != 0 ? c < 0 : rows[a].FPath < rows[b].FPath;
        });
    }
    std::vector<TScanResultRow> sorted;
    sorted.reserve(rows.size());
    for (std::size_t i : order)
        sorted.push_back(std::move(rows[i]));
    return sorted;
}
