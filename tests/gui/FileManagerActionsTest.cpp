// SPDX-License-Identifier: MIT
// The program among a desktop's file managers: its desktop entry never makes it the opener of
// folders (asked of xdg-mime over a data folder of the test's own, as the package installs it
// beside a file manager), every folder-menu entry carries the German texts of the language
// files, and the per-user actions that `--install-file-manager-actions` writes are well formed,
// run the program on the selected folders, leave the user's other actions alone and go again
// with `--remove-file-manager-actions`.
#include "tests/gui/ProgramHomes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString Source(const QString& relative)
{
    return QString::fromUtf8(QUILLET_SOURCE_DIR) + u'/' + relative;
}

QString ReadText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

bool WriteText(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
}

// The value of `key` in `group` of a key file; empty when it has none.
QString KeyValue(const QString& text, const QString& group, const QString& key)
{
    bool inGroup = false;
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'['))
            inGroup = line == u'[' + group + u']';
        else if (inGroup && line.startsWith(key + u'='))
            return line.mid(key.size() + 1);
    }
    return {};
}

// A text of the language file `name` (section Quillet_M).
QString LanguageText(const QString& name, const QString& key)
{
    const QString text = ReadText(Source(u"Toolbox_Language/"_s + name + u".lng"_s));
    return KeyValue(QString(text).replace(u"\r"_s, QString()), u"Quillet_M"_s, key);
}

struct TRun
{
    int FExit = -1;
    QString FOut;
    QString FErr;
};

TRun RunProgram(const QString& program, const QStringList& args, const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    TRun run;
    if (!process.waitForStarted(30000) || !process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    run.FExit = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.FOut = QString::fromUtf8(process.readAllStandardOutput());
    run.FErr = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The words a command line gives once a shell (or GLib's parser, which reads quotes the same
// way) has split it, with %F standing for `folder`.
QStringList Words(QString command, const QString& folder)
{
    command.replace(u"%F"_s, u'\'' + folder + u'\'');
    QProcess sh;
    sh.start(u"sh"_s, {u"-c"_s, u"eval \"set -- $1\"; printf '%s\\n' \"$@\""_s, u"sh"_s, command});
    if (!sh.waitForFinished(30000))
        return {};
    QString out = QString::fromUtf8(sh.readAllStandardOutput());
    out.chop(1);
    return out.split(u'\n');
}

// A desktop's data folder as packages leave it: the program's entry beside a file manager's,
// the cache of their types made as the package trigger makes it, and no default set anywhere.
class DesktopEntry : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* tool : {"xdg-mime", "update-desktop-database", "desktop-file-validate"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed";
        ASSERT_TRUE(FRoot.isValid());
        FEnv = QProcessEnvironment::systemEnvironment();
        for (const QString& name : {u"XDG_CURRENT_DESKTOP"_s, u"DESKTOP_SESSION"_s,
                                    u"KDE_FULL_SESSION"_s, u"GNOME_DESKTOP_SESSION_ID"_s})
            FEnv.remove(name);
        FEnv.insert(u"XDG_DATA_DIRS"_s, FRoot.filePath(u"share"_s));
        FEnv.insert(u"XDG_DATA_HOME"_s, FRoot.filePath(u"home/share"_s));
        FEnv.insert(u"XDG_CONFIG_HOME"_s, FRoot.filePath(u"home/config"_s));
        FEnv.insert(u"XDG_CONFIG_DIRS"_s, FRoot.filePath(u"etc"_s));
        FEnv.insert(u"HOME"_s, FRoot.filePath(u"home"_s));
    }

    QString Applications() const { return FRoot.filePath(u"share/applications"_s); }
    QString DefaultOpenerOfFolders() const
    {
        const TRun cache = RunProgram(u"update-desktop-database"_s, {Applications()}, FEnv);
        EXPECT_EQ(cache.FExit, 0) << cache.FErr.toStdString();
        const TRun query =
            RunProgram(u"xdg-mime"_s, {u"query"_s, u"default"_s, u"inode/directory"_s}, FEnv);
        return query.FOut.trimmed();
    }

    QTemporaryDir FRoot;
    QProcessEnvironment FEnv;
};

TEST_F(DesktopEntry, NeverTheDefaultOpenerOfFolders)
{
    const QString entry = Applications() + u"/org.example.quillet.desktop"_s;
    ASSERT_TRUE(WriteText(entry, ReadText(Source(u"resources/org.example.quillet.desktop"_s))));
    // Alone, nothing opens folders; beside a file manager, the file manager does.
    EXPECT_EQ(DefaultOpenerOfFolders().toStdString(), "");
    ASSERT_TRUE(WriteText(Applications() + u"/org.example.files.desktop"_s,
                          u"[Desktop Entry]\nType=Application\nName=Files\nExec=files %U\n"
                          u"MimeType=inode/directory;\n"_s));
    EXPECT_EQ(DefaultOpenerOfFolders().toStdString(), "org.example.files.desktop");
    const TRun valid = RunProgram(u"desktop-file-validate"_s, {entry}, FEnv);
    EXPECT_EQ(valid.FExit, 0) << valid.FOut.toStdString() << valid.FErr.toStdString();
}

// English and German as the language files say them, in the desktop entry and KDE's service
// menu.
TEST_F(DesktopEntry, EveryEntryCarriesTheLanguageFilesTexts)
{
    const QString entry = ReadText(Source(u"resources/org.example.quillet.desktop"_s));
    const QString menu = ReadText(Source(u"resources/kio/org.example.quillet.findempty.desktop"_s));
    const struct
    {
        const QString* FText;
        const char* FGroup;
        const char* FKey;
        const char* FMessage;
    } cases[] = {
        {&entry, "Desktop Entry", "GenericName", "D_DesktopGenericName"},
        {&entry, "Desktop Entry", "Comment", "D_DesktopComment"},
        {&entry, "Desktop Action FindEmptyFolders", "Name", "D_DesktopActionName"},
        {&menu, "Desktop Entry", "Name", "D_DesktopActionName"},
        {&menu, "Desktop Action FindEmptyFolders", "Name", "D_DesktopActionName"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.FGroup) + " " + c.FKey);
        const QString group = QLatin1String(c.FGroup);
        const QString key = QLatin1String(c.FKey);
        const QString message = QLatin1String(c.FMessage);
        EXPECT_EQ(KeyValue(*c.FText, group, key), LanguageText(u"English"_s, message));
        EXPECT_EQ(KeyValue(*c.FText, group, key + u"[de]"_s), LanguageText(u"Deutsch"_s, message));
        EXPECT_FALSE(LanguageText(u"Deutsch"_s, message).isEmpty());
    }
    EXPECT_EQ(KeyValue(entry, u"Desktop Entry"_s, u"MimeType"_s), QString());
}

// The actions a user installs for Nemo, Thunar and Nautilus, beside an action of the user's own.
TEST(FileManagerActions, AreWellFormedRunTheProgramAndGoAgain)
{
    TProgramHomes homes;
    ASSERT_TRUE(homes.Ready());
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    QProcessEnvironment env = homes.Env(QProcessEnvironment::systemEnvironment());
    env.insert(u"XDG_DATA_HOME"_s, data.path());
    env.remove(u"QT_QPA_PLATFORM"_s); // it needs no display
    const QString config = homes.FConfig.path();
    const QString uca = config + u"/Thunar/uca.xml"_s;
    const QString own = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n<action>\n"
                        u"\t<icon>utilities-terminal</icon>\n\t<name>Open Terminal Here</name>\n"
                        u"\t<unique-id>1-1</unique-id>\n\t<command>exo-open %f</command>\n"
                        u"\t<patterns>*</patterns>\n\t<directories/>\n</action>\n</actions>\n"_s;
    ASSERT_TRUE(WriteText(uca, own));
    const QString program = QFileInfo(QString::fromUtf8(QUILLET_BIN)).canonicalFilePath();
    const QString folder = data.filePath(u"a folder"_s);

    for (int round = 0; round < 2; ++round) { // a second install replaces the first
        const TRun install =
            RunProgram(QString::fromUtf8(QUILLET_BIN), {u"--install-file-manager-actions"_s}, env);
        ASSERT_EQ(install.FExit, 0) << install.FErr.toStdString();
    }
    const QString nemoPath =
        data.path() + u"/nemo/actions/org.example.quillet.findempty.nemo_action"_s;
    const QString nemo = ReadText(nemoPath);
    const QString group = u"Nemo Action"_s;
    EXPECT_EQ(KeyValue(nemo, group, u"Name"_s),
              LanguageText(u"English"_s, u"D_DesktopActionName"_s));
    EXPECT_EQ(KeyValue(nemo, group, u"Name[de]"_s),
              LanguageText(u"Deutsch"_s, u"D_DesktopActionName"_s));
    EXPECT_EQ(KeyValue(nemo, group, u"Comment[de]"_s),
              LanguageText(u"Deutsch"_s, u"D_DesktopComment"_s));
    EXPECT_EQ(KeyValue(nemo, group, u"Selection"_s), u"notnone"_s);
    EXPECT_EQ(KeyValue(nemo, group, u"Extensions"_s), u"dir;"_s);
    EXPECT_EQ(Words(KeyValue(nemo, group, u"Exec"_s), folder),
              (QStringList{program, u"--"_s, folder}));

    const QString actions = ReadText(uca);
    EXPECT_TRUE(actions.contains(u"<unique-id>1-1</unique-id>"_s)) << actions.toStdString();
    EXPECT_EQ(actions.count(u"<unique-id>org.example.quillet.findempty</unique-id>"_s), 1)
        << actions.toStdString();
    EXPECT_TRUE(actions.contains(u"<name xml:lang=\"de\">"_s +
                                 LanguageText(u"Deutsch"_s, u"D_DesktopActionName"_s) +
                                 u"</name>"_s));
    if (!QStandardPaths::findExecutable(u"xmllint"_s).isEmpty()) {
        const TRun lint = RunProgram(u"xmllint"_s, {u"--noout"_s, uca}, env);
        EXPECT_EQ(lint.FExit, 0) << lint.FErr.toStdString();
    }
    const qsizetype at = actions.indexOf(u"<command>"_s, actions.indexOf(u"org.example.quillet"_s));
    const qsizetype end = actions.indexOf(u"</command>"_s, at);
    ASSERT_TRUE(at > 0 && end > at);
    const QString command = actions.mid(at + 9, end - at - 9).replace(u"&#39;"_s, u"'"_s);
    EXPECT_EQ(Words(command, folder), (QStringList{program, u"--"_s, folder}));

    const QDir scripts(data.path() + u"/nautilus/scripts"_s);
    const QStringList names = scripts.entryList(QDir::Files);
    ASSERT_EQ(names, QStringList{LanguageText(u"English"_s, u"D_DesktopActionName"_s)});
    const QString script = scripts.filePath(names.first());
    EXPECT_TRUE(QFileInfo(script).isExecutable());
    EXPECT_EQ(RunProgram(u"sh"_s, {u"-n"_s, script}, env).FExit, 0);
    EXPECT_TRUE(ReadText(script).contains(u"exec "_s + u'\'' + program + u'\'' + u" -- \"$@\""_s))
        << ReadText(script).toStdString();

    const TRun remove =
        RunProgram(QString::fromUtf8(QUILLET_BIN), {u"--remove-file-manager-actions"_s}, env);
    ASSERT_EQ(remove.FExit, 0) << remove.FErr.toStdString();
    EXPECT_FALSE(QFileInfo::exists(nemoPath));
    EXPECT_TRUE(scripts.entryList(QDir::Files).isEmpty());
    EXPECT_EQ(ReadText(uca), own);
}

} // namespace
