// SPDX-License-Identifier: MIT
#include "platform/gui/LibraryLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

QString& AboutLibraryFolder()
{
    static QString folder;
    return folder;
}

QString PrivateLibraryFolder()
{
    return QDir::cleanPath(QDir(QCoreApplication::applicationDirPath())
                               .absoluteFilePath(QStringLiteral(QUILLET_PRIVATE_LIBDIR_FROM_BIN)));
}

bool CallAboutLibraryEntry(const char* entry, const std::function<void(QFunctionPointer)>& call)
{
    const QString folder = AboutLibraryFolder().isEmpty() ? QCoreApplication::applicationDirPath()
                                                          : AboutLibraryFolder();
    const QString name = QStringLiteral("About");
    // Absolute paths first, so a relative program folder can never mean the current one; the
    // bare name then goes to the system's search, which does not look in the current folder.
    QLibrary library(QDir(folder).absoluteFilePath(name));
    if (!library.load()) {
        library.setFileName(QDir(PrivateLibraryFolder()).absoluteFilePath(name));
        if (!library.load()) {
#ifdef _WIN32
            // Windows' search for a bare name looks in the current folder too: never asked.
            return false;
#else
            library.setFileName(name);
            if (!library.load())
                return false;
#endif
        }
    }
    const QFunctionPointer function = library.resolve(entry);
    if (function != nullptr)
        call(function);
    library.unload();
    return function != nullptr;
}
