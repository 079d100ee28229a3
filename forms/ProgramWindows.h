// SPDX-License-Identifier: MIT
#pragma once

class QString;

// Creates the program's four windows, hidden, in their fixed order: the main window first (it
// makes the folders and starts the worker that the dialogs rely on), then the scan wizard, the
// restore dialog and the exclusion dialog, which live as long as the main window.
void CreateProgramWindows();

// Deletes the windows again (the dialogs with the main window).
void DestroyProgramWindows();

// Creates the windows, writes the language template (every text the translator and the message
// table read, in English) to `path` in the language-file format, and deletes the windows again;
// the windows are never shown. False, with the reason on standard error, when the file could
// not be written. Needs a QApplication and no windows of the program yet.
bool WriteLanguageTemplate(const QString& path);
