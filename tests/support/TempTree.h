// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

// A real temporary folder tree for tests, removed when the object goes. Paths given to the
// helpers are relative to its root and use "/". Names are bytes, so odd names can be made.
class TTempTree
{
public:
    TTempTree();
    ~TTempTree();

    // The root without a trailing "/", and with one (the form the worker's lists use).
    QString Root() const;
    QString RootSlash() const { return Root() + QLatin1Char('/'); }
    std::string RootBytes() const;
    // The absolute path of a relative one, as QString and as bytes.
    QString Path(const QString& relative) const;
    std::string Bytes(const std::string& relative) const;
    // The worker's found folders (each with its trailing "/") relative to the root, "." for the
    // root itself, in their order; a folder outside the tree fails the test.
    QStringList Relative(const QStringList& found) const;

    // Each creates what it names and any missing folders above it; they fail the test on error.
    void Dir(const std::string& relative);
    void File(const std::string& relative, const QByteArray& content = {});
    void Link(const std::string& relative, const std::string& target);
    bool Exists(const std::string& relative) const;
    bool IsFolder(const std::string& relative) const;

    // Lets any user walk the tree (for tests that run a child process as "nobody").
    void OpenToEveryone();

private:
    QTemporaryDir FDir;
};

// Whether this process runs as root (CI does: permission bits then do not stop a listing).
bool RunningAsRoot();
