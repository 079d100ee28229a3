// SPDX-License-Identifier: MIT
#pragma once

#include "common/JunkFile.h"
#include "platform/fs/FolderInfo.h"

#include <QString>

// What the scan knows of one folder it found empty, as one record from the walk to every reader
// of the scan: the result list's rows, the tools' output and the removal's identity check. A new
// fact about a found folder is a field here.
struct TFoundFolder
{
    // As the scan reports it, ending in "/"; a result row and the folders below it hold it
    // without.
    QString FPath;
    QString FDate;           // "mm/dd/yyyy" or empty when it cannot be read
    platform::TFolderId FId; // zero when the scan gave none: such a folder is never removed
    TJunkFiles FJunk{};      // its own junk files, with the junk rule on
};
