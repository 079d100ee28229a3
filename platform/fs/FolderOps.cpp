// SPDX-License-Identifier: MIT
#include "platform/fs/FolderOps.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool FolderExists(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateFolderWithParents(const std::string& path)
{
    if (path.empty())
        return false;
    std::string prefix;
    prefix.reserve(path.size());
    std::size_t pos = 0;
    while (pos < path.size()) {
        const std::size_t slash = path.find('/', pos + 1);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        prefix.assign(path, 0, end);
        pos = end;
        if (prefix.empty() || prefix.ends_with('/'))
            continue; // the root, or a doubled "/"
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
    std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    parent.Reset(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return static_cast<bool>(parent);
}

bool RemoveEmptyFolderAt(int parentFd, const char* name)
{
    return ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0;
}

} // namespace platform
