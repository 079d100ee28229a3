// SPDX-License-Identifier: MIT
#include "platform/fs/Descriptors.h"

#include "platform/fs/win/WinHandles.h"

#include <cstdio>

namespace platform {

namespace {
// The C run-time's descriptor table holds at most this many; a walk holds one per level.
constexpr int KRunTimeDescriptors = 2048;
} // namespace

void RaiseDescriptorLimit()
{
    ::_setmaxstdio(KRunTimeDescriptors); // a refusal keeps the old limit, which still works
}

std::size_t DescriptorLimit()
{
    return KRunTimeDescriptors;
}

TFileDescriptor OpenFolder(const char* path, int& error)
{
    return TFileDescriptor(win::AdoptHandle(win::OpenFolderByPath(path, error)));
}

TFileDescriptor OpenFolderAt(int parentFd, const char* name, int& error)
{
    if (parentFd == AT_FDCWD)
        return OpenFolder(name, error);
    TFileDescriptor fd(win::AdoptHandle(
        win::OpenRelative(win::HandleOf(parentFd), name, win::TOpenKind::Folder, error)));
    return fd;
}

} // namespace platform
