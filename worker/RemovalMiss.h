// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// Why a folder handed to the removal is still there.
struct TRemovalMiss
{
    enum class TKind : std::uint8_t
    {
        NotEmpty,   // it holds a file, a link or a folder the scan did not find
        Changed,    // another folder is at its path now, or its way there changed
        Failed,     // the system refused to open or remove it: FError says why
        NotReached, // a stop came first
    };
    TKind FKind = TKind::NotEmpty;
    int FError = 0; // errno, for Failed
};
