// SPDX-License-Identifier: MIT
#include "platform/fs/FileSystemKind.h"

namespace platform {

bool IsOnPseudoFilesystem(const char* path)
{
    // Every Windows volume holds real folders.
    (void)path;
    return false;
}

} // namespace platform
