// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// Whether the block device holding filesystem `device` (st_dev) says it is a rotational disk,
// where reading many folders at once only makes the heads seek. False when it cannot tell.
bool IsOnRotationalDisk(std::uint64_t device);

// How many readers a scan of folders on `devices` should use: one per hardware thread, at most
// 16, and just one when any of them lies on a rotational disk.
int DefaultReaderCount(const std::vector<std::uint64_t>& devices);

} // namespace platform
