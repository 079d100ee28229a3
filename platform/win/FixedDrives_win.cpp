// SPDX-License-Identifier: MIT
#include "platform/FixedDrives.h"

#include "platform/fs/win/WinHandles.h"

#include <QDir>

QList<TFixedDrive> ListFixedDrives()
{
    QList<TFixedDrive> drives;
    wchar_t systemDir[MAX_PATH + 1] = {};
    const UINT systemLength = ::GetSystemWindowsDirectoryW(systemDir, MAX_PATH);
    const QString systemDrive =
        systemLength >= 2 ? QString::fromWCharArray(systemDir, 2).toUpper() : QString();
    // "C:\<NUL>D:\<NUL><NUL>"
    wchar_t names[1024] = {};
    const DWORD length = ::GetLogicalDriveStringsW(static_cast<DWORD>(std::size(names) - 1), names);
    if (length == 0 || length >= std::size(names))
        return drives;
    for (const wchar_t* at = names; *at != 0; at += std::wcslen(at) + 1) {
        if (::GetDriveTypeW(at) != DRIVE_FIXED)
            continue;
        wchar_t label[MAX_PATH + 1] = {};
        // A drive that is not ready (no label to read) is left out.
        if (!::GetVolumeInformationW(at, label, MAX_PATH, nullptr, nullptr, nullptr, nullptr, 0))
            continue;
        TFixedDrive drive;
        drive.FRoot = QDir::fromNativeSeparators(QString::fromWCharArray(at));
        drive.FLabel = QString::fromWCharArray(label);
        drive.FSystem = drive.FRoot.left(2).toUpper() == systemDrive;
        if (drive.FSystem)
            drives.prepend(drive);
        else
            drives.append(drive);
    }
    return drives;
}
