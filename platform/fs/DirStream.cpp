// SPDX-License-Identifier: MIT
#include "platform/fs/DirStream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

namespace {

// Reads a folder entry by entry, giving each a name and a type. Both ways of opening close the old
// stream first and then hand the new descriptor to Adopt, which turns it into a directory stream.
// Next skips the dot entries and those that vanish meanwhile. FError keeps the errno of a failed
// open or read, so it can tell a broken listing from a finished one.
TOpenStatus StatusOf(int error)
{
    return error == ENOENT ? TOpenStatus::Vanished : TOpenStatus::Failed;
}

TEntryType TypeOfMode(mode_t mode)
{
    if (S_ISDIR(mode))
        return TEntryType::Folder;
    if (S_ISREG(mode))
        return TEntryType::File;
    if (S_ISLNK(mode))
        return TEntryType::Link;
    return TEntryType::Other;
}

// Tests whole names, so ".a" and "..." are still listed.
bool IsDotOrDotDot(const char* n)
{
    return n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0));
}

} // namespace

// False only when the entry is gone; another lookup failure still yields the entry, as Other.
bool EntryTypeOf(int dirFd, const char* name, unsigned char dType, TEntryType& type)
{
    switch (dType) {
    case DT_DIR:
        type = TEntryType::Folder;
        return true;
    case DT_REG:
        type = TEntryType::File;
        return true;
    case DT_LNK:
        type = TEntryType::Link;
        return true;
    case DT_UNKNOWN: {
        // Some filesystems do not fill d_type; only then is the entry looked up.
        struct stat st;
        // Looks at the link itself, so a link to a folder stays a Link.
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                return false;
            type = TEntryType::Other;
        } else {
            type = TypeOfMode(st.st_mode);
        }
        return true;
    }
    default:
        type = TEntryType::Other;
        return true;
    }
}

TDirStream::TDirStream(TDirStream&& other) noexcept : FDir(other.FDir), FError(other.FError)
{
    // Leaves one owner, so the stream is not closed twice.
    other.FDir = nullptr;
}

TDirStream& TDirStream::operator=(TDirStream&& other) noexcept
{
    if (this != &other) {
        Close();
        FDir = other.FDir;
        FError = other.FError;
        other.FDir = nullptr;
    }
    return *this;
}

TOpenStatus TDirStream::Open(const char* path)
{
    Close();
    int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return StatusOf(FError = errno);
    return Adopt(fd);
}

TOpenStatus TDirStream::OpenAt(int parentFd, const char* name)
{
    Close();
    int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return StatusOf(FError = errno);
    return Adopt(fd);
}

TOpenStatus TDirStream::Adopt(int fd)
{
    // Closes the descriptor if fdopendir fails; on success it must let go, because closedir closes
    // it.
    TFileDescriptor owner(fd);
    FDir = ::fdopendir(fd);
    if (FDir == nullptr) {
        FError = errno;
        return TOpenStatus::Failed;
    }
    owner.Release(); // the stream owns it now
    FError = 0;
    return TOpenStatus::Opened;
}

bool TDirStream::Next(TDirEntry& entry)
{
    if (FDir == nullptr)
        return false;
    for (;;) {
        // readdir returns null both at the end and on error and leaves errno alone at the end, so
        // a stale value would look like a failure.
        errno = 0;
        const dirent* e = ::readdir(FDir);
        if (e == nullptr) {
            FError = errno;
            return false;
        }
        if (IsDotOrDotDot(e->d_name))
            continue;
        TEntryType type;
        if (!EntryTypeOf(::dirfd(FDir), e->d_name, e->d_type, type))
            continue; // removed while we listed
        entry.FName = std::string_view(e->d_name);
        entry.FType = type;
        return true;
    }
}

int TDirStream::Fd() const
{
    return FDir != nullptr ? ::dirfd(FDir) : -1;
}

void TDirStream::Close()
{
    if (FDir != nullptr) {
        ::closedir(FDir);
        FDir = nullptr;
    }
}

} // namespace platform
