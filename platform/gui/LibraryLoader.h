// SPDX-License-Identifier: MIT
#pragma once

#include <QFunctionPointer>
#include <QString>

#include <functional>

// The suite's About library, loaded by its bare name for each call: first from
// AboutLibraryFolder(), then from the package's private library folder (placed relative to the
// program, so an installed tree works wherever it lands), then by the system's library search;
// never from the current folder. GUI thread.

// The folder searched first; empty means the program's own folder. Tests point it at a
// folder of their own.
QString& AboutLibraryFolder();

// The package's private library folder: the program's folder followed by the installed
// layout's way from the program to it (e.g. "../lib/quillet"), made clean and absolute.
QString PrivateLibraryFolder();

// Loads the About library, looks up `entry`, hands it to `call` and releases the library
// again. False, with nothing called, when the library cannot be loaded or lacks the entry.
bool CallAboutLibraryEntry(const char* entry, const std::function<void(QFunctionPointer)>& call);
