// SPDX-License-Identifier: MIT
#include "platform/fs/win/WinHandles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>

namespace platform::win {

namespace {

// Converts names, paths, handles and error codes between their Windows form and the UTF-8,
// descriptor and errno form, and opens folders on top of that. OpenRelative widens one name,
// passes it to NtCreateFile and maps a failure through ErrnoOfStatus, using the values below.
// OpenFolderByPath goes through SystemPath and CreateFileW and maps a failed open through
// ErrnoOfError. Both return a raw handle that the caller must close or give to AdoptHandle. No
// state is kept between calls.
constexpr NTSTATUS KStatusObjectNameNotFound = static_cast<NTSTATUS>(0xC0000034);
constexpr NTSTATUS KStatusObjectPathNotFound = static_cast<NTSTATUS>(0xC000003A);
constexpr NTSTATUS KStatusObjectNameCollision = static_cast<NTSTATUS>(0xC0000035);
constexpr NTSTATUS KStatusNotADirectory = static_cast<NTSTATUS>(0xC0000103);
constexpr NTSTATUS KStatusFileIsADirectory = static_cast<NTSTATUS>(0xC00000BA);
constexpr NTSTATUS KStatusDirectoryNotEmpty = static_cast<NTSTATUS>(0xC0000101);
constexpr NTSTATUS KStatusAccessDenied = static_cast<NTSTATUS>(0xC0000022);
constexpr NTSTATUS KStatusSharingViolation = static_cast<NTSTATUS>(0xC0000043);
constexpr NTSTATUS KStatusDeletePending = static_cast<NTSTATUS>(0xC0000056);
constexpr NTSTATUS KStatusNameInvalid = static_cast<NTSTATUS>(0xC0000033);
constexpr NTSTATUS KStatusTooManyOpened = static_cast<NTSTATUS>(0xC000011F);

constexpr ULONG KFileOpen = 1;   // FILE_OPEN
constexpr ULONG KFileCreate = 2; // FILE_CREATE
constexpr ULONG KOpenForBackup = 0x00004000;
constexpr ULONG KNonDirectoryFile = 0x00000040;

// False also means that the query failed, and isFolder is then left as it was, so the caller must
// set it beforehand.
bool IsReparse(HANDLE h, bool& isFolder)
{
    FILE_BASIC_INFO info{};
    if (!::GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof(info)))
        return false;
    isFolder = (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

} // namespace

std::wstring Widen(std::string_view utf8)
{
    // The conversion call treats a length of zero as an error, so empty input is answered here.
    if (utf8.empty())
        return {};
    // The first call only measures and the second fills. The length is passed explicitly, so no
    // terminator is needed or counted. With no flags set, malformed UTF-8 becomes replacement
    // characters instead of failing.
    const int n =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(),
                              n);
    return out;
}

std::string Narrow(std::wstring_view wide)
{
    if (wide.empty())
        return {};
    // Measured and filled in two calls, as in Widen. An unpaired surrogate becomes a replacement
    // character, so such a name does not survive the round trip.
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                        nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                              nullptr, nullptr);
    return out;
}

std::wstring SystemPath(std::string_view path)
{
    std::wstring w = Widen(path);
    for (wchar_t& c : w)
        if (c == L'/')
            c = L'\\';
    // The prefix turns off the system's own path clean-up, so the slashes must be turned before
    // this point, and "." or ".." would no longer be resolved. "C:" and "C:a" are not absolute and
    // get no prefix.
    const bool drive = w.size() >= 3 && w[1] == L':' && w[2] == L'\\';
    if (drive)
        return L"\\\\?\\" + w;
    return w;
}

// The parts are views into `path`, which must outlive them. They are appended without clearing the
// vector, and a false result can leave root set and some parts already added.
bool SplitAbsolute(std::string_view path, std::wstring& root, std::vector<std::string_view>& parts)
{
    const auto isSep = [](char c) {
        return c == '/' || c == '\\';
    };
    if (path.size() < 3 || path[1] != ':' || !isSep(path[2]))
        return false;
    root = L"\\\\?\\" + Widen(path.substr(0, 2)) + L"\\";
    std::size_t pos = 3;
    // "C:/a//b/" has size 8: "a" is found at 3, an empty part at 5, "b" at 6 and an empty part at
    // 8, then pos 9 ends the loop.
    while (pos <= path.size()) {
        std::size_t end = pos;
        while (end < path.size() && !isSep(path[end]))
            ++end;
        const std::string_view part = path.substr(pos, end - pos);
        if (part == "." || part == "..")
            return false;
        if (!part.empty())
            parts.push_back(part);
        pos = end + 1;
    }
    return true;
}

HANDLE HandleOf(int fd)
{
    if (fd < 0)
        return INVALID_HANDLE_VALUE;
    // The handle is borrowed: the descriptor still owns it, so callers must not close it
    // themselves.
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

int AdoptHandle(HANDLE handle)
{
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr)
        return -1;
    // Success moves ownership to the descriptor, and closing the raw handle afterwards would close
    // it twice. Failure leaves ownership here, hence the CloseHandle below.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0)
        ::CloseHandle(handle);
    return fd;
}

// Callers branch on these values, for instance ENOENT as a missing file, so moving a code to
// another group changes their result. Codes not listed become EIO.
int ErrnoOfError(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        return EEXIST;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_INVALID_NAME:
        return EINVAL;
    default:
        return EIO;
    }
}

int ErrnoOfStatus(NTSTATUS status)
{
    switch (status) {
    case KStatusObjectNameNotFound:
    case KStatusObjectPathNotFound:
    // An entry waiting for its deletion can no longer be opened, so it counts as gone already.
    case KStatusDeletePending:
        return ENOENT;
    case KStatusObjectNameCollision:
        return EEXIST;
    case KStatusNotADirectory:
        return ENOTDIR;
    case KStatusFileIsADirectory:
        return EISDIR;
    case KStatusDirectoryNotEmpty:
        return ENOTEMPTY;
    case KStatusAccessDenied:
    case KStatusSharingViolation:
        return EACCES;
    case KStatusNameInvalid:
        return EINVAL;
    case KStatusTooManyOpened:
        return EMFILE;
    default:
        return EIO;
    }
}

HANDLE OpenRelative(HANDLE parent, std::string_view name, TOpenKind kind, int& error)
{
    // "." is the folder itself, opened anew (an empty name relative to its handle): a listing of
    // its own, whose position no other handle shares.
    std::wstring wide = name == "." ? std::wstring() : Widen(name);
    // Widen returns an empty string when it fails, so a name that cannot be converted is refused
    // here too. Refusing separators keeps the open to one component, whose reparse check below
    // then covers the whole step.
    if ((wide.empty() && name != ".") || wide.find_first_of(L"\\/") != std::wstring::npos ||
        name == "..") {
        error = EINVAL;
        return INVALID_HANDLE_VALUE;
    }
    UNICODE_STRING uname;
    uname.Buffer = wide.data();
    // Lengths are in bytes, not characters: "ab" gives 4. The structure only points into `wide`,
    // which must stay alive and unchanged until NtCreateFile returns.
    uname.Length = static_cast<USHORT>(wide.size() * sizeof(wchar_t));
    uname.MaximumLength = uname.Length;
    OBJECT_ATTRIBUTES attributes;
    // With `parent` as the root, the name is looked up in that open folder, even if the folder has
    // been renamed since.
    InitializeObjectAttributes(&attributes, &uname, OBJ_CASE_INSENSITIVE, parent, nullptr);
    // SYNCHRONIZE is required by the synchronous option below; without it NtCreateFile rejects the
    // call.
    ACCESS_MASK access = SYNCHRONIZE | FILE_READ_ATTRIBUTES;
    ULONG options = FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT | KOpenForBackup;
    ULONG disposition = KFileOpen;
    switch (kind) {
    case TOpenKind::Folder:
        access |= FILE_LIST_DIRECTORY | FILE_TRAVERSE;
        options |= FILE_DIRECTORY_FILE;
        break;
    case TOpenKind::AnyEntry:
        break;
    case TOpenKind::DeleteFolder:
        // This only asks for the right to delete; nothing is removed by the open itself.
        access |= DELETE | FILE_LIST_DIRECTORY;
        options |= FILE_DIRECTORY_FILE;
        break;
    case TOpenKind::CreateFolder:
        access |= FILE_LIST_DIRECTORY | FILE_TRAVERSE;
        options |= FILE_DIRECTORY_FILE;
        // An existing entry makes the call fail with a name collision, reported as EEXIST, so a
        // folder already there is never taken for a new one.
        disposition = KFileCreate;
        break;
    case TOpenKind::FolderToRead:
        access |= READ_CONTROL;
        options |= FILE_DIRECTORY_FILE;
        break;
    case TOpenKind::FolderToWrite:
        // WRITE_DAC allows the access list to be set and FILE_WRITE_ATTRIBUTES the times and
        // attributes.
        access |= READ_CONTROL | FILE_WRITE_ATTRIBUTES | WRITE_DAC;
        options |= FILE_DIRECTORY_FILE;
        break;
    }
    (void)KNonDirectoryFile;
    HANDLE h = INVALID_HANDLE_VALUE;
    IO_STATUS_BLOCK io{};
    const NTSTATUS status = ::NtCreateFile(
        &h, access, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, disposition, options, nullptr, 0);
    // NTSTATUS is signed and failures have the top bit set: 0xC0000034 is negative and becomes
    // ENOENT.
    if (status < 0) {
        error = ErrnoOfStatus(status);
        return INVALID_HANDLE_VALUE;
    }
    // AnyEntry skips the check because its caller may want the attributes of a link or a plain
    // file.
    if (kind != TOpenKind::AnyEntry) {
        bool isFolder = false;
        // A junction or a link is content, never a way into another tree.
        if (IsReparse(h, isFolder) || !isFolder) {
            ::CloseHandle(h);
            // A reparse folder gives ELOOP. A failed attribute query leaves isFolder false and so
            // gives ENOTDIR.
            error = isFolder ? ELOOP : ENOTDIR;
            return INVALID_HANDLE_VALUE;
        }
    }
    return h;
}

HANDLE OpenFolderByPath(std::string_view path, int& error)
{
    const std::wstring wide = SystemPath(path);
    // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS, but that flag lets plain
    // files through as well, hence the attribute check below.
    HANDLE h = ::CreateFileW(
        wide.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = ErrnoOfError(::GetLastError());
        return h;
    }
    FILE_BASIC_INFO info{};
    // A failed query is reported as ENOTDIR too, and the handle is closed on both paths.
    if (!::GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof(info)) ||
        (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        ::CloseHandle(h);
        error = ENOTDIR;
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

// volume and file are written only on success.
bool IdentityOfHandle(HANDLE handle, std::uint64_t& volume, std::uint64_t& file)
{
    // FileIdInfo asks for the id alone; GetFileInformationByHandle also reads the volume's
    // label and sizes, many times slower under Wine.
    FILE_ID_INFO id{};
    if (::GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof(id))) {
        volume = id.VolumeSerialNumber;
        std::uint64_t low = 0;
        std::memcpy(&low, id.FileId.Identifier, sizeof(low)); // NTFS ids fill the low 64 bits
        file = low;
        return true;
    }
    // Reached only when the FileIdInfo query fails, for example on a file system that does not
    // support it.
    BY_HANDLE_FILE_INFORMATION bh{};
    if (!::GetFileInformationByHandle(handle, &bh))
        return false;
    volume = bh.dwVolumeSerialNumber;
    file = (static_cast<std::uint64_t>(bh.nFileIndexHigh) << 32) | bh.nFileIndexLow;
    return true;
}

std::int64_t UnixSeconds(std::int64_t fileTime)
{
    constexpr std::int64_t KUnixEpoch = 116444736000000000LL; // 1970-01-01 in FILETIME units
    const std::int64_t t = fileTime - KUnixEpoch;
    // Rounds down on both sides of 1970, where plain division would round towards zero: 15000000
    // units give 1, while -1 gives -(10000000 / 10000000) = -1 instead of 0.
    return t >= 0 ? t / 10000000 : -((-t + 9999999) / 10000000);
}

} // namespace platform::win
