// SPDX-License-Identifier: MIT
#include "common/AppFrame_New.h"

#include "platform/KnownFolders.h"
#include "platform/fs/FolderOps.h"

#include <QDir>
#include <QFile>

// Resolves the per-user configuration folder once, in the constructor, and derives the other data
// paths from it by appending fixed names. An empty base means no folder could be named, so each
// method tests for it before building a path. Finding the language files is separate and depends
// on the program's own folder.
TAppFrame* AppFrame = nullptr;

namespace {

QString WithSlash(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

std::string Bytes(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace

TAppFrame::TAppFrame()
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString home = qEnvironmentVariable("HOME");
    QString path;
    if (QDir::isAbsolutePath(config))
        path = config;
#ifdef _WIN32
    else if (const QString roaming =
                 platform::KnownFolderPath(platform::TKnownFolder::RoamingAppData);
             !roaming.isEmpty())
        path = roaming;
#endif
    else if (QDir::isAbsolutePath(home))
        path = WithSlash(home) + QStringLiteral(".config");
    // "/cfg//" becomes "/cfg", but a lone "/" stays, so later joins go through WithSlash to avoid
    // a double slash.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    FAppDataPath = path;
}

void TAppFrame::CreateStartupFolders() const
{
    // WithSlash turns an empty path into "/", so without this test the folders would be made at
    // the filesystem root.
    if (FAppDataPath.isEmpty())
        return;
    const QString corvana = WithSlash(FAppDataPath) + QStringLiteral("Corvana");
    const QString suite = corvana + QStringLiteral("/Brightwell V6");
    // Parents come first because mkdir makes a single level.
    for (const QString& folder : {corvana, suite, suite + QStringLiteral("/Pellwick")}) {
        if (!platform::FolderExists(Bytes(folder)))
            QDir().mkdir(folder); // one level; a failure leaves the next step to fail alike
    }
}

QString TAppFrame::DataFolder() const
{
    if (FAppDataPath.isEmpty())
        return {};
    return WithSlash(FAppDataPath) + QStringLiteral("Corvana/Brightwell V6/Quillet");
}

QString TAppFrame::StoreFilePath(const QString& fileName) const
{
    if (FAppDataPath.isEmpty())
        return {};
    QString path = WithSlash(FAppDataPath);
    for (const char* name : {"Corvana", "Brightwell V6", "Quillet"}) {
        path += QLatin1String(name);
        // The result is not checked: a returned path does not prove that its folder exists.
        if (!platform::FolderExists(Bytes(path)))
            platform::CreateFolderWithParents(Bytes(path));
        path += QLatin1Char('/');
    }
    return path + fileName;
}

QString LanguageFolder(const QString& programFolder)
{
    const QString name = QStringLiteral("Toolbox_Language");
    const QString beside = QDir::cleanPath(WithSlash(programFolder) + name);
    if (platform::FolderExists(Bytes(beside)))
        return beside;
    // Returned without an existence test; cleanPath folds "/usr/bin/../share/quillet" into
    // "/usr/share/quillet".
    return QDir::cleanPath(WithSlash(programFolder) + QStringLiteral(QUILLET_DATADIR_FROM_BIN "/") +
                           name);
}
