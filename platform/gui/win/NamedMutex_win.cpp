// SPDX-License-Identifier: MIT
#include "platform/gui/win/NamedMutex_win.h"

#include <QHash>
#include <QMutex>

#include <windows.h>

bool HoldNamedMutex(const QString& name)
{
    static QMutex guard;
    static QHash<QString, HANDLE> held;
    const QMutexLocker lock(&guard);
    if (held.contains(name))
        return true;
    HANDLE mutex = ::CreateMutexW(nullptr, TRUE, reinterpret_cast<LPCWSTR>(name.utf16()));
    const DWORD error = ::GetLastError();
    if (mutex == nullptr)
        return true; // no mutex to be had is no reason to leave the user without the program
    if (error == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        return false;
    }
    held.insert(name, mutex); // kept open until the process ends
    return true;
}
