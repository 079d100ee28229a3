// SPDX-License-Identifier: MIT
#pragma once

#include <QLocale>
#include <QString>

class TLanguage;

// The Qt locale a language file stands for, found by its name or display name ("Deutsch",
// "German", "Français"); the C locale when neither names a language Qt knows.
QLocale LanguageLocale(const QString& name, const QString& displayName);

// Makes the texts that do not come from our windows follow `language`'s current file: Qt's own
// catalogue (qtbase_<lang>.qm from the system's Qt translations, for the buttons of questions,
// the folder picker, key names) and the About library's texts (section "<prefix>_AboutBox" of
// the language file, read through the global Language when asked). Replaces what an earlier
// call installed; the translators belong to the application. GUI thread.
void InstallLanguageCatalogues(const TLanguage& language);
