// SPDX-License-Identifier: MIT
// The test tree on Windows, through Qt: names are UTF-8 there, and links need rights a test
// cannot count on.
#include "tests/support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

TTempTree::TTempTree()
{
    EXPECT_TRUE(FDir.isValid());
    // The destructor's body removes the tree. FDir is destroyed after that body and, with this
    // off, does not try again.
    FDir.setAutoRemove(false);
}

TTempTree::~TTempTree()
{
    QDir(FDir.path()).removeRecursively();
}

QString TTempTree::Root() const
{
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
    // With the root "C:/T/", a found "C:/T/a/b/" becomes "a/b/" and then "a/b", while "C:/T/"
    // itself leaves nothing and becomes ".". The last character is cut unseen, so each found path
    // must end with "/". A path outside the root fails the test but still adds an entry.
    const QString root = RootSlash();
    QStringList out;
    for (const QString& p : found) {
        EXPECT_TRUE(p.startsWith(root)) << p.toStdString();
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
    EXPECT_TRUE(QDir().mkpath(QFile::decodeName(Bytes(relative).c_str()))) << relative;
}

void TTempTree::File(const std::string& relative, const QByteArray& content)
{
    const QString path = QFile::decodeName(Bytes(relative).c_str());
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // ASSERT_TRUE returns from File alone, so the calling test goes on after the failure. Opening
    // already makes the file, so empty content needs no write.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << relative;
    if (!content.isEmpty()) {
        EXPECT_EQ(file.write(content), content.size());
    }
}

void TTempTree::Link(const std::string& relative, const std::string& target)
{
    (void)target;
    GTEST_SKIP() << "symbolic links are not made by the Windows test tree: " << relative;
}

bool TTempTree::Exists(const std::string& relative) const
{
    const QFileInfo info(QFile::decodeName(Bytes(relative).c_str()));
    // exists() follows a link, so a link whose target is gone counts only through isSymLink().
    return info.exists() || info.isSymLink();
}

bool TTempTree::IsFolder(const std::string& relative) const
{
    const QFileInfo info(QFile::decodeName(Bytes(relative).c_str()));
    // isDir() is also true for a link to a folder. Junctions need their own check, as isSymLink()
    // does not report them.
    return info.isDir() && !info.isSymLink() && !info.isJunction();
}

void TTempTree::OpenToEveryone() {}

bool RunningAsRoot()
{
    return false;
}
