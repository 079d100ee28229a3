// SPDX-License-Identifier: MIT
#pragma once

#include "common/ExtIniFiles.h"

#include <QString>
#include <QStringList>

// The translator: lists the language files ("*.lng") of up to two folders, keeps the file chosen
// last in memory and hands out its texts. A window's texts live in section FSection + "_" +
// window name. Owned by its user (not copyable); GUI thread.
class TLanguage
{
public:
    // The folder holding the "Language" folder; by default the program's own folder. Explicit,
    // so that a braced path always means the language folder of the second constructor.
    struct TProgramFolder
    {
        explicit TProgramFolder(const QString& path) : Path(path) {}
        QString Path;
    };
    // QCoreApplication::applicationDirPath(); needs a QCoreApplication.
    static TProgramFolder ApplicationFolder();

    // Scans programFolder + "/Language".
    explicit TLanguage(const QString& sectionPrefix,
                       const TProgramFolder& programFolder = ApplicationFolder());
    // Scans programFolder + "/Language", then `folder`, which stays the folder SelectLanguage
    // looks in.
    TLanguage(const QString& sectionPrefix, const QString& folder,
              const TProgramFolder& programFolder = ApplicationFolder());
    TLanguage(const TLanguage&) = delete;
    TLanguage& operator=(const TLanguage&) = delete;

    // Lists every "*.lng" file of `folder` (case-sensitive, file-system order), loading each in
    // turn, so the folder's last file stays loaded. A missing folder adds nothing.
    void ScanLanguageFolder(const QString& folder);
    // Loads the named language (any letter case) from FFolder; falls back to "English" when the
    // name is unknown or its file is not in FFolder; changes nothing when English is not there
    // either.
    void SelectLanguage(const QString& name);
    // The value of `key` in the loaded file, else `def`; a key with an empty value gives "".
    QString ReadText(const QString& section, const QString& key, const QString& def) const;

    QString FSection;
    // The folder scanned last, without a trailing "/".
    QString FFolder;
    // Index in FLanguages of the language loaded last; -1 until one is loaded.
    int FLanguageIndex = -1;
    // Language names (file names without ".lng") in the order found; a name found in both
    // folders is listed twice. FDisplayNames runs parallel.
    QStringList FLanguages;
    QStringList FDisplayNames;
    // The document of the file loaded last.
    TExtIniFile FIni;

private:
    // The path of the name's file in FFolder, spelled as FLanguages spells the name; empty when
    // the name is not listed or no such file is in FFolder.
    QString LanguageFile(const QString& name) const;
};

// The language the suite's settings name (section "Main", key "Language" of
// $config/Corvana/Brightwell V6/Main.ini); "English" when the file or key is missing, "" when
// it cannot be read at all.
QString ReadSuiteLanguage();

// The program's translator, created by the main window's first show and freed when it closes;
// null before and after. GUI thread.
extern TLanguage* Language;
