// SPDX-License-Identifier: MIT
#pragma once

#include "platform/fs/FileDescriptor.h"
#include "platform/fs/FolderInfo.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// What a restore gives back of a folder besides its name: the twelve permission bits, the
// numeric owner and group, the access and modification times to the nanosecond, and the
// extended attributes worth keeping (the user namespace, and the POSIX ACLs, which Linux keeps
// as the attributes "system.posix_acl_access" and "system.posix_acl_default").
struct TFolderAttributes
{
    std::uint32_t FMode = 0; // permission bits only (07777)
    std::uint32_t FOwner = 0;
    std::uint32_t FGroup = 0;
    std::int64_t FAccessSec = 0;
    std::uint32_t FAccessNsec = 0;
    std::int64_t FModifySec = 0;
    std::uint32_t FModifyNsec = 0;
    std::vector<std::pair<std::string, std::string>> FExtended; // name, value; sorted by name

    friend bool operator==(const TFolderAttributes&, const TFolderAttributes&) = default;
};

inline constexpr const char* KAccessAclName = "system.posix_acl_access";
inline constexpr const char* KDefaultAclName = "system.posix_acl_default";

// Opens the folder `name` inside the open folder `parentFd` for reading its attributes, never
// following a link. An invalid descriptor when it is not a real folder or cannot be opened.
TFileDescriptor OpenFolderAt(int parentFd, const char* name);

// Reads the attributes of the open folder `fd`, and from the same status its identity and
// whether it is the root of a mounted file system, where asked. False, with errno's value in
// `code`, when its status cannot be read; attributes the file system does not have are none.
bool ReadFolderAttributes(int fd, TFolderAttributes& out, int& code, TFolderId* id = nullptr,
                          bool* mountRoot = nullptr);

// One part of a folder's attributes that could not be given back.
struct TGiveBackFailure
{
    enum class TPart
    {
        Owner,
        Mode,
        Extended, // FName says which
        AccessAcl,
        DefaultAcl,
        Times,
    };
    TPart FPart = TPart::Owner;
    std::string FName; // the extended attribute's name, for TPart::Extended
    int FCode = 0;     // errno's value; 0 when the call succeeded but the result differs
};

// Gives `attributes` back to the open folder `fd` (opened by OpenFolderAt), in the order that
// leaves each step standing: owner and group (only where they differ), then the mode (a change
// of owner clears setgid), the user attributes, the ACLs, and the times last. Returns what could
// not be given back; the other parts are given back all the same.
std::vector<TGiveBackFailure> GiveBackFolderAttributes(int fd, const TFolderAttributes& attributes);

} // namespace platform
