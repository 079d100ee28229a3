// SPDX-License-Identifier: MIT
#include "platform/fs/MountTable.h"

namespace platform {

bool FindMount(std::uint64_t device, TMountEntry& entry, const char* mountInfo)
{
    // Windows has no mount table of this form; volumes are drives.
    (void)device;
    (void)entry;
    (void)mountInfo;
    return false;
}

} // namespace platform
