// SPDX-License-Identifier: MIT
#include "platform/fs/DirStream.h"

#include "platform/fs/Descriptors.h"
#include "platform/fs/FolderInfo.h"
#include "platform/fs/win/DirListing.h"

#include <cerrno>
#include <memory>

namespace platform {

// Streams a folder's entries over the batch reader, with the descriptor and the reader held
// together in one heap state. Opening by path or relative to a parent ends in Adopt, which creates
// that state; Next draws from it until the listing ends, and Close frees it. A null state means
// closed: Next then returns false and Fd gives -1.
struct TDirState
{
    int FFd = -1;
    win::TBatchReader FReader;
    win::TBatchReader::TEntry FEntry;
    TDirState(int fd) : FFd(fd), FReader(win::HandleOf(fd)) {}
};

bool EntryTypeOf(int dirFd, const char* name, unsigned char dType, TEntryType& type)
{
    (void)dType; // listings here always carry the attributes
    const TFolderInfo info = StatAt(dirFd, name);
    if (info.FStatus == TInfoStatus::Vanished)
        return false;
    type = info.FIsLink ? TEntryType::Link : info.FIsFolder ? TEntryType::Folder : TEntryType::File;
    return true;
}

// The source is left with a null state, so the descriptor has one owner and is closed once.
TDirStream::TDirStream(TDirStream&& other) noexcept
    : FDir(std::exchange(other.FDir, nullptr)), FError(other.FError)
{
}

TDirStream& TDirStream::operator=(TDirStream&& other) noexcept
{
    // Without this test a self-move would close the very state it is about to take.
    if (this != &other) {
        Close();
        FDir = std::exchange(other.FDir, nullptr);
        FError = other.FError;
    }
    return *this;
}

TOpenStatus TDirStream::Open(const char* path)
{
    // Drops a folder opened earlier, so a failed open leaves the stream closed rather than on the
    // old folder.
    Close();
    int error = 0;
    TFileDescriptor fd = OpenFolder(path, error);
    if (!fd) {
        FError = error;
        return error == ENOENT ? TOpenStatus::Vanished : TOpenStatus::Failed;
    }
    // Release gives up ownership; otherwise the local's destructor would close the descriptor the
    // new state uses.
    return Adopt(fd.Release());
}

TOpenStatus TDirStream::OpenAt(int parentFd, const char* name)
{
    Close();
    int error = 0;
    TFileDescriptor fd = OpenFolderAt(parentFd, name, error);
    if (!fd) {
        FError = error;
        return error == ENOENT ? TOpenStatus::Vanished : TOpenStatus::Failed;
    }
    return Adopt(fd.Release());
}

TOpenStatus TDirStream::Adopt(int fd)
{
    FDir = new TDirState(fd);
    FError = 0;
    return TOpenStatus::Opened;
}

bool TDirStream::Next(TDirEntry& entry)
{
    if (FDir == nullptr)
        return false;
    if (!FDir->FReader.Next(FDir->FEntry)) {
        // 0 after a plain end of the listing, an errno value when it broke off, which is how a
        // caller tells the two apart.
        FError = FDir->FReader.Error();
        return false;
    }
    entry.FName = FDir->FEntry.FName;
    entry.FType = win::TypeOfAttributes(FDir->FEntry.FAttributes);
    return true;
}

int TDirStream::Fd() const
{
    return FDir != nullptr ? FDir->FFd : -1;
}

void TDirStream::Close()
{
    if (FDir != nullptr) {
        // Closes the descriptor at the end of this block, after the reader that uses its handle is
        // deleted.
        TFileDescriptor owner(FDir->FFd);
        delete FDir;
        FDir = nullptr;
    }
}

} // namespace platform
