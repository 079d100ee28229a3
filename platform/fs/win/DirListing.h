// SPDX-License-Identifier: MIT
#pragma once

#include "platform/fs/DirStream.h"
#include "platform/fs/win/WinHandles.h"

#include <string>

namespace platform::win {

// Reads an open folder's entries a batch at a time (GetFileInformationByHandleEx, the
// handle-relative form of a directory search), with each entry's attributes, creation time and
// file id as the listing gives them.
class TBatchReader
{
public:
    struct TEntry
    {
        std::string FName; // UTF-8
        DWORD FAttributes = 0;
        std::int64_t FCreated = 0; // FILETIME
        std::int64_t FFileId = 0;
    };

    explicit TBatchReader(HANDLE folder) : FFolder(folder), FBuffer(64 * 1024) {}
    // The next entry other than "." and ".."; false at the end or on an error (then Error() is
    // an errno value).
    bool Next(TEntry& entry);
    int Error() const { return FError; }

private:
    HANDLE FFolder;
    std::vector<char> FBuffer;
    std::size_t FAt = 0;
    bool FHave = false;
    bool FStarted = false;
    bool FEnd = false;
    int FError = 0;
};

TEntryType TypeOfAttributes(DWORD attributes);

} // namespace platform::win
