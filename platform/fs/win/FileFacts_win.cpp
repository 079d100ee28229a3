// SPDX-License-Identifier: MIT
// Windows keeps its own recycle bin, which this layer does not reach: a junk file found there is
// content (never moved anywhere), and nothing goes to a Trash.
#include "platform/fs/FileFacts.h"
#include "platform/fs/Trash.h"

#include <cerrno>

namespace platform {

TFileLookUp LookUpFileAt(int, const char*, TFileFacts&, int& error)
{
    error = ENOSYS;
    return TFileLookUp::Failed;
}

bool SetFileTimes(const char*, const TFileFacts&, int& error)
{
    error = ENOSYS;
    return false;
}

std::string HomeTrashPath()
{
    return {};
}

TTrashStatus FindTrashFor(const std::string&, const std::string&, std::string& trash,
                          std::string& topdir, int& error)
{
    trash.clear();
    topdir.clear();
    error = ENOSYS;
    return TTrashStatus::NoTrash;
}

TTrashStatus MoveToTrash(const std::string&, const std::string&, TTrashEntry&, int& error,
                         std::time_t, bool)
{
    error = ENOSYS;
    return TTrashStatus::NoTrash;
}

bool SyncTrash(const std::string&, int& error)
{
    error = ENOSYS;
    return false;
}

TTrashStatus RestoreFromTrash(const TTrashEntry&, const std::string&, int& error)
{
    error = ENOSYS;
    return TTrashStatus::Failed;
}

std::string TrashInfoPath(const std::string& path)
{
    return path;
}

} // namespace platform
