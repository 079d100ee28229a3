// SPDX-License-Identifier: MIT
#include "platform/gui/Browser.h"

#include <QDir>
#include <QProcess>

#include <windows.h>

#include <shellapi.h>

namespace {

bool ShellOpen(const QString& target)
{
    // ShellExecuteW's result above 32 means it started what the shell associates with it.
    const HINSTANCE result =
        ::ShellExecuteW(nullptr, L"open", reinterpret_cast<LPCWSTR>(target.utf16()), nullptr,
                        nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

} // namespace

bool ShellOpenFolder(const QString& path)
{
    return ShellOpen(QDir::toNativeSeparators(path));
}

bool ShellOpenWebAddress(const QString& address)
{
    return ShellOpen(address);
}

// The shell's association opens it at once or says it cannot: nothing to watch.
bool OpenWebAddress(const QString& address)
{
    return ShellOpen(address) || StartFallbackBrowser(address);
}

bool StartFallbackBrowser(const QString& address)
{
    for (const QString& program : BrowserFallbacks()) {
        if (QProcess::startDetached(program, {address}))
            return true;
    }
    return false;
}

QStringList& BrowserFallbacks()
{
    static QStringList programs{QStringLiteral("iexplore.exe")};
    return programs;
}
