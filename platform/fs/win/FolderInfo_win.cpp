// SPDX-License-Identifier: MIT
#include "platform/fs/FolderInfo.h"

#include "platform/fs/FileDescriptor.h"
#include "platform/fs/win/WinHandles.h"

#include <cerrno>
#include <cwctype>

namespace platform {

namespace {

// Looks up an entry's identity, kind, read-only mark and creation time through a briefly held
// handle, and tells whether a path is its volume's root. StatAt and StatPath differ in how they
// open the entry; both then pass the handle to InfoOf and close it, or turn an open error into a
// status through Failed.
TFolderInfo InfoOf(HANDLE h)
{
    TFolderInfo info;
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof(basic)) ||
        !win::IdentityOfHandle(h, info.FDevice, info.FInode))
        return info;
    const DWORD a = basic.FileAttributes;
    // Reached only when both queries succeeded, so Ok vouches for the identity as well as the
    // attributes.
    info.FStatus = TInfoStatus::Ok;
    info.FIsLink = (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    info.FIsFolder = !info.FIsLink && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
    info.FReadOnly = (a & FILE_ATTRIBUTE_READONLY) != 0;
    info.FCreated = win::UnixSeconds(basic.CreationTime.QuadPart);
    return info;
}

TFolderInfo Failed(int error)
{
    TFolderInfo info;
    info.FStatus = error == ENOENT ? TInfoStatus::Vanished : TInfoStatus::Failed;
    return info;
}

std::wstring Folded(std::wstring s)
{
    // With the upper-casing below, "c:\Data\" and "C:\DATA" compare equal; a lone "\" is kept.
    while (s.size() > 1 && s.back() == L'\\')
        s.pop_back();
    for (wchar_t& c : s)
        c = static_cast<wchar_t>(std::towupper(c));
    return s;
}

} // namespace

TFolderInfo StatAt(int dirFd, const char* name)
{
    // AT_FDCWD is a marker, not a descriptor with a handle behind it.
    if (dirFd == AT_FDCWD)
        return StatPath(name);
    int error = 0;
    HANDLE h = win::OpenRelative(win::HandleOf(dirFd), name, win::TOpenKind::AnyEntry, error);
    if (h == INVALID_HANDLE_VALUE)
        return Failed(error);
    const TFolderInfo info = InfoOf(h);
    ::CloseHandle(h);
    return info;
}

TFolderInfo StatPath(const char* path)
{
    const std::wstring wide = win::SystemPath(path);
    // Backup semantics are needed to open a folder this way. Without the open-reparse-point flag,
    // a link is followed to its target.
    HANDLE h = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return Failed(win::ErrnoOfError(::GetLastError()));
    const TFolderInfo info = InfoOf(h);
    ::CloseHandle(h);
    return info;
}

bool IsVolumeRoot(const std::string& path)
{
    const std::wstring wide = win::SystemPath(path);
    wchar_t volume[MAX_PATH + 1] = {};
    if (!::GetVolumePathNameW(wide.c_str(), volume, MAX_PATH))
        return false;
    // The volume may come back without the "\\?\" prefix that the path has. For "\\?\C:\", a
    // volume of "C:\" gets the prefix and matches; for "\\?\C:\Data" it does not.
    std::wstring v = volume;
    if (!v.starts_with(L"\\\\?\\") && wide.starts_with(L"\\\\?\\"))
        v = L"\\\\?\\" + v;
    return Folded(v) == Folded(wide);
}

} // namespace platform
