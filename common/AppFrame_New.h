// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The user's application-data folder, found once on construction. The program's data folder
// is FAppDataPath/Corvana/Brightwell V6/Quillet. Owned by the main window (the global
// AppFrame), on the GUI thread; copies are fine on any thread (the worker's removal writes the
// restore point through one).
class TAppFrame
{
public:
    TAppFrame();

    // $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config; empty when neither can
    // be named, and then no store finds or writes its file. No trailing "/".
    QString FAppDataPath;

    // Creates Corvana, Corvana/Brightwell V6 and Corvana/Brightwell V6/Pellwick, one level each,
    // where missing; failures are ignored and the later steps still tried.
    void CreateStartupFolders() const;

    // The program's data folder, FAppDataPath/Corvana/Brightwell V6/Quillet, as a path only;
    // empty when FAppDataPath is empty.
    QString DataFolder() const;

    // The path of a file in the program's data folder, creating Corvana, Brightwell V6 and
    // Quillet level by level (with missing parents) first. Empty when FAppDataPath is empty.
    QString StoreFilePath(const QString& fileName) const;
};

// The folder of the language files for the program in `programFolder`: "Toolbox_Language"
// beside the program when that folder exists (a build tree, a copied folder), else the one in
// the installed data folder, found relative to the program (e.g. "../share/quillet"), so that
// an installed tree works wherever it lands. Clean, absolute when `programFolder` is.
QString LanguageFolder(const QString& programFolder);

// The main window's instance; null while there is no main window.
extern TAppFrame* AppFrame;
