// SPDX-License-Identifier: MIT
#include "common/AppFrame_New.h"

#include "tests/support/ConfigHome.h"
#include "tests/support/TempTree.h"
#include "tests/support/EnvGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Checks how TAppFrame takes its data folder from the environment, which folders it creates and at
// what point, and which of two places LanguageFolder chooses. The environment belongs to the whole
// process, so the first test holds a TEnvGuard for the two variables it changes, and the folder
// tests run inside a TConfigHome. Paths are compared as text, and folders are then looked up on
// disk.
TEST(AppFrame, TheDataFolderComesFromTheXdgVariables)
{
    TEnvGuard config("XDG_CONFIG_HOME"), home("HOME");
    qputenv("XDG_CONFIG_HOME", "/tmp/cfg/");
    qputenv("HOME", "/home/u");
    // A new TAppFrame is built for each expectation, so that it meets the variables as they stand
    // at that point. The trailing slash of "/tmp/cfg/" must be gone, because store paths are
    // joined with a slash of their own.
    EXPECT_EQ(TAppFrame().FAppDataPath, u"/tmp/cfg"_s);
    qputenv("XDG_CONFIG_HOME", "relative/cfg"); // not absolute: ignored
    EXPECT_EQ(TAppFrame().FAppDataPath, u"/home/u/.config"_s);
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(TAppFrame().FAppDataPath, u"/home/u/.config"_s);
    qunsetenv("HOME");
    const TAppFrame nowhere;
    EXPECT_TRUE(nowhere.FAppDataPath.isEmpty());
    EXPECT_TRUE(nowhere.StoreFilePath(u"Restore.ini"_s).isEmpty()); // and nothing is created
}

TEST(AppFrame, StartUpMakesTheSuiteFoldersAndTheStoresMakeTheirOwn)
{
    TConfigHome home;
    const TAppFrame frame;
    frame.CreateStartupFolders();
    EXPECT_TRUE(QFileInfo(home.SuiteFolder()).isDir());
    EXPECT_TRUE(QFileInfo(home.SuiteFolder() + u"/Pellwick"_s).isDir());
    // This has to come before StoreFilePath below, since that call creates the data folder.
    EXPECT_FALSE(QFileInfo::exists(home.DataFolder()));
    EXPECT_EQ(frame.StoreFilePath(u"Exclusion.ini"_s), home.DataFolder() + u"/Exclusion.ini"_s);
    EXPECT_TRUE(QFileInfo(home.DataFolder()).isDir());
}

TEST(AppFrame, AStoreFindsItsFolderEvenWithoutTheStartUpStep)
{
    TConfigHome home;
    // rmdir removes a folder only when it is empty. StoreFilePath then has to make the missing
    // parents too, not just the last level.
    ASSERT_TRUE(QDir(home.Path()).rmdir(home.Path())); // the whole config folder is missing
    EXPECT_EQ(TAppFrame().StoreFilePath(u"Restore.ini"_s), home.DataFolder() + u"/Restore.ini"_s);
    EXPECT_TRUE(QFileInfo(home.DataFolder()).isDir());
}

TEST(AppFrame, ExistingSuiteFoldersAreLeftAsTheyAre)
{
    TConfigHome home;
    PutFile(home.SuiteFolder() + u"/Main.ini"_s, "[Main]\r\nLanguage=German\r\n");
    // With the suite folder already there, the call must still add the missing Pellwick folder
    // inside it.
    TAppFrame().CreateStartupFolders();
    EXPECT_EQ(FileBytes(home.SuiteFolder() + u"/Main.ini"_s),
              QByteArray("[Main]\r\nLanguage=German\r\n"));
    EXPECT_TRUE(QFileInfo(home.SuiteFolder() + u"/Pellwick"_s).isDir());
}

// A folder beside the program wins; without one, the installed data folder is used.
TEST(AppFrame, LanguagesComeFromBesideTheProgramElseFromTheDataFolder)
{
    TTempTree tree;
    tree.Dir("usr/bin");
    const QString program = tree.Path(u"usr/bin"_s);
    // cleanPath resolves ".." parts as text, so it works although the installed folder does not
    // exist.
    const QString installed = QDir::cleanPath(
        program + u"/"_s + QStringLiteral(QUILLET_DATADIR_FROM_BIN) + u"/Toolbox_Language"_s);
    EXPECT_EQ(LanguageFolder(program), installed); // neither exists: the installed one
    tree.File("usr/bin/Toolbox_Language");         // a file is no folder
    EXPECT_EQ(LanguageFolder(program + u"/"_s), installed);
    ASSERT_TRUE(QFile::remove(tree.Path(u"usr/bin/Toolbox_Language"_s)));
    tree.Dir("usr/bin/Toolbox_Language");
    EXPECT_EQ(LanguageFolder(program), program + u"/Toolbox_Language"_s);
}

} // namespace
