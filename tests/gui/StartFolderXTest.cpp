// SPDX-License-Identifier: MIT
// The built program started on a folder, on a real X display with a window manager: a missing
// folder opens the wizard on it with the reason, and a second start with a folder has the
// running copy scan it; the list then holds that folder's empty folders, as deleting every
// row shows on disk. Screenshots of each step are saved under the build folder
// (screenshots/start-on-folder).
#include "tests/gui/ProgramHomes.h"
#include "tests/support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

class StartFolderX : public testing::Test
{
protected:
    void SetUp() override
    {
        if (const QString why = FX.StartForTest(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(FHomes.Ready() && FScratch.isValid());
        FEnv = ProgramEnv(FX, FHomes);
        FShots = QString::fromUtf8(QUILLET_SCREENSHOT_DIR) + u"/start-on-folder"_s;
        QDir(FShots).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(FShots));
    }

    std::unique_ptr<TChild> Start(const QString& folder) const
    {
        return Start(QStringList{folder});
    }
    std::unique_ptr<TChild> Start(const QStringList& folders) const
    {
        return std::make_unique<TChild>(QString::fromUtf8(QUILLET_BIN), folders, FEnv);
    }
    // Ticks every row of the list and deletes them, answering the question and the note.
    void DeleteEveryRow(qint64 pid, quint64 main) const
    {
        Menu(u"alt+e"_s, {});                     // Select All
        Menu(u"alt+f"_s, {u"Down"_s, u"Down"_s, u"Down"_s}); // Scan, two lists, Delete
        ASSERT_NE(AwaitDialog(pid, main, u"Confirmation"_s), 0u);
        FX.Keys({u"shift+Tab"_s, u"space"_s}); // from Cancel, the default, to OK
        const quint64 note = AwaitDialog(pid, main, u"Corvana Quillet"_s);
        ASSERT_NE(note, 0u);
        FX.Keys({u"Return"_s});
        ASSERT_TRUE(AwaitGone(note));
    }
    // The screen, saved as NAME.png (taken into a private file first: copies of this test
    // running at once share the folder).
    void Shot(const char* name) const
    {
        const QString own = FScratch.filePath(u"screen.png"_s);
        QFile::remove(own);
        FX.Tool(QString::fromUtf8(QUILLET_SCREEN_GRAB), {own});
        const QString file = FShots + u'/' + QString::fromLatin1(name) + u".png"_s;
        QFile::remove(file);
        EXPECT_TRUE(QFile::copy(own, file)) << file.toStdString();
    }
    // The dialog titled `title` over `owner` once it is shown with the focus; 0 when it does
    // not come.
    quint64 AwaitDialog(qint64 pid, quint64 owner, const QString& title) const
    {
        quint64 dialog = 0;
        WaitFor([&] {
            dialog = FX.DialogOf(pid, owner, u'^' + title + u'$');
            return dialog != 0 && FX.ActiveWindow() == dialog;
        });
        return dialog;
    }
    bool AwaitGone(quint64 window) const
    {
        return WaitFor([&] { return !FX.Mapped(window); });
    }
    bool AwaitActive(quint64 window) const
    {
        return WaitFor([&] { return FX.ActiveWindow() == window; });
    }
    // Opens a menu of the main window by its key and walks it to an entry.
    void Menu(const QString& key, const QStringList& walk) const
    {
        FX.Keys({key});
        QThread::msleep(300); // let the menu open before it is walked
        FX.Keys(walk + QStringList{u"Return"_s});
    }

    TXSession FX;
    TProgramHomes FHomes;
    QTemporaryDir FScratch;
    QProcessEnvironment FEnv;
    QString FShots;
};

TEST_F(StartFolderX, AMissingFolderIsRefusedAndASecondStartsFolderIsScanned)
{
    TTempTree tree;
    tree.Dir("Old photos/2019");
    tree.Dir("Downloads old");
    tree.File("Music/song.ogg");
    const QString missing = tree.Path(u"Nowhere"_s);

    auto first = Start(missing);
    // Not waited for active: the refusal over it may take the focus first.
    const TFirstWindows windows =
        WaitForWizard(FX, first->Pid(), [](quint64, quint64) { return true; });
    ASSERT_NE(windows.FWizard, 0u) << first->Output().toStdString();
    const quint64 main = windows.FMain;
    const quint64 wizard = windows.FWizard;
    const quint64 why = AwaitDialog(first->Pid(), wizard, u"Corvana Quillet"_s);
    ASSERT_NE(why, 0u) << first->Output().toStdString();
    Shot("01-missing-folder-refused");
    FX.Keys({u"Return"_s});
    ASSERT_TRUE(AwaitGone(why));
    ASSERT_TRUE(AwaitActive(wizard));
    Shot("02-wizard-on-the-folder");

    // The wizard waits on the missing folder: the copy is idle and takes the next one.
    auto second = Start(tree.Root());
    ASSERT_TRUE(second->Ends());
    EXPECT_TRUE(second->EndedNormallyWith(0));
    EXPECT_EQ(second->Output().toStdString(), "");
    ASSERT_TRUE(AwaitGone(wizard)) << first->Output().toStdString();
    ASSERT_TRUE(AwaitActive(main));
    Shot("03-list-after-the-scan");

    // Every row ticked and deleted: exactly the tree's empty folders go.
    Menu(u"alt+e"_s, {});                                // Select All
    Menu(u"alt+f"_s, {u"Down"_s, u"Down"_s, u"Down"_s}); // Scan, two lists, Delete
    ASSERT_NE(AwaitDialog(first->Pid(), main, u"Confirmation"_s), 0u);
    FX.Keys({u"shift+Tab"_s, u"space"_s}); // from Cancel, the default, to OK
    const quint64 note = AwaitDialog(first->Pid(), main, u"Corvana Quillet"_s);
    ASSERT_NE(note, 0u);
    FX.Keys({u"Return"_s});
    ASSERT_TRUE(AwaitGone(note));
    EXPECT_FALSE(tree.Exists("Old photos"));
    EXPECT_FALSE(tree.Exists("Downloads old"));
    EXPECT_TRUE(tree.Exists("Music/song.ogg"));
    EXPECT_TRUE(first->Running());
}

// A file manager's selection: a fresh start on several folders scans them all in one scan,
// after naming the one it cannot scan; a second start with two more has the running copy scan
// both. What the lists held shows on disk once every row is deleted.
TEST_F(StartFolderX, EveryFolderOfAStartAndOfASecondStartIsScanned)
{
    TTempTree tree;
    for (const char* dir : {"one/Old", "two/Older/inner", "three/A", "four/B"})
        tree.Dir(dir);
    for (const char* file : {"one/f", "two/f", "three/f", "four/f"})
        tree.File(file);
    const QString missing = tree.Path(u"Nowhere"_s);

    auto first = Start({tree.Path(u"one"_s), missing, tree.Path(u"two"_s)});
    const TFirstWindows windows =
        WaitForWizard(FX, first->Pid(), [](quint64, quint64) { return true; });
    ASSERT_NE(windows.FWizard, 0u) << first->Output().toStdString();
    const quint64 why = AwaitDialog(first->Pid(), windows.FWizard, u"Corvana Quillet"_s);
    ASSERT_NE(why, 0u) << first->Output().toStdString();
    Shot("11-several-folders-one-missing");
    FX.Keys({u"Return"_s});
    ASSERT_TRUE(AwaitGone(why));
    // The others are scanned: the wizard closes on their rows.
    ASSERT_TRUE(AwaitGone(windows.FWizard)) << first->Output().toStdString();
    ASSERT_TRUE(AwaitActive(windows.FMain));
    Shot("12-list-of-both-folders");
    DeleteEveryRow(first->Pid(), windows.FMain);
    EXPECT_FALSE(tree.Exists("one/Old"));
    EXPECT_FALSE(tree.Exists("two/Older"));
    EXPECT_TRUE(tree.Exists("three/A"));

    // A missing folder among them holds the wizard on its note, so that each step shows.
    auto second = Start({tree.Path(u"three"_s), missing, tree.Path(u"four"_s)});
    ASSERT_TRUE(second->Ends());
    EXPECT_TRUE(second->EndedNormallyWith(0));
    EXPECT_EQ(second->Output().toStdString(), "");
    quint64 wizard = 0;
    quint64 refusal = 0;
    ASSERT_TRUE(WaitFor([&] {
        wizard = FX.DialogOf(first->Pid(), windows.FMain, u"^Corvana Quillet$"_s);
        refusal = wizard != 0 ? FX.DialogOf(first->Pid(), wizard, u"^Corvana Quillet$"_s) : 0;
        return refusal != 0 && FX.ActiveWindow() == refusal;
    })) << first->Output().toStdString();
    FX.Keys({u"Return"_s});
    ASSERT_TRUE(AwaitGone(refusal));
    ASSERT_TRUE(AwaitGone(wizard)) << first->Output().toStdString();
    ASSERT_TRUE(AwaitActive(windows.FMain));
    Shot("13-list-after-the-second-start");
    DeleteEveryRow(first->Pid(), windows.FMain);
    EXPECT_FALSE(tree.Exists("three/A"));
    EXPECT_FALSE(tree.Exists("four/B"));
    for (const char* file : {"one/f", "two/f", "three/f", "four/f"})
        EXPECT_TRUE(tree.Exists(file)) << file;
    EXPECT_TRUE(first->Running());
}

} // namespace
