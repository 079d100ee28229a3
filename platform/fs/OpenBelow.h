// SPDX-License-Identifier: MIT
#pragma once

#include "platform/fs/FileDescriptor.h"

namespace platform {

// Opens the folder at `relative` ("a/b/c", no "." or ".." components, no leading "/") below the
// open folder `baseFd`, following no link on the way: a link swapped into the path fails the
// open (ELOOP) instead of leading elsewhere. An empty `relative` opens `baseFd`'s folder again.
// `error` receives errno on failure. For walks that cannot afford to hold every parent open.
TFileDescriptor OpenFolderBelow(int baseFd, const char* relative, int& error);

// The same one component at a time, for kernels and sandboxes without openat2(2).
TFileDescriptor OpenFolderBelowStepByStep(int baseFd, const char* relative, int& error);

} // namespace platform
