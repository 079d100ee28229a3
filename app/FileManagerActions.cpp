// SPDX-License-Identifier: MIT
#include "app/FileManagerActions.h"

#include "common/AppFrame_New.h"
#include "common/Messages.h"
#include "common/PLanguage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Marks every file written here, so that a removal finds them whatever their names.
constexpr const char* KActionId = QUILLET_APP_ID ".findempty";

// One text in English and in each translation that has it, by its language code.
struct TText
{
    // Used when there is no translation for the reader's language: the writers below put it in the
    // line that carries no language code.
    QString FEnglish;
    // May stay empty; each writer then emits the English line alone.
    std::vector<std::pair<QString, QString>> FTranslations; // code, text
};

// The language files named by their display names; desktop files name languages by code.
constexpr std::pair<const char*, const char*> KLanguageCodes[] = {{"Deutsch", "de"}};

// Builds the text for files that carry their languages side by side, so it goes through
// KLanguageCodes and not just the chosen language. ChosenText serves the one place that can hold a
// single name.
TText TextOf(const char* key, const QString& english)
{
    TText text{english, {}};
    const QString folder = LanguageFolder(QCoreApplication::applicationDirPath());
    for (const auto& [name, code] : KLanguageCodes) {
        TLanguage language(QStringLiteral("Scanner"), folder);
        // A language that is not among those found in the folder is passed over, so its code never
        // appears in the written files.
        if (!language.FLanguages.contains(QLatin1String(name), Qt::CaseInsensitive))
            continue;
        language.SelectLanguage(QLatin1String(name));
        const QString translated =
            language.ReadText(QStringLiteral("Quillet_M"), QLatin1String(key), english);
        // A text equal to the English one adds nothing, since the plain line already says it.
        if (!translated.isEmpty() && translated != english)
            text.FTranslations.emplace_back(QLatin1String(code), translated);
    }
    return text;
}

// The text in the language the suite's settings choose.
QString ChosenText(const char* key, const QString& english)
{
    TLanguage language(QStringLiteral("Scanner"),
                       LanguageFolder(QCoreApplication::applicationDirPath()));
    language.SelectLanguage(ReadSuiteLanguage());
    const QString text =
        language.ReadText(QStringLiteral("Quillet_M"), QLatin1String(key), english);
    // Never empty for a non-empty `english`, which matters because the result becomes a file name.
    return text.isEmpty() ? english : text;
}

// The program as a word of a command line that both the shell and GLib's parser read back as
// it is.
QString QuotedProgram()
{
    QString path = QCoreApplication::applicationFilePath();
    // A single quote cannot stand inside single quotes, so each one closes the quoting, adds an
    // escaped quote and opens it again: /opt/it's/quillet becomes '/opt/it'\''s/quillet'.
    return u'\'' + path.replace(u'\'', QStringLiteral("'\\''")) + u'\'';
}

// A key file value: GLib reads a backslash as an escape.
QString KeyFileValue(QString text)
{
    // Applied after the shell quoting, never before: the '\'' of a quoted path is stored as '\\'',
    // and reading the key file turns it back into '\''.
    return text.replace(u'\\', QStringLiteral("\\\\"));
}

QString XmlText(const QString& text)
{
    return text.toHtmlEscaped();
}

// Replaces the file whole or not at all: QSaveFile writes to a temporary file, and only commit()
// puts it under the real name. On a failure the earlier content, such as the user's uca.xml, is
// still there.
bool WriteFile(const QString& path, const QByteArray& bytes, bool executable = false)
{
    // The folder may not exist yet, for instance when the user has never run that file manager;
    // mkpath also succeeds when it is already there.
    if (!QDir().mkpath(QFileInfo(path).path())) {
        std::fprintf(stderr, "Quillet: cannot make the folder of %s\n",
                     QFile::encodeName(path).constData());
        return false;
    }
    QSaveFile file(path);
    // Comes to 0644, or 0755 for an executable.
    const QFileDevice::Permissions mode =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
        QFileDevice::ReadOther |
        (executable ? QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther
                    : QFileDevice::Permissions());
    // The chain stops at the first failure, so a short write never reaches commit(). Permissions
    // are set before it, so the file appears under its name with its final mode.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
        !file.setPermissions(mode) || !file.commit()) {
        std::fprintf(stderr, "Quillet: cannot write %s: %s\n", QFile::encodeName(path).constData(),
                     file.errorString().toLocal8Bit().constData());
        return false;
    }
    std::printf("wrote %s\n", QFile::encodeName(path).constData());
    return true;
}

bool RemoveFile(const QString& path)
{
    // exists() follows links and is false for a dangling one, hence the second test. Nothing at
    // the path counts as success, so a removal can be repeated.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return true;
    if (!QFile::remove(path)) {
        std::fprintf(stderr, "Quillet: cannot remove %s\n", QFile::encodeName(path).constData());
        return false;
    }
    std::printf("removed %s\n", QFile::encodeName(path).constData());
    return true;
}

QString DataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}
QString ConfigHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString NemoActionPath()
{
    // The name depends on no language, so installing again overwrites the same file.
    return DataHome() + QStringLiteral("/nemo/actions/") + QLatin1String(KActionId) +
           QStringLiteral(".nemo_action");
}
QString ThunarActionsPath()
{
    return ConfigHome() + QStringLiteral("/Thunar/uca.xml");
}
QString NautilusScriptsFolder()
{
    return DataHome() + QStringLiteral("/nautilus/scripts");
}

QString KeyLines(const QString& key, const TText& text)
{
    // Gives "Name=English text", then for German a line "Name[de]=...", the key file form for
    // localized values.
    QString lines = key + u'=' + KeyFileValue(text.FEnglish) + u'\n';
    for (const auto& [code, translated] : text.FTranslations)
        lines += key + u'[' + code + QStringLiteral("]=") + KeyFileValue(translated) + u'\n';
    return lines;
}

QByteArray NemoAction(const TText& name, const TText& comment)
{
    // The "--" before %F makes main take every selected path as a folder, even one whose name
    // begins with "-". Selection and Extensions keep the entry to one or more selected folders.
    const QString text = QStringLiteral("[Nemo Action]\n") +
                         KeyLines(QStringLiteral("Name"), name) +
                         KeyLines(QStringLiteral("Comment"), comment) + QStringLiteral("Exec=") +
                         KeyFileValue(QuotedProgram()) +
                         QStringLiteral(" -- %F\nIcon-Name=" QUILLET_APP_ID "\n"
                                        "Selection=notnone\nExtensions=dir;\n");
    return text.toUtf8();
}

QString XmlLines(const char* element, const TText& text)
{
    const QString tag = QLatin1String(element);
    // The element is repeated once per language: first without an attribute for English, then with
    // xml:lang="de" and the like.
    QString lines = u"\t<"_s + tag + u'>' + XmlText(text.FEnglish) + u"</"_s + tag + u">\n"_s;
    for (const auto& [code, translated] : text.FTranslations)
        lines += u"\t<"_s + tag + u" xml:lang=\""_s + code + u"\">"_s + XmlText(translated) +
                 u"</"_s + tag + u">\n"_s;
    return lines;
}

QString ThunarAction(const TText& name, const TText& comment)
{
    // The unique-id is what ThunarActionsWithout looks for later; if its form changes here, the
    // pattern there must change too, or old entries stay behind. The command is quoted for the
    // shell first and escaped for XML second.
    return QStringLiteral("<action>\n\t<icon>" QUILLET_APP_ID "</icon>\n") +
           XmlLines("name", name) + QStringLiteral("\t<submenu></submenu>\n\t<unique-id>") +
           QLatin1String(KActionId) + QStringLiteral("</unique-id>\n\t<command>") +
           XmlText(QuotedProgram()) + QStringLiteral(" -- %F</command>\n") +
           XmlLines("description", comment) +
           QStringLiteral("\t<range></range>\n\t<patterns>*</patterns>\n\t<directories/>\n"
                          "</action>\n");
}

// The user's uca.xml without this program's action; false when it cannot be read, or is no
// list of actions this program can change without losing the others.
bool ThunarActionsWithout(QString& text)
{
    // True with an empty text means there is no uca.xml; an existing but empty file fails the
    // check for the closing tag instead. Callers rely on that difference.
    text.clear();
    QFile file(ThunarActionsPath());
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "Quillet: cannot read %s\n",
                     QFile::encodeName(file.fileName()).constData());
        return false;
    }
    text = QString::fromUtf8(file.readAll());
    // InstallFileManagerActions inserts in front of this tag, so a text without it has no place
    // for a new action.
    if (!text.contains(QLatin1String("</actions>"))) {
        std::fprintf(stderr, "Quillet: %s holds no list of actions; it is left as it is\n",
                     QFile::encodeName(file.fileName()).constData());
        return false;
    }
    // The lookahead keeps a match inside one action. With a plain ".*" it would start at the
    // user's first action and swallow every one up to this program's. The id is escaped because
    // its dots would otherwise match any character.
    static const QRegularExpression own(QStringLiteral("<action>(?:(?!</action>).)*<unique-id>") +
                                            QRegularExpression::escape(QLatin1String(KActionId)) +
                                            QStringLiteral("</unique-id>.*?</action>\\s*"),
                                        QRegularExpression::DotMatchesEverythingOption);
    // Removes every match, so duplicates go as well.
    text.remove(own);
    return true;
}

// The Nautilus scripts this program wrote, whatever the language of their names.
QStringList NautilusScripts()
{
    QStringList scripts;
    const QDir folder(NautilusScriptsFolder());
    // Only the top level is searched; a missing folder gives an empty list.
    for (const QFileInfo& info : folder.entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
        QFile file(info.filePath());
        // Links and files above 4096 bytes are skipped: the scripts written here are short regular
        // files, and the user's larger ones need not be read.
        if (info.isSymLink() || info.size() > 4096 || !file.open(QIODevice::ReadOnly))
            continue;
        // The id stands in the script's second line, so the file is recognised even after the user
        // renames it.
        if (file.read(4096).contains(KActionId))
            scripts.append(info.filePath());
    }
    return scripts;
}

} // namespace

int InstallFileManagerActions()
{
    const TText name =
        TextOf("D_DesktopActionName", QStringLiteral("Find Empty Folders with Quillet"));
    const TText comment = TextOf(
        "D_DesktopComment", QStringLiteral("Find and remove empty folders, with restore points"));
    // Here and below the call stands before "&& ok", so a failure in one file manager's part does
    // not keep the others from being written.
    bool ok = WriteFile(NemoActionPath(), NemoAction(name, comment));

    QString actions;
    if (ThunarActionsWithout(actions)) {
        // Empty means that no file existed, so a bare list is made to insert into.
        if (actions.isEmpty())
            actions = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n"
                                     "</actions>\n");
        // The old entry is already out of the text, so installing twice leaves one action, placed
        // last in the list.
        actions.insert(actions.lastIndexOf(QLatin1String("</actions>")),
                       ThunarAction(name, comment));
        ok = WriteFile(ThunarActionsPath(), actions.toUtf8()) && ok;
    } else {
        ok = false;
    }

    // A script's menu entry is its file name: one name, in the chosen language.
    for (const QString& old : NautilusScripts())
        ok = RemoveFile(old) && ok;
    QString scriptName =
        ChosenText("D_DesktopActionName", QStringLiteral("Find Empty Folders with Quillet"));
    // A slash would be read as a folder separator: "A/B" becomes "A-B".
    scriptName.replace(u'/', u'-');
    // With nothing selected the script passes the current folder instead. "$@" in quotes keeps
    // names with spaces whole, and the id in the comment line lets NautilusScripts find the file
    // again.
    const QString script =
        QStringLiteral("#!/bin/sh\n# ") + QLatin1String(KActionId) +
        QStringLiteral(": written by Quillet --install-file-manager-actions\n"
                       "# Nautilus runs it in the folder shown, with the selected names.\n"
                       "[ \"$#\" -gt 0 ] || set -- \"$PWD\"\nexec ") +
        QuotedProgram() + QStringLiteral(" -- \"$@\"\n");
    // Written as executable, since Nautilus offers only executable files as scripts.
    ok = WriteFile(NautilusScriptsFolder() + u'/' + scriptName, script.toUtf8(), true) && ok;
    return ok ? 0 : 1;
}

int RemoveFileManagerActions()
{
    bool ok = RemoveFile(NemoActionPath());
    QString actions;
    if (ThunarActionsWithout(actions)) {
        QFile file(ThunarActionsPath());
        // Writes only when taking the action out changed the text. A missing uca.xml is not
        // created, and one without this program's action is left untouched.
        if (file.exists() && file.open(QIODevice::ReadOnly) &&
            QString::fromUtf8(file.readAll()) != actions) {
            file.close();
            ok = WriteFile(ThunarActionsPath(), actions.toUtf8()) && ok;
        }
    } else {
        // An unreadable or unfamiliar uca.xml makes the exit code 1, yet the Nautilus scripts are
        // still removed.
        ok = false;
    }
    for (const QString& script : NautilusScripts())
        ok = RemoveFile(script) && ok;
    return ok ? 0 : 1;
}
