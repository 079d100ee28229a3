// SPDX-License-Identifier: MIT
#pragma once

namespace platform {

// Whether the folder at `path` (links followed) lies on a pseudo filesystem: one the kernel
// makes up to show its own state (proc, sysfs, devtmpfs, cgroup, debugfs and the like). Such a
// tree holds no user folders, and its "empty folders" are kernel objects. False when the path
// cannot be looked up at all; the caller's own existence check says why.
bool IsOnPseudoFilesystem(const char* path);

} // namespace platform
