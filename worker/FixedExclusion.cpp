// SPDX-License-Identifier: MIT
#include "worker/FixedExclusion.h"

#include "common/AppFrame_New.h"
#include "platform/KnownFolders.h"
#include "platform/fs/FolderInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace {

// The system's own trees: the distribution and the running system keep their folders there,
// empty ones included (package databases, spool and lock folders, mount points).
#ifdef _WIN32
// On Windows they lie on the system drive; the Windows folder itself is added by its real name.
constexpr const char* KSystemTrees[] = {
    "Windows",     "Program Files", "Program Files (x86)",
    "ProgramData", "$Recycle.Bin",  "System Volume Information",
    "Recovery",    "PerfLogs",
};
#else
constexpr const char* KSystemTrees[] = {
    "bin",  "boot", "dev",  "etc",  "lib", "lib32", "lib64", "libx32", "opt",
    "proc", "run",  "sbin", "snap", "srv", "sys",   "tmp",   "usr",    "var",
};
// The data the machine serves, which its administrator owns: no walk enters it from above,
// but a root at or below it is the administrator's own choice.
constexpr const char* KServedTree = "srv";
#endif

QString WithSlash(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    return clean.endsWith(u'/') ? clean : clean + u'/';
}

bool IsVolumeRootLostAndFound(const QString& folder)
{
    return folder.endsWith(QLatin1String("/lost+found/")) &&
           platform::IsVolumeRoot(QFile::encodeName(folder + QStringLiteral("..")).toStdString());
}

} // namespace

TFixedExclusion TFixedExclusion::ForThisUser()
{
#ifdef QUILLET_TEST_SEAMS
    const QString testRoot = qEnvironmentVariable("QUILLET_TEST_SYSTEM_ROOT");
    // The system drive's root on Windows, "/" elsewhere.
    return ForThisUser(QDir::isAbsolutePath(testRoot) ? testRoot : QDir::rootPath());
#else
    return ForThisUser(QDir::rootPath());
#endif
}

TFixedExclusion TFixedExclusion::ForThisUser(const QString& systemRoot)
{
    TFixedExclusion fixed;
    const QString base = WithSlash(systemRoot);
    for (const char* tree : KSystemTrees)
        fixed.Add(base + QLatin1String(tree), TKind::Tree, TNote::SystemFolder);
#ifdef _WIN32
    const QString windows = platform::KnownFolderPath(platform::TKnownFolder::Windows);
    if (!windows.isEmpty() && systemRoot == QDir::rootPath())
        fixed.Add(windows, TKind::Tree, TNote::SystemFolder);
#else
    fixed.AddServedTree(base + QLatin1String(KServedTree));
#endif

    fixed.AddHome(QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
    // The desktop's own folders: the desktop and file manager expect them, empty or not.
    for (QStandardPaths::StandardLocation location :
         {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation,
          QStandardPaths::DownloadLocation, QStandardPaths::MusicLocation,
          QStandardPaths::PicturesLocation, QStandardPaths::MoviesLocation,
          QStandardPaths::TemplatesLocation, QStandardPaths::PublicShareLocation})
        fixed.Add(QStandardPaths::writableLocation(location), TKind::Folder, TNote::DesktopFolder);

    // The stores live in the data folder; the folders above it hold it.
    const TAppFrame frame;
    if (!frame.FAppDataPath.isEmpty()) {
        QString folder =
            QDir::cleanPath(frame.FAppDataPath + QStringLiteral("/Corvana/Brightwell V6/Quillet"));
        fixed.Add(folder, TKind::Tree, TNote::DataFolder);
        for (;;) {
            const qsizetype slash = folder.lastIndexOf(u'/');
            if (slash <= 0)
                break;
            folder.truncate(slash);
            fixed.Add(folder, TKind::Folder, TNote::DataFolder);
        }
    }
    return fixed;
}

void TFixedExclusion::Add(const QString& path, TKind kind, TNote note)
{
    if (!QDir::isAbsolutePath(path))
        return;
    AddExact(WithSlash(path), kind, note);
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (!resolved.isEmpty())
        AddExact(WithSlash(resolved), kind, note);
}

void TFixedExclusion::AddHome(const QString& path)
{
    if (!QDir::isAbsolutePath(path) || WithSlash(path) == QLatin1String("/"))
        return;
    Add(path, TKind::Folder, TNote::HomeFolder);
    FHomes.append(WithSlash(path));
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (!resolved.isEmpty() && WithSlash(resolved) != FHomes.back())
        FHomes.append(WithSlash(resolved));
    for (const QString& home : FHomes)
        OpenWayTo(home);
}

void TFixedExclusion::OpenWayTo(const QString& home)
{
    // The outermost tree above the home: from there down to the home's parent the walk goes in,
    // but no further than the way.
    qsizetype top = -1;
    for (qsizetype slash = home.indexOf(u'/', 1); slash > 0 && slash < home.size() - 1;
         slash = home.indexOf(u'/', slash + 1)) {
        if (FFolders.value(home.left(slash + 1)).FKind == TKind::Tree) {
            top = slash;
            break;
        }
    }
    if (top < 0)
        return;
    for (qsizetype slash = top; slash > 0 && slash < home.size() - 1;
         slash = home.indexOf(u'/', slash + 1)) {
        const QString way = home.left(slash + 1);
        TEntry& entry = FFolders[way];
        if (entry.FKind != TKind::Tree && FPassages.contains(way))
            continue;
        // No note for such a root: its scan finds the home's empty folders.
        entry = {TKind::Folder, TNote::None};
        FPassages.insert(way);
    }
}

void TFixedExclusion::AddServedTree(const QString& path)
{
    if (!QDir::isAbsolutePath(path))
        return;
    FServed.insert(WithSlash(path));
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (!resolved.isEmpty())
        FServed.insert(WithSlash(resolved));
}

void TFixedExclusion::AddExact(const QString& path, TKind kind, TNote note)
{
    if (path == QLatin1String("/"))
        return; // a volume root: never reported anyway, and never a folder to protect
    TEntry& known = FFolders[path];
    if (known.FKind == TKind::Tree)
        return;
    // The first reason stays (the home before a data folder's parents), unless it now becomes
    // a tree.
    if (known.FKind == TKind::None || kind == TKind::Tree)
        known.FNote = note;
    known.FKind = kind;
}

TFixedExclusion::TEntry TFixedExclusion::Lookup(const QString& path, bool inVolumeRoot) const
{
    if (inVolumeRoot && path.endsWith(QLatin1String("/lost+found/")))
        return {TKind::Tree, TNote::SystemFolder};
    const auto known = FFolders.constFind(path);
    if (known != FFolders.cend())
        return *known;
    // Inside a tree the walk follows only the way to a home: everything beside it is the tree.
    if (!FPassages.isEmpty()) {
        const qsizetype slash = path.lastIndexOf(u'/', path.size() - 2);
        if (slash > 0 && FPassages.contains(path.left(slash + 1)))
            return {TKind::Tree, TNote::InSystemFolder};
    }
    return {};
}

TFixedExclusion::TKind TFixedExclusion::Of(const QString& path, bool inVolumeRoot) const
{
    return Lookup(path, inVolumeRoot).FKind;
}

TFixedExclusion::TEntry TFixedExclusion::OfGiven(const QString& path) const
{
    const QString folder = WithSlash(path);
    if (FServed.contains(folder))
        return {TKind::Folder, TNote::None}; // kept itself, like a volume root, and walked
    const TEntry own = Lookup(folder, IsVolumeRootLostAndFound(folder));
    if (own.FKind == TKind::Tree)
        return own;
    // A walk never enters a tree, so only a path from outside can lie inside one: each folder
    // above it is looked up, the nearest first.
    for (qsizetype slash = folder.lastIndexOf(u'/', folder.size() - 2); slash > 0;
         slash = folder.lastIndexOf(u'/', slash - 1)) {
        const QString above = folder.left(slash + 1);
        if (FServed.contains(above))
            break; // below the served tree, a root is judged as anywhere else
        const TEntry entry = Lookup(above, IsVolumeRootLostAndFound(above));
        if (entry.FKind != TKind::Tree)
            continue;
        const bool inHome = std::any_of(FHomes.cbegin(), FHomes.cend(), [&](const QString& home) {
            return home.size() > above.size() && home.startsWith(above) && folder.startsWith(home);
        });
        if (inHome)
            break; // the home's own folders are judged as outside every tree
        return {TKind::Tree,
                entry.FNote == TNote::SystemFolder ? TNote::InSystemFolder : entry.FNote};
    }
    return own;
}

TFixedExclusion::TKind TFixedExclusion::OfGivenPath(const QString& path) const
{
    return OfGiven(path).FKind;
}

TFixedExclusion::TNote TFixedExclusion::NoteOf(const QString& path) const
{
    const TEntry entry = OfGiven(path);
    return entry.FKind == TKind::None ? TNote::None : entry.FNote;
}
