// SPDX-License-Identifier: MIT
// The desktop Trash is not supported on Windows yet (the Recycle Bin is another layout):
// every move says there is no Trash, and nothing is touched.
#include "platform/fs/Trash.h"

#include <cerrno>
#include <string_view>

namespace platform {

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

TTrashStatus MoveToTrash(const std::string&, const std::string&, TTrashEntry& entry, int& error,
                         std::time_t)
{
    entry = {};
    error = ENOSYS;
    return TTrashStatus::NoTrash;
}

TTrashStatus RestoreFromTrash(const TTrashEntry&, const std::string&, int& error)
{
    error = ENOSYS;
    return TTrashStatus::Failed;
}

std::string TrashInfoPath(const std::string& path)
{
    static const char* const KHex = "0123456789ABCDEF";
    std::string out;
    for (const char c : path) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
            std::string_view("/-_.!~*'()").find(c) != std::string_view::npos) {
            out += c;
        } else {
            out += '%';
            out += KHex[b >> 4];
            out += KHex[b & 15];
        }
    }
    return out;
}

} // namespace platform
