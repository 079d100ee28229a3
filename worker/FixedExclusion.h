// SPDX-License-Identifier: MIT
#pragma once

#include <QHash>
#include <QString>

#include <cstdint>

// The folders that no scan reports and no removal removes, whatever the roots, the exclusion
// list or the ticks say: the system's own trees, "lost+found" at the root of a volume, the
// user's home and desktop folders, and the program's data folder with the folders above it.
//
// Paths are matched exactly (Linux names are case-sensitive), each with one trailing "/", by
// one hash lookup per folder. Built on the GUI thread and handed to the worker as an input of
// the scan and the removal; the worker only reads it while a job runs. Copies are cheap.
class TFixedExclusion
{
public:
    enum class TKind : std::uint8_t
    {
        None,
        // Never reported or removed, and content for the folder above it (which can therefore
        // never be emptied), but walked: empty folders inside it are found as usual.
        Folder,
        // Neither entered nor reported: content for the folder above it, like a hidden entry.
        Tree,
    };

    // The set for the user this process runs as, from HOME, the XDG user folders and
    // XDG_CONFIG_HOME, as the windows and the stores see them.
    static TFixedExclusion ForThisUser();

    // Adds an absolute path in any form ("/a/b", "/a/b/", "/a//b"), and its form with links
    // resolved where that differs. A tree stays a tree when the same path is added as a folder.
    void Add(const QString& path, TKind kind);

    // What `path` (absolute, ending in "/") is. `inVolumeRoot` tells whether the folder holding
    // it is the root of a mounted volume, where "lost+found" belongs to the filesystem checker.
    TKind Of(const QString& path, bool inVolumeRoot) const;
    // The same for a path given from outside a walk (a scan root, a removal entry), in any
    // form; looks up whether the folder above it is a volume root. Any thread.
    TKind OfGivenPath(const QString& path) const;

private:
    void AddExact(const QString& path, TKind kind);

    QHash<QString, TKind> FFolders;
};
