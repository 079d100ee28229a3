// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// Mounts a small tmpfs on a folder for the life of the object (root only). Tests that need a
// second filesystem check Mounted() and skip with the reason otherwise.
class TMountGuard
{
public:
    explicit TMountGuard(const std::string& folder);
    ~TMountGuard();
    TMountGuard(const TMountGuard&) = delete;
    TMountGuard& operator=(const TMountGuard&) = delete;

    bool Mounted() const { return FMounted; }
    const std::string& Why() const { return FWhy; }

private:
    std::string FFolder;
    std::string FWhy;
    bool FMounted = false;
};
