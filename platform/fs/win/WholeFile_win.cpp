// SPDX-License-Identifier: MIT
#include "platform/fs/WholeFile.h"

#include "platform/fs/win/WinHandles.h"

#include <cerrno>

namespace platform {

namespace {

TWholeFileKind Classify(DWORD attributes, std::uint64_t fileSize, std::uint64_t sizeLimit,
                        std::uint64_t& size)
{
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
        return TWholeFileKind::NotRegular;
    size = fileSize;
    return fileSize > sizeLimit ? TWholeFileKind::TooLarge : TWholeFileKind::Regular;
}

} // namespace

TWholeFileKind WholeFileKindAt(const std::string& path, std::uint64_t sizeLimit,
                               std::uint64_t& size, int& error)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(win::SystemPath(path).c_str(), GetFileExInfoStandard, &data)) {
        error = win::ErrnoOfError(::GetLastError());
        return error == ENOENT ? TWholeFileKind::Missing : TWholeFileKind::Failed;
    }
    const std::uint64_t fileSize =
        (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return Classify(data.dwFileAttributes, fileSize, sizeLimit, size);
}

TWholeFileKind OpenWholeFile(const std::string& path, std::uint64_t sizeLimit, TFileDescriptor& fd,
                             std::uint64_t& size, int& error)
{
    const TWholeFileKind first = WholeFileKindAt(path, sizeLimit, size, error);
    if (first != TWholeFileKind::Regular)
        return first;
    HANDLE h = ::CreateFileW(win::SystemPath(path).c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = win::ErrnoOfError(::GetLastError());
        return error == ENOENT ? TWholeFileKind::Missing : TWholeFileKind::Failed;
    }
    TFileDescriptor opened(win::AdoptHandle(h));
    if (!opened) {
        error = EMFILE;
        return TWholeFileKind::Failed;
    }
    // Looked at again through the handle: the path may name something else by now.
    BY_HANDLE_FILE_INFORMATION bh{};
    if (!::GetFileInformationByHandle(h, &bh) || ::GetFileType(h) != FILE_TYPE_DISK) {
        error = EINVAL;
        return TWholeFileKind::NotRegular;
    }
    const std::uint64_t fileSize =
        (static_cast<std::uint64_t>(bh.nFileSizeHigh) << 32) | bh.nFileSizeLow;
    const TWholeFileKind kind = Classify(bh.dwFileAttributes, fileSize, sizeLimit, size);
    if (kind == TWholeFileKind::Regular)
        fd = std::move(opened);
    return kind;
}

std::int64_t ReadFully(int fd, char* buffer, std::size_t length, int& error)
{
    HANDLE h = win::HandleOf(fd);
    std::size_t done = 0;
    while (done < length) {
        const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(length - done, 1u << 30));
        DWORD got = 0;
        if (!::ReadFile(h, buffer + done, ask, &got, nullptr)) {
            error = win::ErrnoOfError(::GetLastError());
            return -1;
        }
        if (got == 0)
            break;
        done += got;
    }
    return static_cast<std::int64_t>(done);
}

int SyncFileToDisk(int fd)
{
    // A file Qt opened by name has no run-time descriptor here; QSaveFile's commit flushes it
    // to the disk itself.
    if (fd < 0)
        return 0;
    HANDLE h = win::HandleOf(fd);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    return ::FlushFileBuffers(h) ? 0 : win::ErrnoOfError(::GetLastError());
}

int SyncFolderToDisk(const std::string& folder)
{
    // NTFS journals its folder entries: a rename is on the disk once the volume says so, and a
    // folder cannot be flushed without write access to the whole volume.
    (void)folder;
    return 0;
}

} // namespace platform
