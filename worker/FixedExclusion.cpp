// SPDX-License-Identifier: MIT
#include "worker/FixedExclusion.h"

#include "common/AppFrame_New.h"
#include "platform/fs/FolderInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// The system's own trees: the distribution and the running system keep their folders there,
// empty ones included (package databases, spool and lock folders, mount points).
constexpr const char* KSystemTrees[] = {
    "/bin",  "/boot", "/dev",  "/etc",  "/lib", "/lib32", "/lib64", "/libx32", "/opt",
    "/proc", "/run",  "/sbin", "/snap", "/srv", "/sys",   "/tmp",   "/usr",    "/var",
};

QString WithSlash(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    return clean.endsWith(u'/') ? clean : clean + u'/';
}

} // namespace

TFixedExclusion TFixedExclusion::ForThisUser()
{
    TFixedExclusion fixed;
    for (const char* tree : KSystemTrees)
        fixed.Add(QString::fromLatin1(tree), TKind::Tree);

    // The desktop's own folders: the desktop and file manager expect them, empty or not.
    for (QStandardPaths::StandardLocation location :
         {QStandardPaths::HomeLocation, QStandardPaths::DesktopLocation,
          QStandardPaths::DocumentsLocation, QStandardPaths::DownloadLocation,
          QStandardPaths::MusicLocation, QStandardPaths::PicturesLocation,
          QStandardPaths::MoviesLocation, QStandardPaths::TemplatesLocation,
          QStandardPaths::PublicShareLocation})
        fixed.Add(QStandardPaths::writableLocation(location), TKind::Folder);

    // The stores live in the data folder; the folders above it hold it.
    const TAppFrame frame;
    if (!frame.FAppDataPath.isEmpty()) {
        QString folder =
            QDir::cleanPath(frame.FAppDataPath + QStringLiteral("/Corvana/Brightwell V6/Quillet"));
        fixed.Add(folder, TKind::Tree);
        for (;;) {
            const qsizetype slash = folder.lastIndexOf(u'/');
            if (slash <= 0)
                break;
            folder.truncate(slash);
            fixed.Add(folder, TKind::Folder);
        }
    }
    return fixed;
}

void TFixedExclusion::Add(const QString& path, TKind kind)
{
    if (!QDir::isAbsolutePath(path))
        return;
    AddExact(WithSlash(path), kind);
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (!resolved.isEmpty())
        AddExact(WithSlash(resolved), kind);
}

void TFixedExclusion::AddExact(const QString& path, TKind kind)
{
    if (path == QLatin1String("/"))
        return; // a volume root: never reported anyway, and never a folder to protect
    TKind& known = FFolders[path];
    if (known != TKind::Tree)
        known = kind;
}

TFixedExclusion::TKind TFixedExclusion::Of(const QString& path, bool inVolumeRoot) const
{
    if (inVolumeRoot && path.endsWith(QLatin1String("/lost+found/")))
        return TKind::Tree;
    return FFolders.value(path, TKind::None);
}

TFixedExclusion::TKind TFixedExclusion::OfGivenPath(const QString& path) const
{
    const QString folder = WithSlash(path);
    const bool inVolumeRoot =
        folder.endsWith(QLatin1String("/lost+found/")) &&
        platform::IsVolumeRoot(QFile::encodeName(folder + QStringLiteral("..")).toStdString());
    return Of(folder, inVolumeRoot);
}
