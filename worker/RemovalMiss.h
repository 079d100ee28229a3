// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <utility>

// Why a folder handed to the removal is still there.
struct TRemovalMiss
{
    enum class TKind : std::uint8_t
    {
        NotEmpty,     // it holds a file, a link or a folder the scan did not find
        Changed,      // another folder is at its path now, or its way there changed
        Failed,       // the system refused to open or remove it: FError says why
        NotReached,   // a stop came first
        JunkChanged,  // its junk file FName is not the file the scan found (another, or changed)
        JunkNotMoved, // its junk file FName could not go to the Trash: FError says why
    };
    TRemovalMiss() = default;
    TRemovalMiss(TKind kind, int error, std::string name = {})
        : FKind(kind), FError(error), FName(std::move(name))
    {
    }

    TKind FKind = TKind::NotEmpty;
    int FError = 0;    // errno, for Failed and JunkNotMoved
    std::string FName; // the junk file's name, for the junk kinds
};
