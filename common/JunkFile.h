// SPDX-License-Identifier: MIT
#pragma once

#include "platform/fs/FileFacts.h"
#include "platform/fs/Trash.h"

#include <QString>

#include <string>
#include <vector>

// A junk file the scan found in a folder: its name there (the listing's bytes) and the facts it
// had then, against which the delete checks it before it moves it to the Trash.
struct TJunkFile
{
    std::string FName;
    platform::TFileFacts FFacts;
};
using TJunkFiles = std::vector<TJunkFile>;

// A junk file as a restore point records it: its folder (without a trailing "/"), the file as
// scanned, and its entry in the Trash once it went there (empty before).
struct TJunkRecord
{
    QString FFolder;
    TJunkFile FFile;
    platform::TTrashEntry FEntry;

    QString Path() const
    {
        return FFolder + QLatin1Char('/') + QString::fromStdString(FFile.FName);
    }
};
