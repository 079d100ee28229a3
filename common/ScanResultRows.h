// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// One row of the result list: a top folder of an empty tree.
struct TScanResultRow
{
    QString FName; // the last component of FPath
    QString FPath; // without the trailing "/"
    QString FDate; // as the scan delivered it: "mm/dd/yyyy" or empty
};

// Turns the scan's parallel output lists into the rows the result list shows: one row per
// empty tree (a found folder inside another found folder gives no row of its own), sorted by
// path without regard to case in the user's locale. Paths are compared for nesting exactly, as
// Linux names are case-sensitive. Costs O(n log n) plus one hash lookup per level of each path.
std::vector<TScanResultRow> BuildScanResultRows(const QStringList& foundPaths,
                                                const QStringList& foundDates);

// The folder name shown for a path without its trailing "/".
QString FolderNameOf(const QString& path);
