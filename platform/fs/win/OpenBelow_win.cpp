// SPDX-License-Identifier: MIT
#include "platform/fs/OpenBelow.h"

#include "platform/fs/Descriptors.h"
#include "platform/fs/win/WinHandles.h"

#include <cerrno>
#include <string>
#include <string_view>

namespace platform {

// Opens a folder below a base folder one path part at a time, each part relative to the folder
// opened just before it. OpenFolderBelow only forwards to OpenFolderBelowStepByStep, which splits
// on "/", refuses dot parts with EINVAL and hands each name to OpenFolderAt. baseFd is borrowed
// and stays open for the caller.
TFileDescriptor OpenFolderBelowStepByStep(int baseFd, const char* relative, int& error)
{
    const std::string_view rest(relative);
    TFileDescriptor current;
    int at = baseFd;
    std::size_t pos = 0;
    bool any = false;
    while (pos <= rest.size()) {
        std::size_t end = rest.find('/', pos);
        if (end == std::string_view::npos)
            end = rest.size();
        const std::string part(rest.substr(pos, end - pos));
        // For "a/b" the parts start at 0 and 2, then pos becomes 4, past the size of 3, and the
        // loop ends.
        pos = end + 1;
        if (part.empty())
            continue;
        if (part == "." || part == "..") {
            error = EINVAL;
            return {};
        }
        TFileDescriptor next = OpenFolderAt(at, part.c_str(), error);
        if (!next)
            return {};
        current = std::move(next);
        at = current.Get();
        any = true;
    }
    // Paths such as "" or "/" open nothing and fall through to the duplicate.
    if (any)
        return current;
    // The base folder again, as a descriptor of its own.
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (!::DuplicateHandle(::GetCurrentProcess(), win::HandleOf(baseFd), ::GetCurrentProcess(),
                           &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        error = win::ErrnoOfError(::GetLastError());
        return {};
    }
    return TFileDescriptor(win::AdoptHandle(copy));
}

TFileDescriptor OpenFolderBelow(int baseFd, const char* relative, int& error)
{
    // Every step is handle-relative and refuses reparse points, as openat2's RESOLVE_NO_SYMLINKS.
    return OpenFolderBelowStepByStep(baseFd, relative, error);
}

} // namespace platform
