// SPDX-License-Identifier: MIT
#pragma once

#include "platform/fs/FileDescriptor.h"
#include "platform/fs/FolderInfo.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// Whether `path` names a real folder: a link to a folder is not one (the last component is not
// followed). A trailing "/" does not matter.
bool FolderExists(const std::string& path);

// Creates the folder at `path` and every missing folder above it (mkdir -p). True when a folder
// exists at `path` afterwards.
bool CreateFolderWithParents(const std::string& path);

// Opens the folder that holds the last component of `path` (links on the way are followed) and
// stores that component, without any trailing "/", in `name`. False if the path has no last
// component ("/", "") or its parent cannot be opened.
bool OpenParentFolder(const std::string& path, TFileDescriptor& parent, std::string& name);

// Removes the empty folder `name` inside the open folder `parentFd`; the kernel refuses a
// folder that is not empty. True if it was removed.
bool RemoveEmptyFolderAt(int parentFd, const char* name);

// Whether anything (a folder, a file, a link, dangling or not) is at `path`; the last component
// is not followed. A trailing "/" does not matter.
bool EntryExists(const std::string& path);

// The identity of the open folder `fd` and whether it is the root of a mounted filesystem.
// False when it cannot be asked.
bool IdentityOf(int fd, TFolderId& id, bool& mountRoot);

// Opens the parents of absolute paths one component at a time from "/", never following a link
// and never going up (".."), so a component swapped for a link cannot lead elsewhere. The
// folders opened for one path are kept and reused for the next path that shares them: paths in
// sorted order open each parent folder once. One thread at a time.
class TParentOpener
{
public:
    // The descriptor of the folder holding the last component of `path` (valid until the next
    // call), and that component, without any trailing "/", in `name`; -1 when the path is not
    // absolute, has no last component, holds "." or "..", or a folder on the way cannot be
    // opened as a real folder.
    int OpenParent(const std::string& path, std::string& name);

private:
    TFileDescriptor FRoot;
    std::vector<std::pair<std::string, TFileDescriptor>> FChain; // below "/", outermost first
};

// Re-creates folders of absolute paths one component at a time from "/": each component is
// opened without following a link, and a missing one is made inside its already open parent
// (mkdirat), so a component swapped for a link or a file stops the path there and nothing is
// made where the link leads. Open folders are kept for the next path that shares them, as
// TParentOpener keeps them. One thread at a time.
class TFolderMaker
{
public:
    enum class TResult
    {
        Existed, // every component was there, each a real folder
        Created, // some were missing and are made now
        Failed,  // a component is a link, a file or unreadable, or could not be made
    };

    // `path` must be absolute; empty components are skipped, "." and ".." fail. With `create`
    // false nothing is made: a missing component fails.
    TResult Make(const std::string& path, bool create = true);

    // Optional: the mode a component is made with, given the path up to it (0777 without it;
    // the umask narrows either), and a call for each component made, with the path up to it
    // and an O_PATH descriptor of it, valid during the call.
    std::function<unsigned(std::string_view prefix)> FModeOf;
    std::function<void(std::string_view prefix, int fd)> FMade;

private:
    TFileDescriptor FRoot;
    std::vector<std::pair<std::string, TFileDescriptor>> FChain; // below "/", outermost first
};

} // namespace platform
