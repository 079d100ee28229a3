// SPDX-License-Identifier: MIT
#pragma once

#include <QFunctionPointer>
#include <QString>

#include <functional>

// The suite's About library, loaded by its bare name for each call: first from
// AboutLibraryFolder(), then by the system's library search, never from the current folder.
// GUI thread.

// The folder searched first; empty means the program's own folder. Tests point it at a
// folder of their own.
QString& AboutLibraryFolder();

// Loads the About library, looks up `entry`, hands it to `call` and releases the library
// again. False, with nothing called, when the library cannot be loaded or lacks the entry.
bool CallAboutLibraryEntry(const char* entry, const std::function<void(QFunctionPointer)>& call);
