// SPDX-License-Identifier: MIT
#include "platform/fs/FolderOps.h"

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#ifndef STATX_ATTR_MOUNT_ROOT
// Stands in for headers that lack the name; whether the running kernel reports the bit is tested
// separately in IdentityOf.
#define STATX_ATTR_MOUNT_ROOT 0x00002000
#endif

namespace platform {

namespace {

// `path` without its trailing "/"s, so that lstat() looks at the last component itself rather
// than at what a link there leads to; "/" stays "/".
std::string WithoutTrailingSlashes(const std::string& path)
{
    std::size_t end = path.size();
    while (end > 1 && path[end - 1] == '/')
        --end;
    return path.substr(0, end);
}

bool LookUp(const std::string& path, struct stat& st)
{
    // Any lstat() failure counts as nothing there, a folder above that may not be searched
    // included; `st` is filled only on true.
    return !path.empty() && ::lstat(WithoutTrailingSlashes(path).c_str(), &st) == 0;
}

// The names of an absolute path, empty ones skipped; false when it is not absolute or holds
// "." or "..".
bool SplitAbsolute(const std::string& path, std::vector<std::string_view>& parts)
{
    // "/" alone passes and leaves `parts` empty; each caller decides what that means.
    if (!path.starts_with('/'))
        return false;
    std::size_t pos = 0;
    while (pos < path.size()) {
        const std::size_t slash = path.find('/', pos);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        // The views point into `path`, which must outlive them; Make also derives prefix lengths
        // from their addresses.
        const std::string_view part(path.data() + pos, end - pos);
        if (part == "." || part == "..")
            return false;
        if (!part.empty())
            parts.push_back(part);
        // For "/a//b" the parts start at 0 (empty), 1 ("a"), 3 (empty) and 4 ("b"); `pos` then
        // becomes 6, past the size of 5, and the loop ends.
        pos = end + 1;
    }
    return true;
}

// Cuts `chain` (open folders below "/") back to the part that `parts` starts with; its length.
std::size_t KeepShared(std::vector<std::pair<std::string, TFileDescriptor>>& chain,
                       const std::vector<std::string_view>& parts)
{
    std::size_t shared = 0;
    // With a, b, c open and a, b, d wanted this stops at 2: c is dropped and the caller opens only
    // d.
    while (shared < chain.size() && shared < parts.size() && chain[shared].first == parts[shared])
        ++shared;
    chain.resize(shared);
    return shared;
}

} // namespace

bool FolderExists(const std::string& path)
{
    struct stat st;
    return LookUp(path, st) && S_ISDIR(st.st_mode);
}

bool EntryExists(const std::string& path)
{
    struct stat st;
    return LookUp(path, st);
}

bool IdentityOf(int fd, TFolderId& id, bool& mountRoot)
{
    struct statx sx;
    // The empty name with AT_EMPTY_PATH asks about `fd` itself, so an O_PATH descriptor will do.
    // On failure `id` and `mountRoot` stay untouched.
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_INO, &sx) != 0)
        return false;
    id = {makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino};
    // The mask says whether the attribute is reported at all; where it is not, `mountRoot` is
    // false though the call succeeds.
    mountRoot = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return true;
}

int TParentOpener::OpenParent(const std::string& path, std::string& name)
{
    std::vector<std::string_view> parts;
    if (!SplitAbsolute(path, parts) || parts.empty())
        return -1;
    name.assign(parts.back());
    parts.pop_back();

    if (!FRoot) {
        FRoot.Reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!FRoot)
            return -1;
    }
    // The chain holds exactly `i` folders at each turn, so its last one is the parent of
    // `parts[i]`. A failure midway leaves a shorter but valid chain for the next call.
    for (std::size_t i = KeepShared(FChain, parts); i < parts.size(); ++i) {
        const int at = FChain.empty() ? FRoot.Get() : FChain.back().second.Get();
        std::string part(parts[i]);
        TFileDescriptor fd(
            ::openat(at, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd)
            return -1;
        FChain.emplace_back(std::move(part), std::move(fd));
    }
    // The descriptor stays owned by this object, so the caller must not close it; for "/a" it is
    // that of "/".
    return FChain.empty() ? FRoot.Get() : FChain.back().second.Get();
}

TFolderMaker::TResult TFolderMaker::Make(const std::string& path, bool create)
{
    std::vector<std::string_view> parts;
    if (!SplitAbsolute(path, parts))
        return TResult::Failed;
    if (!FRoot) {
        FRoot.Reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!FRoot)
            return TResult::Failed;
    }
    bool created = false;
    for (std::size_t i = KeepShared(FChain, parts); i < parts.size(); ++i) {
        const int at = FChain.empty() ? FRoot.Get() : FChain.back().second.Get();
        std::string part(parts[i]);
        constexpr int KFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        TFileDescriptor fd(::openat(at, part.c_str(), KFlags));
        bool madeHere = false;
        // Only a missing component is made; a link or a file fails the open with another error and
        // ends in Failed.
        if (!fd && errno == ENOENT && create) {
            // The path up to and including this component, as written: for "b" in "/a//b" the
            // offset 4 plus the length 1 gives "/a//b".
            const std::string_view prefix(path.data(),
                                          static_cast<std::size_t>(parts[i].data() - path.data()) +
                                              parts[i].size());
            const unsigned mode = FModeOf ? FModeOf(prefix) : 0777;
            // EEXIST means someone else made it since the open: it is used if it is a real folder,
            // but neither counted as created nor reported to FMade.
            if (::mkdirat(at, part.c_str(), static_cast<mode_t>(mode)) == 0)
                created = madeHere = true;
            else if (errno != EEXIST)
                return TResult::Failed;
            // Opened again under the same rule: what is there now may be a link made meanwhile.
            fd.Reset(::openat(at, part.c_str(), KFlags));
        }
        if (!fd)
            return TResult::Failed;
        // Runs before anything is made inside the new folder. Folders made before a later failure
        // remain.
        if (madeHere && FMade)
            FMade(std::string_view(path.data(),
                                   static_cast<std::size_t>(parts[i].data() - path.data()) +
                                       parts[i].size()),
                  fd.Get());
        FChain.emplace_back(std::move(part), std::move(fd));
    }
    return created ? TResult::Created : TResult::Existed;
}

bool CreateFolderWithParents(const std::string& path)
{
    if (path.empty())
        return false;
    std::string prefix;
    prefix.reserve(path.size());
    std::size_t pos = 0;
    while (pos < path.size()) {
        // Searching from `pos + 1` steps over the slash the last prefix ended at: "/a/b" gives
        // "/a", then "/a/b".
        const std::size_t slash = path.find('/', pos + 1);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        prefix.assign(path, 0, end);
        pos = end;
        if (prefix.empty() || prefix.ends_with('/'))
            continue; // the root, or a doubled "/"
        // EEXIST also covers a file or a link; a file midway fails the next mkdir(), and one at
        // the end is caught by FolderExists.
        if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    return FolderExists(path);
}

bool OpenParentFolder(const std::string& path, TFileDescriptor& parent, std::string& name)
{
    std::size_t end = path.size();
    while (end > 0 && path[end - 1] == '/')
        --end;
    if (end == 0)
        return false;
    const std::size_t slash = path.rfind('/', end - 1);
    name.assign(path, slash == std::string::npos ? 0 : slash + 1,
                end - (slash == std::string::npos ? 0 : slash + 1));
    if (name == "." || name == "..")
        return false;
    // The slash is kept so that the parent of "/x" is "/" and not an empty path; a bare name is
    // looked for in the current folder.
    std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    parent.Reset(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return static_cast<bool>(parent);
}

bool RemoveEmptyFolderAt(int parentFd, const char* name)
{
    // AT_REMOVEDIR makes this act as rmdir(): a file or a link called `name` is refused, not
    // removed.
    return ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0;
}

} // namespace platform
