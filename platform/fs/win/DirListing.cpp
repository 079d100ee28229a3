// SPDX-License-Identifier: MIT
#include "platform/fs/win/DirListing.h"

#include <cerrno>

namespace platform::win {

// Hands out a folder's entries one per call from batches the system fills, and sorts attribute
// bits into entry types. Next fetches a batch only when no record is left over, so the position
// and end state stay in the reader between calls. The reparse bit is tested before the folder bit
// because a junction carries both.
TEntryType TypeOfAttributes(DWORD attributes)
{
    // Junctions, links and cloud placeholders are content, never folders to enter.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return TEntryType::Link;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return TEntryType::Folder;
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0)
        return TEntryType::Other;
    return TEntryType::File;
}

bool TBatchReader::Next(TEntry& entry)
{
    for (;;) {
        if (!FHave) {
            if (FEnd)
                return false;
            // The restart class begins at the folder's first entry, even on a handle already
            // listed; later batches continue from there.
            const FILE_INFO_BY_HANDLE_CLASS kind =
                FStarted ? FileIdBothDirectoryInfo : FileIdBothDirectoryRestartInfo;
            FStarted = true;
            if (!::GetFileInformationByHandleEx(FFolder, kind, FBuffer.data(),
                                                static_cast<DWORD>(FBuffer.size()))) {
                const DWORD e = ::GetLastError();
                // Set for a real error too, so later calls return false without asking again.
                FEnd = true;
                if (e != ERROR_NO_MORE_FILES)
                    FError = ErrnoOfError(e);
                return false;
            }
            FHave = true;
            FAt = 0;
        }
        const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(FBuffer.data() + FAt);
        if (info->NextEntryOffset == 0)
            FHave = false;
        else
            FAt += info->NextEntryOffset;
        // The length is in bytes and the name has no terminating null: 10 bytes make 5 characters.
        const std::wstring_view name(info->FileName, info->FileNameLength / sizeof(wchar_t));
        if (name == L"." || name == L"..")
            continue;
        entry.FName = Narrow(name);
        entry.FAttributes = info->FileAttributes;
        entry.FCreated = info->CreationTime.QuadPart;
        entry.FFileId = info->FileId.QuadPart;
        return true;
    }
}

} // namespace platform::win
