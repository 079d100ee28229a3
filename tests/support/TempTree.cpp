// SPDX-License-Identifier: MIT
#include "tests/support/TempTree.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes each folder that a "/" follows, from the top down, and leaves out the last component:
// "/t/a/b" makes "/t" and "/t/a", while "/t/a/b/" makes "/t/a/b" too. The search starts at 1 to
// pass over the leading "/".
void MakeParents(const std::string& path)
{
    for (std::size_t pos = path.find('/', 1); pos != std::string::npos;
         pos = path.find('/', pos + 1)) {
        const std::string prefix = path.substr(0, pos);
        if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST)
            ADD_FAILURE() << "mkdir " << prefix << ": " << std::strerror(errno);
    }
}

} // namespace

TTempTree::TTempTree()
{
    EXPECT_TRUE(FDir.isValid());
    // Qt cannot remove names that are not valid UTF-8; the destructor removes the tree by bytes.
    FDir.setAutoRemove(false);
}

TTempTree::~TTempTree()
{
    // Two walks: the first gives the owner full rights on folders, the second removes with
    // FTW_DEPTH, children before their folder, because remove takes a folder only when it is
    // empty. FTW_PHYS keeps both from following links out of the tree, FTW_MOUNT from entering
    // another filesystem.
    const std::string root = RootBytes();
    // Tests leave unreadable folders behind: open every folder first, then remove bottom-up.
    ::nftw(
        root.c_str(),
        [](const char* path, const struct stat* st, int, FTW*) {
            if (S_ISDIR(st->st_mode))
                ::chmod(path, 0700);
            return 0;
        },
        16, FTW_PHYS | FTW_MOUNT);
    ::nftw(
        root.c_str(),
        [](const char* path, const struct stat*, int, FTW*) {
            ::remove(path);
            // Zero keeps the walk going, so one entry that cannot be removed does not stop the
            // rest.
            return 0;
        },
        16, FTW_PHYS | FTW_MOUNT | FTW_DEPTH);
}

QString TTempTree::Root() const
{
    // Links are resolved, so the paths match those of code that reports real paths even when the
    // temporary folder is reached through a link.
    return QDir(FDir.path()).canonicalPath();
}

std::string TTempTree::RootBytes() const
{
    return QFile::encodeName(Root()).toStdString();
}

QString TTempTree::Path(const QString& relative) const
{
    return relative.isEmpty() ? Root() : Root() + QLatin1Char('/') + relative;
}

QStringList TTempTree::Relative(const QStringList& found) const
{
    const QString root = RootSlash();
    QStringList out;
    for (const QString& p : found) {
        EXPECT_TRUE(p.startsWith(root)) << p.toStdString();
        // With the root "/t/", "/t/a/b/" becomes "a/b/" and then "a/b"; "/t/" itself becomes empty
        // and is given as ".".
        const QString rel = p.mid(root.size());
        out.append(rel.isEmpty() ? QStringLiteral(".") : rel.chopped(1));
    }
    return out;
}

std::string TTempTree::Bytes(const std::string& relative) const
{
    return relative.empty() ? RootBytes() : RootBytes() + "/" + relative;
}

void TTempTree::Dir(const std::string& relative)
{
    // The trailing "/" makes MakeParents create the last folder as well.
    const std::string path = Bytes(relative) + "/";
    MakeParents(path);
}

void TTempTree::File(const std::string& relative, const QByteArray& content)
{
    const std::string path = Bytes(relative);
    MakeParents(path);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path << ": " << std::strerror(errno);
    if (!content.isEmpty()) {
        EXPECT_EQ(::write(fd, content.constData(), static_cast<std::size_t>(content.size())),
                  content.size());
    }
    ::close(fd);
}

void TTempTree::Link(const std::string& relative, const std::string& target)
{
    // Only the link's own place is relative to the root; `target` is stored as given and need not
    // exist.
    const std::string path = Bytes(relative);
    MakeParents(path);
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0) << path << ": " << std::strerror(errno);
}

bool TTempTree::Exists(const std::string& relative) const
{
    struct stat st;
    // lstat looks at the link itself, so a dangling link exists too.
    return ::lstat(Bytes(relative).c_str(), &st) == 0;
}

bool TTempTree::IsFolder(const std::string& relative) const
{
    struct stat st;
    // A link to a folder is not a folder here.
    return ::lstat(Bytes(relative).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void TTempTree::OpenToEveryone()
{
    // QTemporaryDir makes its folder for the owner alone.
    ASSERT_EQ(::chmod(RootBytes().c_str(), 0755), 0);
}

bool RunningAsRoot()
{
    return ::geteuid() == 0;
}
