// SPDX-License-Identifier: MIT
#include "platform/gui/Browser.h"

#include "platform/gui/WebOpen.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

// Hands folders and web addresses to the desktop's handlers, with OpenWebAddress and
// StartFallbackBrowser drawing on the same list of fallback browsers.
bool ShellOpenFolder(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool ShellOpenWebAddress(const QString& address)
{
    return QDesktopServices::openUrl(QUrl(address));
}

bool OpenWebAddress(const QString& address)
{
    return OpenWebAddressWatched(address, QStringLiteral("xdg-open"), BrowserFallbacks());
}

bool StartFallbackBrowser(const QString& address)
{
    for (const QString& program : BrowserFallbacks()) {
        // True means only that the process started, not that it showed the page.
        if (QProcess::startDetached(program, {address}))
            return true;
    }
    return false;
}

QStringList& BrowserFallbacks()
{
    // One list for the whole process, so changes through the returned reference last.
    static QStringList programs{QStringLiteral("x-www-browser"),
                                QStringLiteral("sensible-browser")};
    return programs;
}
