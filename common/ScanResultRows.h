// SPDX-License-Identifier: MIT
#pragma once

#include "common/JunkFile.h"
#include "platform/fs/FolderInfo.h"

#include <QString>
#include <QStringList>

#include <vector>

// A found folder with the identity the scan recorded for it.
struct TFoundFolder
{
    QString FPath; // without the trailing "/"
    platform::TFolderId FId;
    TJunkFiles FJunk; // its own junk files, with the junk rule on
};

// One row of the result list: a top folder of an empty tree. The one row type of the program's
// list, quillet-cli's scans and the deletion they share.
struct TScanResultRow
{
    QString FName;                    // FolderNameOf(FPath)
    QString FPath;                    // without the trailing "/"
    QString FDate;                    // as the scan delivered it: "mm/dd/yyyy" or empty
    platform::TFolderId FId;          // zero when the scan gave none
    std::vector<TFoundFolder> FBelow; // the found folders inside this one, in the scan's order
    bool FChecked = false;            // ticked: the delete and exclude commands take ticked rows
    TJunkFiles FJunk;                 // its own junk files, with the junk rule on

    // The junk files of the whole tree: its own and those of the folders below.
    qsizetype JunkCount() const
    {
        qsizetype n = static_cast<qsizetype>(FJunk.size());
        for (const TFoundFolder& below : FBelow)
            n += static_cast<qsizetype>(below.FJunk.size());
        return n;
    }
};

// Turns the scan's parallel output lists into the rows the result list shows: one row per
// empty tree (a found folder inside another found folder gives no row of its own), sorted by
// path without regard to case in the user's locale. Paths are compared for nesting exactly, as
// Linux names are case-sensitive. A found folder inside another goes to the row of its
// outermost found ancestor. `foundIds` is parallel to `foundPaths` and may be shorter (missing
// ids are zero); so may `foundJunk` (no junk). Costs O(n log n) plus one hash lookup per level of
// each path.
std::vector<TScanResultRow>
BuildScanResultRows(const QStringList& foundPaths, const QStringList& foundDates,
                    const std::vector<platform::TFolderId>& foundIds = {},
                    std::vector<TJunkFiles> foundJunk = {});

// Gives each row and folder below it the junk files `foundJunk` (parallel to `foundPaths`, the
// scan's output with its trailing "/"s) holds for its path; for rows built from a selection of
// the scan's output.
void AttachJunk(std::vector<TScanResultRow>& rows, const QStringList& foundPaths,
                const std::vector<TJunkFiles>& foundJunk);

// The folder name of a path: its last component, where trailing "/"s are no component. Empty
// for a root ("/") and an empty path; a backslash is an ordinary character of a name.
QString FolderNameOf(const QString& path);
