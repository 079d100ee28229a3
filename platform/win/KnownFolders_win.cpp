// SPDX-License-Identifier: MIT
#include "platform/KnownFolders.h"

#include <QDir>

#include <objbase.h>
#include <shlobj.h>
#include <windows.h>

namespace platform {

// Gives the path with forward slashes, or an empty string when the shell call fails.
QString KnownFolderPath(TKnownFolder folder)
{
    // The preset also serves a value that matches no case: it resolves to roaming app data.
    const KNOWNFOLDERID* id = &FOLDERID_RoamingAppData;
    switch (folder) {
    case TKnownFolder::RoamingAppData:
        id = &FOLDERID_RoamingAppData;
        break;
    case TKnownFolder::Desktop:
        id = &FOLDERID_Desktop;
        break;
    case TKnownFolder::Windows:
        id = &FOLDERID_Windows;
        break;
    }
    // The shell allocates this buffer; CoTaskMemFree releases it on success and failure alike.
    PWSTR path = nullptr;
    QString out;
    if (SUCCEEDED(::SHGetKnownFolderPath(*id, KF_FLAG_DEFAULT, nullptr, &path)) && path != nullptr)
        out = QDir::fromNativeSeparators(QString::fromWCharArray(path));
    ::CoTaskMemFree(path);
    return out;
}

} // namespace platform
