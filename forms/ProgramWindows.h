// SPDX-License-Identifier: MIT
#pragma once

// Creates the program's four windows, hidden, in their fixed order: the main window first (it
// makes the folders and starts the worker that the dialogs rely on), then the scan wizard, the
// restore dialog and the exclusion dialog, which live as long as the main window.
void CreateProgramWindows();

// Deletes the windows again (the dialogs with the main window).
void DestroyProgramWindows();
