// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// Mounts a small tmpfs (1 MiB unless `size` says otherwise, in mount's notation) on a folder
// for the life of the object (root only). Tests that need a second filesystem check Mounted()
// and skip with the reason otherwise.
class TMountGuard
{
public:
    explicit TMountGuard(const std::string& folder, const std::string& size = "1m");
    ~TMountGuard();
    TMountGuard(const TMountGuard&) = delete;
    TMountGuard& operator=(const TMountGuard&) = delete;

    bool Mounted() const { return FMounted; }
    const std::string& Why() const { return FWhy; }

    // Fills the mounted filesystem with a file named ".filler" until not one byte more fits.
    // False, with the reason in Why(), when it never became full.
    bool FillUp();

private:
    std::string FFolder;
    std::string FWhy;
    bool FMounted = false;
};
