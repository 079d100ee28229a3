// SPDX-License-Identifier: MIT
#include "tests/win/WinTree.h"

#include "platform/fs/FolderOps.h"
#include "platform/fs/win/WinHandles.h"

#include <winioctl.h>

#include <cstring>
#include <vector>

using platform::win::Narrow;
using platform::win::SystemPath;

namespace {

// Builds a throwaway folder tree with Win32 calls and takes it down again. The constructor makes a
// uniquely named folder and keeps its long name with "/" in FRoot; the other methods append a
// relative name to it, and those calling Win32 directly convert the result with SystemPath. The
// destructor hands the root to RemoveTree, which empties each folder before removing it and does
// not enter junctions.
void RemoveTree(const std::wstring& path)
{
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileExW((path + L"\\*").c_str(), FindExInfoBasic, &data,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            // Following ".." would take the recursion up and out of the tree.
            if (name == L"." || name == L"..")
                continue;
            // A read-only entry cannot be deleted, so its attributes are reset first.
            const std::wstring child = path + L"\\" + name;
            ::SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            // Taken from the find data, so the reset above does not change it. A junction has both
            // the directory and the reparse bit.
            const DWORD a = data.dwFileAttributes;
            if ((a & FILE_ATTRIBUTE_DIRECTORY) != 0 && (a & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
                RemoveTree(child);
            else if ((a & FILE_ATTRIBUTE_DIRECTORY) != 0)
                ::RemoveDirectoryW(child.c_str()); // a junction goes, not what it leads to
            else
                ::DeleteFileW(child.c_str());
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
    }
    ::RemoveDirectoryW(path.c_str());
}

} // namespace

TWinTree::TWinTree()
{
    wchar_t temp[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH, temp);
    wchar_t name[MAX_PATH + 1] = {};
    ::GetTempFileNameW(temp, L"qlt", 0, name); // a unique name, made as a file
    ::DeleteFileW(name);
    ::CreateDirectoryW(name, nullptr);
    // The temporary path may hold short 8.3 names. The long form can be asked for only once the
    // folder exists.
    wchar_t full[MAX_PATH + 1] = {};
    ::GetLongPathNameW(name, full, MAX_PATH);
    FRoot = Narrow(full);
    // Going byte by byte is fine in UTF-8, where a backslash byte is never part of a longer
    // character.
    for (char& c : FRoot)
        if (c == '\\')
            c = '/';
}

TWinTree::~TWinTree()
{
    RemoveTree(SystemPath(FRoot));
}

bool TWinTree::Folder(const std::string& relative) const
{
    return platform::CreateFolderWithParents(Path(relative));
}

bool TWinTree::File(const std::string& relative) const
{
    // CREATE_NEW fails if the entry exists, and a missing parent fails too: unlike Folder, this
    // makes no parents.
    HANDLE h = ::CreateFileW(SystemPath(Path(relative)).c_str(), GENERIC_WRITE, 0, nullptr,
                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle(h);
    return true;
}

bool TWinTree::Attributes(const std::string& relative, unsigned long bits) const
{
    const std::wstring p = SystemPath(Path(relative));
    // The present bits are kept and the new ones added. FILE_ATTRIBUTE_NORMAL is valid only alone,
    // so it is dropped: 0x80 with 0x2 gives 0x2.
    const DWORD now = ::GetFileAttributesW(p.c_str());
    return now != INVALID_FILE_ATTRIBUTES &&
           ::SetFileAttributesW(p.c_str(), (now & ~FILE_ATTRIBUTE_NORMAL) | bits);
}

bool TWinTree::Junction(const std::string& relative, const std::string& target) const
{
    const std::wstring at = SystemPath(Path(relative));
    if (!::CreateDirectoryW(at.c_str(), nullptr))
        return false;
    // Backup semantics are needed to open a folder at all; the reparse flag opens the entry
    // itself, not a target.
    HANDLE h = ::CreateFileW(at.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    // A mount-point reparse buffer: the NT path of the target, then its printed form.
    std::wstring nt = L"\\??\\" + SystemPath(target).substr(4);
    const std::wstring print = SystemPath(target).substr(4);
    // Both strings keep their terminators here, but the lengths below leave them out. For C:\t the
    // printed form has 4 characters and the NT path 8, so this is 28 bytes, the buffer 44, the
    // data length 36 and the print offset 18.
    const std::size_t pathBytes = (nt.size() + 1 + print.size() + 1) * sizeof(wchar_t);
    std::vector<char> buffer(8 + 8 + pathBytes);
    // The header fields are 16 bits wide, so the lengths must fit in 65535.
    auto put16 = [&](std::size_t at16, std::size_t v) {
        const auto u = static_cast<unsigned short>(v);
        std::memcpy(buffer.data() + at16, &u, 2);
    };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(buffer.data(), &tag, 4);
    put16(4, 8 + pathBytes);                      // data length
    put16(8, 0);                                  // substitute offset
    put16(10, nt.size() * sizeof(wchar_t));       // substitute length
    put16(12, (nt.size() + 1) * sizeof(wchar_t)); // print offset
    put16(14, print.size() * sizeof(wchar_t));    // print length
    std::memcpy(buffer.data() + 16, nt.c_str(), (nt.size() + 1) * sizeof(wchar_t));
    std::memcpy(buffer.data() + 16 + (nt.size() + 1) * sizeof(wchar_t), print.c_str(),
                (print.size() + 1) * sizeof(wchar_t));
    DWORD returned = 0;
    const bool made =
        ::DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, buffer.data(),
                          static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr) != 0;
    ::CloseHandle(h);
    // No plain folder may stay behind where the caller was told there is no junction. The handle
    // is closed before the removal.
    if (!made)
        ::RemoveDirectoryW(at.c_str());
    return made;
}
