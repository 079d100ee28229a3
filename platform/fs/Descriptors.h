// SPDX-License-Identifier: MIT
#pragma once

#include "platform/fs/FileDescriptor.h"

#include <cstddef>

namespace platform {

// Raises the process's soft limit on open descriptors to its hard limit, as most file tools
// do: a walk holds one folder open per level, and a deep tree needs more than the usual 1024.
// Called once at start by the program and each tool. Quietly keeps the old limit on failure.
void RaiseDescriptorLimit();

// The process's soft limit on open descriptors (a large number when there is none).
std::size_t DescriptorLimit();

// Opens the folder at `path` for listing and lookups, links on the way followed; `error`
// receives errno on failure.
TFileDescriptor OpenFolder(const char* path, int& error);

// Opens the folder `name` inside the open folder `parentFd`, never following a final link.
TFileDescriptor OpenFolderAt(int parentFd, const char* name, int& error);

} // namespace platform
