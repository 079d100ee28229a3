// SPDX-License-Identifier: MIT
#include "platform/fs/FolderOps.h"

#include "platform/fs/Descriptors.h"
#include "platform/fs/win/WinHandles.h"

#include <cerrno>

namespace platform {

namespace {

DWORD AttributesAt(const std::string& path)
{
    if (path.empty())
        return INVALID_FILE_ATTRIBUTES;
    std::wstring wide = win::SystemPath(path);
    // The entry itself, not a folder it names with a trailing "\"; a drive root keeps its "\".
    while (wide.size() > 1 && wide.back() == L'\\' && wide[wide.size() - 2] != L':')
        wide.pop_back();
    return ::GetFileAttributesW(wide.c_str());
}

// Cuts `chain` back to the part that `parts` starts with (the same root); its length.
std::size_t KeepShared(std::vector<std::pair<std::string, TFileDescriptor>>& chain,
                       const std::vector<std::string_view>& parts)
{
    std::size_t shared = 0;
    while (shared < chain.size() && shared < parts.size() && chain[shared].first == parts[shared])
        ++shared;
    chain.resize(shared);
    return shared;
}

// Opens the drive root that `root` names into `held`, or keeps it when it is the same one.
bool HoldRoot(TFileDescriptor& held, std::wstring& heldName, const std::wstring& root,
              std::vector<std::pair<std::string, TFileDescriptor>>& chain)
{
    if (held && heldName == root)
        return true;
    chain.clear();
    int error = 0;
    held.Reset(win::AdoptHandle(win::OpenFolderByPath(win::Narrow(root), error)));
    heldName = root;
    return static_cast<bool>(held);
}

} // namespace

bool FolderExists(const std::string& path)
{
    const DWORD a = AttributesAt(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (a & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

bool EntryExists(const std::string& path)
{
    return AttributesAt(path) != INVALID_FILE_ATTRIBUTES;
}

bool IdentityOf(int fd, TFolderId& id, bool& mountRoot)
{
    if (!win::IdentityOfHandle(win::HandleOf(fd), id.FDevice, id.FInode))
        return false;
    // A volume mounted in a folder is reached through a reparse point, which is never opened
    // as a folder here; a drive root is told by its path (IsVolumeRoot).
    mountRoot = false;
    return true;
}

int TParentOpener::OpenParent(const std::string& path, std::string& name)
{
    std::wstring root;
    std::vector<std::string_view> parts;
    if (!win::SplitAbsolute(path, root, parts) || parts.empty())
        return -1;
    name.assign(parts.back());
    parts.pop_back();
    static thread_local std::wstring heldRoot;
    if (!HoldRoot(FRoot, heldRoot, root, FChain))
        return -1;
    for (std::size_t i = KeepShared(FChain, parts); i < parts.size(); ++i) {
        const int at = FChain.empty() ? FRoot.Get() : FChain.back().second.Get();
        std::string part(parts[i]);
        int error = 0;
        TFileDescriptor fd = OpenFolderAt(at, part.c_str(), error);
        if (!fd)
            return -1;
        FChain.emplace_back(std::move(part), std::move(fd));
    }
    return FChain.empty() ? FRoot.Get() : FChain.back().second.Get();
}

TFolderMaker::TResult TFolderMaker::Make(const std::string& path, bool create)
{
    std::wstring root;
    std::vector<std::string_view> parts;
    if (!win::SplitAbsolute(path, root, parts))
        return TResult::Failed;
    static thread_local std::wstring heldRoot;
    if (!HoldRoot(FRoot, heldRoot, root, FChain))
        return TResult::Failed;
    bool created = false;
    for (std::size_t i = KeepShared(FChain, parts); i < parts.size(); ++i) {
        const int at = FChain.empty() ? FRoot.Get() : FChain.back().second.Get();
        std::string part(parts[i]);
        int error = 0;
        TFileDescriptor fd = OpenFolderAt(at, part.c_str(), error);
        bool madeHere = false;
        if (!fd && error == ENOENT && create) {
            // Made inside the open parent: a component swapped for a junction stops here. The
            // mode (FModeOf) has no meaning here: the folder inherits its access list until a
            // record gives its own back.
            fd.Reset(win::AdoptHandle(
                win::OpenRelative(win::HandleOf(at), part, win::TOpenKind::CreateFolder, error)));
            if (fd)
                created = madeHere = true;
            else if (error == EEXIST)
                fd = OpenFolderAt(at, part.c_str(), error);
        }
        if (!fd)
            return TResult::Failed;
        if (madeHere && FMade)
            FMade(path.substr(0, static_cast<std::size_t>(parts[i].data() - path.data()) +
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
    std::size_t pos = 0;
    while (pos < path.size()) {
        const std::size_t slash = path.find_first_of("/\\", pos + 1);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        const std::string prefix = path.substr(0, end);
        pos = end;
        if (prefix.empty() || prefix.ends_with('/') || prefix.ends_with('\\') ||
            prefix.ends_with(':'))
            continue; // a drive, or a doubled "/"
        const std::wstring wide = win::SystemPath(prefix);
        if (!::CreateDirectoryW(wide.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return FolderExists(path);
}

bool OpenParentFolder(const std::string& path, TFileDescriptor& parent, std::string& name)
{
    const auto isSep = [](char c) {
        return c == '/' || c == '\\';
    };
    std::size_t end = path.size();
    while (end > 0 && isSep(path[end - 1]))
        --end;
    if (end == 0 || path[end - 1] == ':')
        return false;
    const std::size_t slash = path.find_last_of("/\\", end - 1);
    const std::size_t from = slash == std::string::npos ? 0 : slash + 1;
    name.assign(path, from, end - from);
    if (name == "." || name == "..")
        return false;
    const std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, from);
    int error = 0;
    parent = OpenFolder(dir.c_str(), error);
    return static_cast<bool>(parent);
}

bool RemoveEmptyFolderAt(int parentFd, const char* name)
{
    int error = 0;
    HANDLE h =
        win::OpenRelative(win::HandleOf(parentFd), name, win::TOpenKind::DeleteFolder, error);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    // The system refuses to mark a folder that is not empty; it goes when the handle closes.
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    const bool marked = ::SetFileInformationByHandle(h, FileDispositionInfo, &disposition,
                                                     sizeof(disposition)) != 0;
    ::CloseHandle(h);
    return marked;
}

} // namespace platform
