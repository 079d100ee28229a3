// SPDX-License-Identifier: MIT
#include "tests/support/MountGuard.h"

// Mounts nothing and leaves FMounted false; Why() then gives a test its reason to skip.
TMountGuard::TMountGuard(const std::string& folder, const std::string& size) : FFolder(folder)
{
    (void)size;
    FWhy = "a small volume of its own is not mounted on Windows yet";
}

TMountGuard::~TMountGuard() = default;

bool TMountGuard::FillUp()
{
    return false;
}
