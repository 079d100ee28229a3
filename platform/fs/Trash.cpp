// SPDX-License-Identifier: MIT
#include "platform/fs/Trash.h"

#include "platform/fs/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace platform {

namespace {

std::string Parent(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The device of `path` or, when it does not exist yet, of the nearest folder above it.
bool DeviceOfNearest(std::string path, dev_t& device)
{
    struct stat st;
    while (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT || path == "/" || path.empty())
            return false;
        path = Parent(path);
    }
    device = st.st_dev;
    return true;
}

// The root of the volume that holds `folder` (a real, absolute folder on device `device`): the
// highest folder above it on the same device.
std::string TopDirOf(std::string folder, dev_t device)
{
    while (folder != "/") {
        const std::string up = Parent(folder);
        struct stat st;
        if (::stat(up.c_str(), &st) != 0 || st.st_dev != device)
            break;
        folder = up;
    }
    return folder;
}

// Makes `path` a folder of ours (0700) when nothing is there, and checks that what is there is
// a real folder owned by this user: a link is refused, never followed.
bool OwnFolder(const std::string& path, int& error)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        error = errno;
        return false;
    }
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
        error = errno;
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        error = S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR;
        return false;
    }
    return true;
}

// Parents of the home Trash are made as mkdir -p would, for a new account's first trashing.
bool MakeParents(const std::string& path)
{
    const std::string up = Parent(path);
    struct stat st;
    if (up == path || ::stat(up.c_str(), &st) == 0)
        return true;
    return MakeParents(up) && (::mkdir(up.c_str(), 0700) == 0 || errno == EEXIST);
}

bool UsableAdminTrash(const std::string& topdir)
{
    struct stat st;
    return ::lstat((topdir + "/.Trash").c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           (st.st_mode & S_ISVTX) != 0;
}

std::string DeletionDate(std::time_t now)
{
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return std::string(text, n);
}

bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A rename that never replaces what is at the target.
bool RenameNoReplace(int fromDir, const char* from, int toDir, const char* to)
{
    if (::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A filesystem without the flag: look first. Only this user writes its own Trash.
    struct stat st;
    if (::fstatat(toDir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(fromDir, from, toDir, to) == 0;
}

TFileDescriptor OpenFolderNoFollow(const std::string& path)
{
    return TFileDescriptor(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// "Name", then "Name.2", "Name.3" and so on.
std::string Candidate(const std::string& name, int n)
{
    return n == 1 ? name : name + "." + std::to_string(n);
}

} // namespace

std::string HomeTrashPath()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/')
        return std::string(data) + "/Trash";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.local/share/Trash";
    return {};
}

std::string TrashInfoPath(const std::string& path)
{
    static const char KHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') ||
                           std::string_view("/-_.!~*'()").find(ch) != std::string_view::npos;
        if (plain) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(KHex[c >> 4]);
            out.push_back(KHex[c & 15]);
        }
    }
    return out;
}

TTrashStatus FindTrashFor(const std::string& path, const std::string& homeTrash, std::string& trash,
                          std::string& topdir, int& error)
{
    trash.clear();
    topdir.clear();
    error = 0;
    struct stat file;
    if (::lstat(path.c_str(), &file) != 0) {
        error = errno;
        return TTrashStatus::Failed;
    }
    dev_t homeDevice = 0;
    if (!homeTrash.empty() && DeviceOfNearest(homeTrash, homeDevice) && homeDevice == file.st_dev) {
        if (!MakeParents(homeTrash) || !OwnFolder(homeTrash, error)) {
            if (error == 0)
                error = errno;
            return TTrashStatus::NoTrash;
        }
        trash = homeTrash;
    } else {
        const std::string top = TopDirOf(Parent(path), file.st_dev);
        const std::string uid = std::to_string(::geteuid());
        const std::string admin = top == "/" ? "/.Trash" : top + "/.Trash";
        int adminError = 0;
        if (UsableAdminTrash(top) && OwnFolder(admin + "/" + uid, adminError)) {
            trash = admin + "/" + uid;
        } else {
            const std::string own = (top == "/" ? std::string() : top) + "/.Trash-" + uid;
            if (!OwnFolder(own, error))
                return TTrashStatus::NoTrash;
            trash = own;
        }
        topdir = top;
    }
    for (const char* sub : {"/files", "/info"})
        if (!OwnFolder(trash + sub, error))
            return TTrashStatus::NoTrash;
    return TTrashStatus::Done;
}

TTrashStatus MoveToTrash(const std::string& path, const std::string& homeTrash, TTrashEntry& entry,
                         int& error, std::time_t now, bool syncRecord)
{
    error = 0;
    std::string trash;
    std::string topdir;
    const TTrashStatus found = FindTrashFor(path, homeTrash, trash, topdir, error);
    if (found != TTrashStatus::Done)
        return found;
    const TFileDescriptor from = OpenFolderNoFollow(Parent(path));
    if (!from) {
        error = errno;
        return TTrashStatus::Failed;
    }
    const TFileDescriptor files = OpenFolderNoFollow(trash + "/files");
    const TFileDescriptor info = OpenFolderNoFollow(trash + "/info");
    if (!files || !info) {
        error = errno;
        return TTrashStatus::NoTrash;
    }
    // Path= is relative to the volume's root in a volume's Trash, so that the volume can be
    // mounted elsewhere and still restore.
    std::string recorded = path;
    if (!topdir.empty())
        recorded = topdir == "/" ? path.substr(1) : path.substr(topdir.size() + 1);
    const std::string record = "[Trash Info]\nPath=" + TrashInfoPath(recorded) +
                               "\nDeletionDate=" + DeletionDate(now) + "\n";
    const std::string base = BaseName(path);
    // Most junk has one of a few names: the next free number of a name is remembered, so that
    // the thousandth Thumbs.db does not try a thousand names first. Only a hint: the record's
    // exclusive creation decides.
    thread_local std::unordered_map<std::string, int> nextFree;
    if (nextFree.size() > 4096)
        nextFree.clear(); // many names, each trashed once: nothing worth remembering
    int& hint = nextFree[trash + '/' + base];
    for (int n = std::max(hint, 1);; ++n) {
        hint = n + 1;
        const std::string name = Candidate(base, n);
        const std::string infoName = name + ".trashinfo";
        // The record claims the name: whoever creates it first owns it.
        const int fd = ::openat(info.Get(), infoName.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST && n < 100000)
                continue;
            error = errno;
            return TTrashStatus::Failed;
        }
        const bool written = WriteAll(fd, record) && (!syncRecord || ::fsync(fd) == 0);
        const int writeError = errno;
        const bool closed = ::close(fd) == 0;
        if (!written || !closed) {
            error = !written ? writeError : errno;
            ::unlinkat(info.Get(), infoName.c_str(), 0);
            return TTrashStatus::Failed;
        }
        if (RenameNoReplace(from.Get(), base.c_str(), files.Get(), name.c_str())) {
            entry.FTrash = trash;
            entry.FName = name;
            return TTrashStatus::Done;
        }
        const int renameError = errno;
        ::unlinkat(info.Get(), infoName.c_str(), 0);
        if (renameError == EEXIST)
            continue; // a file left in files/ without its record: another name
        error = renameError;
        return TTrashStatus::Failed;
    }
}

bool SyncTrash(const std::string& trash, int& error)
{
    const TFileDescriptor fd = OpenFolderNoFollow(trash + "/info");
    if (!fd || ::syncfs(fd.Get()) != 0) {
        error = errno;
        return false;
    }
    error = 0;
    return true;
}

TTrashStatus RestoreFromTrash(const TTrashEntry& entry, const std::string& path, int& error)
{
    error = 0;
    const TFileDescriptor files = OpenFolderNoFollow(entry.FTrash + "/files");
    const TFileDescriptor to = OpenFolderNoFollow(Parent(path));
    if (!files || !to) {
        error = errno;
        return !files && error == ENOENT ? TTrashStatus::Missing : TTrashStatus::Failed;
    }
    struct stat st;
    if (::fstatat(files.Get(), entry.FName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        error = errno;
        return errno == ENOENT ? TTrashStatus::Missing : TTrashStatus::Failed;
    }
    const std::string base = BaseName(path);
    if (!RenameNoReplace(files.Get(), entry.FName.c_str(), to.Get(), base.c_str())) {
        error = errno;
        return error == EEXIST ? TTrashStatus::PathTaken : TTrashStatus::Failed;
    }
    if (::unlink(entry.InfoPath().c_str()) != 0 && errno != ENOENT) {
        error = errno; // the file is back; only its record stayed
        return TTrashStatus::Failed;
    }
    return TTrashStatus::Done;
}

} // namespace platform
