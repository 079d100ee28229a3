// SPDX-License-Identifier: MIT
// A folder's attributes on Windows, in the record the POSIX build uses: the attribute bits a
// caller may set (read-only, hidden, system, archive) in the mode, the access and write times,
// and, as extended entries, the creation time and the folder's own access list (its DACL as a
// self-relative security descriptor). Owner and group stay 0: giving an owner back needs a
// privilege a user does not have.
#include "platform/fs/FolderAttributes.h"

#include "platform/fs/FolderOps.h"
#include "platform/fs/win/WinHandles.h"

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

constexpr const char* KCreationName = "win.creation";
constexpr const char* KSecurityName = "win.security";
constexpr DWORD KSettableBits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
constexpr std::int64_t KUnixEpoch = 116444736000000000LL; // 1970-01-01 in FILETIME units

void SplitTime(std::int64_t fileTime, std::int64_t& sec, std::uint32_t& nsec)
{
    sec = win::UnixSeconds(fileTime);
    nsec = static_cast<std::uint32_t>((fileTime - KUnixEpoch - sec * 10000000) * 100);
}

std::int64_t JoinTime(std::int64_t sec, std::uint32_t nsec)
{
    return KUnixEpoch + sec * 10000000 + nsec / 100;
}

std::string TimeBytes(std::int64_t fileTime)
{
    std::string bytes(8, '\0');
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<char>((static_cast<std::uint64_t>(fileTime) >> (8 * i)) & 0xff);
    return bytes;
}

bool TimeOfBytes(const std::string& bytes, std::int64_t& fileTime)
{
    if (bytes.size() != 8)
        return false;
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[i]);
    fileTime = static_cast<std::int64_t>(v);
    return true;
}

const std::string* ExtendedOf(const TFolderAttributes& a, const char* name)
{
    for (const auto& [key, value] : a.FExtended)
        if (key == name)
            return &value;
    return nullptr;
}

// The folder's DACL, with its protection from inheritance, as a self-relative descriptor.
bool ReadAccessList(HANDLE h, std::string& out)
{
    DWORD need = 0;
    ::GetKernelObjectSecurity(h, DACL_SECURITY_INFORMATION, nullptr, 0, &need);
    if (need == 0)
        return false;
    out.assign(need, '\0');
    if (!::GetKernelObjectSecurity(h, DACL_SECURITY_INFORMATION, out.data(), need, &need)) {
        out.clear();
        return false;
    }
    out.resize(::GetSecurityDescriptorLength(out.data()));
    return true;
}

} // namespace

TFileDescriptor OpenFolderAt(int parentFd, const char* name)
{
    const HANDLE parent = win::HandleOf(parentFd);
    int error = 0;
    HANDLE h = win::OpenRelative(parent, name, win::TOpenKind::FolderToWrite, error);
    // Where the folder's access list or attributes may not be changed, they can still be read.
    if (h == INVALID_HANDLE_VALUE && error == EACCES)
        h = win::OpenRelative(parent, name, win::TOpenKind::FolderToRead, error);
    return TFileDescriptor(win::AdoptHandle(h));
}

bool ReadFolderAttributes(int fd, TFolderAttributes& out, int& code, TFolderId* id, bool* mountRoot)
{
    const HANDLE h = win::HandleOf(fd);
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)) {
        code = win::ErrnoOfError(::GetLastError());
        return false;
    }
    if (id || mountRoot) {
        TFolderId self;
        bool root = false;
        if (!IdentityOf(fd, self, root)) {
            code = win::ErrnoOfError(::GetLastError());
            return false;
        }
        if (id)
            *id = self;
        if (mountRoot)
            *mountRoot = root;
    }
    out = TFolderAttributes{};
    out.FMode = basic.FileAttributes & KSettableBits;
    SplitTime(basic.LastAccessTime.QuadPart, out.FAccessSec, out.FAccessNsec);
    SplitTime(basic.LastWriteTime.QuadPart, out.FModifySec, out.FModifyNsec);
    out.FExtended.emplace_back(KCreationName, TimeBytes(basic.CreationTime.QuadPart));
    std::string security;
    if (ReadAccessList(h, security))
        out.FExtended.emplace_back(KSecurityName, std::move(security));
    code = 0;
    return true;
}

std::vector<TGiveBackFailure> GiveBackFolderAttributes(int fd, const TFolderAttributes& attributes)
{
    using TPart = TGiveBackFailure::TPart;
    std::vector<TGiveBackFailure> failed;
    const HANDLE h = win::HandleOf(fd);
    auto fail = [&failed](TPart part, const char* name = "") {
        failed.push_back({part, name, win::ErrnoOfError(::GetLastError())});
    };

    // The access list first: the attribute and time calls below go through the handle, whose
    // rights were granted when it was opened.
    if (const std::string* security = ExtendedOf(attributes, KSecurityName)) {
        std::string copy = *security;
        if (!::IsValidSecurityDescriptor(copy.data())) {
            failed.push_back({TPart::Extended, KSecurityName, EINVAL});
        } else if (!::SetKernelObjectSecurity(h, DACL_SECURITY_INFORMATION, copy.data())) {
            fail(TPart::Extended, KSecurityName);
        }
    }

    FILE_BASIC_INFO now{};
    if (!::GetFileInformationByHandleEx(h, FileBasicInfo, &now, sizeof now)) {
        fail(TPart::Mode);
    } else if ((now.FileAttributes & KSettableBits) != (attributes.FMode & KSettableBits)) {
        FILE_BASIC_INFO bits{};
        // 0 in a time leaves it; the folder bit and the others the system keeps stay as they are.
        bits.FileAttributes =
            (now.FileAttributes & ~KSettableBits) | (attributes.FMode & KSettableBits);
        if (!::SetFileInformationByHandle(h, FileBasicInfo, &bits, sizeof bits))
            fail(TPart::Mode);
    }

    FILE_BASIC_INFO times{};
    std::int64_t creation = 0;
    if (const std::string* bytes = ExtendedOf(attributes, KCreationName);
        bytes && TimeOfBytes(*bytes, creation))
        times.CreationTime.QuadPart = creation;
    times.LastAccessTime.QuadPart = JoinTime(attributes.FAccessSec, attributes.FAccessNsec);
    times.LastWriteTime.QuadPart = JoinTime(attributes.FModifySec, attributes.FModifyNsec);
    if (!::SetFileInformationByHandle(h, FileBasicInfo, &times, sizeof times))
        fail(TPart::Times);
    return failed;
}

} // namespace platform
