// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

// The shell's "open": folders go to the desktop's file browser, web addresses to its web
// browser. External programs are started with an argument list, never through a shell.
// GUI thread.

// Opens a local folder by its full path; false when no handler took it.
bool ShellOpenFolder(const QString& path);

// Opens a web address; false when no handler took it.
bool ShellOpenWebAddress(const QString& address);

// Opens a web address through the desktop's opener, then the fallbacks, as
// OpenWebAddressWatched does; false when no browser took it, which the caller says.
bool OpenWebAddress(const QString& address);

// Starts the first of BrowserFallbacks() that can be started, with the address as its only
// argument; false when none could.
bool StartFallbackBrowser(const QString& address);

// The browsers tried in order when the desktop has no handler for web addresses. Tests point
// this at a program of their own so that no real browser ever opens.
QStringList& BrowserFallbacks();
