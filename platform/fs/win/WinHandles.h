// SPDX-License-Identifier: MIT
#pragma once

// The Win32 side of the file-system layer: folders are open handles wrapped in C run-time
// descriptors, so the plain interface (int descriptors, UTF-8 names, "/" paths) stays the same
// on both systems.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <winternl.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::win {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

// The form of a path the system takes at any length: "C:/a/b" becomes "\\?\C:\a\b"; a
// relative path only has its "/" turned into "\".
std::wstring SystemPath(std::string_view path);

// The parts of an absolute path: "C:/a//b/" gives the root "\\?\C:\" and "a", "b". False when
// the path is not absolute or holds "." or "..".
bool SplitAbsolute(std::string_view path, std::wstring& root, std::vector<std::string_view>& parts);

HANDLE HandleOf(int fd);
// A descriptor owning `handle` (closed with the descriptor); -1 with the handle closed when the
// run-time's table is full.
int AdoptHandle(HANDLE handle);

int ErrnoOfError(DWORD error);
int ErrnoOfStatus(NTSTATUS status);

// What a handle-relative open asks for.
enum class TOpenKind
{
    Folder,        // a folder to list and open others from
    AnyEntry,      // anything, to read its attributes
    DeleteFolder,  // a folder to remove
    CreateFolder,  // a new folder, made here
    FolderToRead,  // a folder whose attributes, times and security descriptor are read
    FolderToWrite, // the same, to give them back
};

// Opens `name` (one component, or "." for `parent` itself) inside the open folder `parent`,
// never following a reparse point: a junction or link there is opened as itself, and the
// Folder kinds refuse it (ELOOP).
// INVALID_HANDLE_VALUE with `error` (an errno value) on failure.
HANDLE OpenRelative(HANDLE parent, std::string_view name, TOpenKind kind, int& error);

// Opens a folder by path, reparse points on the way and at the end followed.
HANDLE OpenFolderByPath(std::string_view path, int& error);

// Which file `handle` is: the volume's serial number and the file's id on it. The one source of
// identity for listings, lookups and the removal's check, so they always agree.
bool IdentityOfHandle(HANDLE handle, std::uint64_t& volume, std::uint64_t& file);

// FILETIME (100 ns since 1601) as Unix seconds.
std::int64_t UnixSeconds(std::int64_t fileTime);

} // namespace platform::win
