// SPDX-License-Identifier: MIT
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>

// The folders that no scan reports and no removal removes, whatever the roots, the exclusion
// list or the ticks say: the system's own trees and everything inside them, "lost+found" at the
// root of a volume, the user's home and desktop folders, and the program's data folder with the
// folders above it. The user's home is the one exception inside a tree (a home under
// /var/home): below it, folders are judged as anywhere else, and a walk from above enters the
// tree along the way to the home, and nowhere else in it. The served tree (/srv) is never
// entered from above, but a root at or below it is scanned as anywhere else.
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

    // Why a folder given from outside a walk (a scan root) is kept, for the message that says
    // so before the scan.
    enum class TNote : std::uint8_t
    {
        None,
        SystemFolder,   // one of the system's trees itself, or a volume's "lost+found"
        InSystemFolder, // inside one of them: nothing there is reported
        HomeFolder,
        DesktopFolder, // one of the desktop's own folders: Documents, Downloads and the like
        DataFolder,    // the data folder, a folder inside it or one of the folders above it
    };

    // The set for the user this process runs as, from HOME, the XDG user folders and
    // XDG_CONFIG_HOME, as the windows and the stores see them. The system's trees lie below
    // `systemRoot`: "/" but in tests, which point it at a tree of their own; without it, below
    // QUILLET_TEST_SYSTEM_ROOT when that is set in a build with QUILLET_TEST_SEAMS (the tests'),
    // else below "/".
    static TFixedExclusion ForThisUser();
    static TFixedExclusion ForThisUser(const QString& systemRoot);

    // Adds an absolute path in any form ("/a/b", "/a/b/", "/a//b"), and its form with links
    // resolved where that differs. A tree stays a tree when the same path is added as a folder.
    void Add(const QString& path, TKind kind, TNote note = TNote::None);
    // The user's home: kept itself, and what lies below it is judged as outside every tree. A
    // tree that holds it (added before) is opened along the way to it.
    void AddHome(const QString& path);
    // A tree (added as one) whose inside a root at or below it may scan: the root itself is kept.
    void AddServedTree(const QString& path);

    // What `path` (absolute, ending in "/") is, met by a walk that entered its parent.
    // `inVolumeRoot` tells whether the folder holding it is the root of a mounted volume, where
    // "lost+found" belongs to the filesystem checker.
    TKind Of(const QString& path, bool inVolumeRoot) const;
    // The same for a path given from outside a walk (a scan root, a removal entry), in any
    // form: a folder inside a tree is part of it. Looks up whether a "lost+found" on the way
    // lies at a volume root. Any thread.
    TKind OfGivenPath(const QString& path) const;
    // Why OfGivenPath keeps `path`; None when it does not.
    TNote NoteOf(const QString& path) const;

private:
    struct TEntry
    {
        TKind FKind = TKind::None;
        TNote FNote = TNote::None;
    };

    void AddExact(const QString& path, TKind kind, TNote note);
    // Turns the folders from the outermost tree above `home` down to its parent into folders
    // the walk enters, whose other sub-folders stay part of the tree.
    void OpenWayTo(const QString& home);
    TEntry Lookup(const QString& path, bool inVolumeRoot) const;
    TEntry OfGiven(const QString& path) const;

    QHash<QString, TEntry> FFolders;
    QStringList FHomes;      // each ending in "/"
    QSet<QString> FPassages; // the folders inside a tree on the way to a home
    QSet<QString> FServed;   // trees a root at or below may scan
};
