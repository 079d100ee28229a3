// SPDX-License-Identifier: MIT
#include "platform/fs/FolderAttributes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#ifndef STATX_ATTR_MOUNT_ROOT
#define STATX_ATTR_MOUNT_ROOT 0x00002000
#endif

namespace platform {

namespace {

bool IsKept(std::string_view name)
{
    return name.starts_with("user.") || name == KAccessAclName || name == KDefaultAclName;
}

// The names of the folder's extended attributes; empty when it has none or they cannot be listed.
// A small buffer first: most folders have none or a few, and one call then does.
std::vector<std::string> AttributeNames(int fd)
{
    std::vector<std::string> names;
    char small[512];
    std::string list;
    ssize_t got = ::flistxattr(fd, small, sizeof small);
    if (got >= 0) {
        list.assign(small, static_cast<std::size_t>(got));
    } else {
        for (int tries = 0; tries < 4 && errno == ERANGE; ++tries) {
            const ssize_t size = ::flistxattr(fd, nullptr, 0);
            if (size <= 0)
                return names;
            list.resize(static_cast<std::size_t>(size));
            got = ::flistxattr(fd, list.data(), list.size());
            if (got >= 0) {
                list.resize(static_cast<std::size_t>(got));
                break;
            }
            list.clear(); // ERANGE: it grew in between
        }
    }
    for (std::size_t pos = 0; pos < list.size();) {
        const std::size_t end = list.find('\0', pos);
        const std::size_t stop = end == std::string::npos ? list.size() : end;
        if (stop > pos)
            names.emplace_back(list, pos, stop - pos);
        pos = stop + 1;
    }
    return names;
}

bool ReadAttribute(int fd, const std::string& name, std::string& value)
{
    char small[512];
    ssize_t got = ::fgetxattr(fd, name.c_str(), small, sizeof small);
    if (got >= 0) {
        value.assign(small, static_cast<std::size_t>(got));
        return true;
    }
    for (int tries = 0; tries < 4 && errno == ERANGE; ++tries) {
        const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0)
            return false;
        value.resize(static_cast<std::size_t>(size));
        got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return true;
        }
    }
    return false;
}

} // namespace

TFileDescriptor OpenFolderAt(int parentFd, const char* name)
{
    return TFileDescriptor(
        ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool ReadFolderAttributes(int fd, TFolderAttributes& out, int& code, TFolderId* id, bool* mountRoot)
{
    struct statx sx;
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT,
                STATX_MODE | STATX_UID | STATX_GID | STATX_ATIME | STATX_MTIME | STATX_INO,
                &sx) != 0) {
        code = errno;
        return false;
    }
    out = {};
    out.FMode = sx.stx_mode & 07777;
    out.FOwner = sx.stx_uid;
    out.FGroup = sx.stx_gid;
    out.FAccessSec = sx.stx_atime.tv_sec;
    out.FAccessNsec = sx.stx_atime.tv_nsec;
    out.FModifySec = sx.stx_mtime.tv_sec;
    out.FModifyNsec = sx.stx_mtime.tv_nsec;
    if (id != nullptr)
        *id = {makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino};
    if (mountRoot != nullptr)
        *mountRoot = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                     (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    for (const std::string& name : AttributeNames(fd)) {
        std::string value;
        if (IsKept(name) && ReadAttribute(fd, name, value))
            out.FExtended.emplace_back(name, std::move(value));
    }
    std::sort(out.FExtended.begin(), out.FExtended.end());
    return true;
}

std::vector<TGiveBackFailure> GiveBackFolderAttributes(int fd, const TFolderAttributes& attributes)
{
    using TPart = TGiveBackFailure::TPart;
    std::vector<TGiveBackFailure> failures;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        failures.push_back({TPart::Owner, {}, errno});
        return failures;
    }
    if (st.st_uid != attributes.FOwner || st.st_gid != attributes.FGroup) {
        // The owner is root's to give; a group the user belongs to is the user's too.
        if (::fchown(fd, attributes.FOwner, attributes.FGroup) != 0) {
            const int code = errno;
            if (st.st_gid != attributes.FGroup)
                (void)::fchown(fd, static_cast<uid_t>(-1), attributes.FGroup);
            failures.push_back({TPart::Owner, {}, code});
        }
    }
    // A folder made inside one with a default ACL inherits it; one that had no ACL of its own
    // loses what it inherited, before the mode is set.
    for (const char* acl : {KAccessAclName, KDefaultAclName}) {
        const bool recorded =
            std::any_of(attributes.FExtended.cbegin(), attributes.FExtended.cend(),
                        [acl](const auto& entry) { return entry.first == acl; });
        if (!recorded && ::fremovexattr(fd, acl) != 0 && errno != ENODATA && errno != ENOTSUP)
            failures.push_back(
                {acl == KAccessAclName ? TPart::AccessAcl : TPart::DefaultAcl, {}, errno});
    }
    if (::fchmod(fd, attributes.FMode & 07777) != 0)
        failures.push_back({TPart::Mode, {}, errno});
    else if (::fstat(fd, &st) == 0 && (st.st_mode & 07777) != (attributes.FMode & 07777))
        failures.push_back({TPart::Mode, {}, 0}); // setgid dropped: not a group of the user's
    for (const auto& [name, value] : attributes.FExtended) {
        if (name == KAccessAclName || name == KDefaultAclName)
            continue;
        if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0)
            failures.push_back({TPart::Extended, name, errno});
    }
    for (const auto& [name, value] : attributes.FExtended) {
        const bool access = name == KAccessAclName;
        if (!access && name != KDefaultAclName)
            continue;
        if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0)
            failures.push_back({access ? TPart::AccessAcl : TPart::DefaultAcl, {}, errno});
    }
    const struct timespec times[2] = {
        {static_cast<time_t>(attributes.FAccessSec), static_cast<long>(attributes.FAccessNsec)},
        {static_cast<time_t>(attributes.FModifySec), static_cast<long>(attributes.FModifyNsec)}};
    if (::futimens(fd, times) != 0)
        failures.push_back({TPart::Times, {}, errno});
    return failures;
}

} // namespace platform
