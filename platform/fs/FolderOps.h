// SPDX-License-Identifier: MIT
#pragma once

#include "platform/fs/FileDescriptor.h"

#include <string>

namespace platform {

// Whether `path` names a folder; links are followed. A trailing "/" does not matter.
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

} // namespace platform
