// SPDX-License-Identifier: MIT
#pragma once

#include <sys/resource.h>

#include <algorithm>

// Lowers the process's descriptor limit while it lives: the folders the readers may keep open
// shrink with it (to none for 200 descriptors), so they open each folder again by its path.
class TDescriptorLimit
{
public:
    explicit TDescriptorLimit(rlim_t limit)
    {
        ::getrlimit(RLIMIT_NOFILE, &FOld);
        rlimit tight = FOld;
        tight.rlim_cur = std::min(limit, FOld.rlim_cur);
        FSet = ::setrlimit(RLIMIT_NOFILE, &tight) == 0;
    }
    ~TDescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &FOld); }
    TDescriptorLimit(const TDescriptorLimit&) = delete;
    TDescriptorLimit& operator=(const TDescriptorLimit&) = delete;
    bool Set() const { return FSet; }

private:
    rlimit FOld{};
    bool FSet = false;
};
