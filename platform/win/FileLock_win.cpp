// SPDX-License-Identifier: MIT
#include "platform/FileLock.h"

#include "platform/fs/win/WinHandles.h"

#include <cerrno>
#include <chrono>
#include <thread>

namespace platform {

int TFileLock::Lock(const std::string& path, int waitMs)
{
    FFd.Reset();
    // FILE_FLAG_OPEN_REPARSE_POINT: a lock file swapped for a link is opened as itself and
    // refused below, so no file is made where it leads.
    HANDLE h =
        ::CreateFileW(win::SystemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return win::ErrnoOfError(::GetLastError());
    TFileDescriptor fd(win::AdoptHandle(h));
    if (!fd)
        return EMFILE;
    BY_HANDLE_FILE_INFORMATION bh{};
    if (!::GetFileInformationByHandle(h, &bh) ||
        (bh.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
        ::GetFileType(h) != FILE_TYPE_DISK)
        return EINVAL;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        OVERLAPPED at{};
        if (::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
            FFd = std::move(fd);
            return 0;
        }
        const DWORD e = ::GetLastError();
        if (e != ERROR_LOCK_VIOLATION && e != ERROR_IO_PENDING)
            return win::ErrnoOfError(e);
        if (std::chrono::steady_clock::now() >= deadline)
            return EWOULDBLOCK;
        // Holders keep it for one read and one write of a store: milliseconds. Not an overlapped
        // LockFileEx waited on with a timeout: Wine never completes a contested overlapped lock.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace platform
