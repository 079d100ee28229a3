// SPDX-License-Identifier: MIT
#pragma once

class QObject;
class TLanguage;

// Replaces the texts of `root` (a window) and of its named descendants with those of the file
// `language` has loaded, from the section language.FSection + "_" + the window's name; does
// nothing for a root without an object name. It walks widgets, so it lives in the GUI library
// beside the core's TLanguage. GUI thread.
void TranslateForm(const TLanguage& language, QObject* root);
