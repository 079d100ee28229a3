// SPDX-License-Identifier: MIT
#pragma once

#include "common/FoundFolder.h"

#include <QString>

#include <vector>

// One row of the result list: a top folder of an empty tree, with everything the scan found of
// it (its path without the trailing "/"). The one row type of the program's list, quillet-cli's
// scans and the deletion they share.
struct TScanResultRow : TFoundFolder
{
    QString FName;                    // FolderNameOf(FPath)
    std::vector<TFoundFolder> FBelow; // the found folders inside this one, in the scan's order
    bool FChecked = false;            // ticked: the delete and exclude commands take ticked rows

    // The junk files of the whole tree: its own and those of the folders below.
    qsizetype JunkCount() const
    {
        qsizetype n = static_cast<qsizetype>(FJunk.size());
        for (const TFoundFolder& below : FBelow)
            n += static_cast<qsizetype>(below.FJunk.size());
        return n;
    }
};

// Turns the scan's found folders into the rows the result list shows: one row per empty tree (a
// found folder inside another found folder gives no row of its own), sorted by path without
// regard to case in the user's locale. Paths are compared for nesting exactly, as Linux names
// are case-sensitive. A found folder inside another goes to the row of its outermost found
// ancestor. Costs O(n log n) plus one hash lookup per level of each path.
std::vector<TScanResultRow> BuildScanResultRows(const std::vector<TFoundFolder>& found);

// The folder name of a path: its last component, where trailing "/"s are no component. Empty
// for a root ("/") and an empty path; a backslash is an ordinary character of a name.
QString FolderNameOf(const QString& path);
