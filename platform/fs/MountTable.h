// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// What the mount table says of a mounted filesystem.
struct TMountEntry
{
    std::string FType;    // "ext4", "overlay", "btrfs"
    std::string FSource;  // "/dev/sda1", "overlay", "server:/export"
    std::string FOptions; // the filesystem's own options, comma-separated
};

// The entry of the filesystem with device number `device` (st_dev) in `mountInfo` (a file in
// the form of /proc/self/mountinfo). False when none has it. Every mount of one device is the
// same filesystem, so the first one found serves.
bool FindMount(std::uint64_t device, TMountEntry& entry,
               const char* mountInfo = "/proc/self/mountinfo");

} // namespace platform
