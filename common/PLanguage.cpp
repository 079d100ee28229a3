// SPDX-License-Identifier: MIT
#include "common/PLanguage.h"

#include "common/AppFrame_New.h"
#include "common/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

TLanguage::TProgramFolder TLanguage::ApplicationFolder()
{
    return TProgramFolder(QCoreApplication::applicationDirPath());
}

TLanguage* Language = nullptr;

TLanguage::TLanguage(const QString& sectionPrefix, const TProgramFolder& programFolder)
    : FSection(sectionPrefix)
{
    // The second constructor delegates here, so this scan runs first and its names come first in
    // FLanguages.
    ScanLanguageFolder(programFolder.Path + u"/Language"_s);
}

TLanguage::TLanguage(const QString& sectionPrefix, const QString& folder,
                     const TProgramFolder& programFolder)
    : TLanguage(sectionPrefix, programFolder)
{
    // Appends to the same lists but replaces FFolder, so a language present only in the program's
    // folder stays listed while SelectLanguage falls back to English for it.
    ScanLanguageFolder(folder);
}

void TLanguage::ScanLanguageFolder(const QString& folder)
{
    FFolder = folder;
    if (FFolder.endsWith(u'/'))
        FFolder.chop(1);
    // Listing FFolder + "/" keeps an empty FFolder (the root) from meaning the current folder.
    const QDir dir(FFolder + u'/', u"*.lng"_s, QDir::Unsorted, QDir::Files | QDir::CaseSensitive);
    const QStringList entries = dir.entryList();
    for (const QString& entry : entries) {
        // The name filter guarantees the four characters ".lng" at the end: "German.lng" is listed
        // as "German".
        FLanguages.append(entry.chopped(4));
        // SelectLanguage then moves the index to the first entry of that name, which is an earlier
        // one when both folders hold the language.
        FLanguageIndex = static_cast<int>(FLanguages.size() - 1);
        SelectLanguage(FLanguages.last());
        // One entry per file, even without a DisplayName key, keeps this list parallel to
        // FLanguages; the file name stands in.
        FDisplayNames.append(ReadText(u"Main"_s, u"DisplayName"_s, FLanguages[FLanguageIndex]));
    }
}

QString TLanguage::LanguageFile(const QString& name) const
{
    // File names are case-sensitive here, so try each spelling the scans found for the name.
    for (const QString& listed : FLanguages) {
        if (listed.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const QString path = FFolder + u'/' + listed + u".lng"_s;
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

void TLanguage::SelectLanguage(const QString& name)
{
    QString chosen = name;
    QString path = LanguageFile(chosen);
    if (path.isEmpty()) {
        // The name changes along with the path, so the index search below looks for English and
        // not for the name asked for.
        chosen = u"English"_s;
        path = LanguageFile(chosen);
    }
    // Leaving before the index or FIni is touched keeps the two describing the same language.
    if (path.isEmpty())
        return;
    for (qsizetype i = 0; i < FLanguages.size(); ++i) {
        if (FLanguages[i].compare(chosen, Qt::CaseInsensitive) == 0) {
            FLanguageIndex = static_cast<int>(i);
            break;
        }
    }
    FIni.LoadFromFile(path);
}

QString TLanguage::ReadText(const QString& section, const QString& key, const QString& def) const
{
    return FIni.ReadString(section, key, def);
}

QString ReadSuiteLanguage()
{
    const TAppFrame frame;
    // Without a data folder the path would point at the file-system root.
    if (frame.FAppDataPath.isEmpty())
        return {};
    const TIniFile ini(frame.FAppDataPath + u"/Corvana/Brightwell V6/Main.ini"_s);
    return ini.ReadString(u"Main"_s, u"Language"_s, u"English"_s);
}
