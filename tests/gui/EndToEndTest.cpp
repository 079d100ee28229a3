// SPDX-License-Identifier: MIT
// A user's day with the built program on a real X display with a window manager, driven by the
// mouse and the keyboard as a user drives it: the wizard opens by itself, a folder is scanned,
// rows are ticked, Enter on the question cancels, OK deletes, the restore dialog brings the
// folders back, a folder is excluded, and the next scan leaves it out. A screenshot of every
// step is saved under the build folder (screenshots/end-to-end).
#include "forms/Unit_Restore.h"
#include "forms/Unit_ScanWizard.h"

#include "tests/gui/XSession.h"
#include "tests/support/ConfigHome.h"
#include "tests/support/EventPump.h"
#include "tests/support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Where a user clicks in each dialog, in its own coordinates, read from the real dialogs
// (their controls sit at fixed places in a fixed font).
struct TClickPoints
{
    QPoint FScanFolder, FScanPath, FScan;
    QPoint FFirstRestorePoint, FRestore;
};

QPoint CentreIn(QWidget* control, QWidget* window)
{
    return control->mapTo(window, control->rect().center());
}

TClickPoints ReadClickPoints()
{
    TClickPoints points;
    {
        TQuillet_FormScanWizard wizard;
        points.FScanFolder = wizard.RadioButton_ScanFolder->mapTo(&wizard, QPoint(8, 8));
        points.FScanPath = CentreIn(wizard.Edit_ScanPath, &wizard);
        points.FScan = CentreIn(wizard.Button_Scan, &wizard);
    }
    TQuillet_FormRestore restore;
    QPixmap icon(16, 16);
    icon.fill(Qt::blue);
    restore.show(); // lays out the list's header, and loads the (empty) store
    PumpFor(50);
    restore.FRestoreModel->appendRow(new QStandardItem(QIcon(icon), u"20 Dec 2026 23:07:23"_s));
    QTreeView* list = restore.ListView_Restore;
    list->doItemsLayout();
    const QRect row = list->visualRect(restore.FRestoreModel->index(0, 0));
    points.FFirstRestorePoint = list->viewport()->mapTo(&restore, QPoint(60, row.center().y()));
    points.FRestore = CentreIn(restore.Button_Restroe_Restore, &restore);
    return points;
}

QString FileText(const QString& path)
{
    return QString::fromUtf8(FileBytes(path));
}

class EndToEnd : public testing::Test
{
protected:
    void SetUp() override
    {
        if (const QString why = FX.StartForTest(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(FRuntime.isValid());
        ASSERT_TRUE(QFile::setPermissions(FRuntime.path(),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        FShots = QString::fromUtf8(QUILLET_SCREENSHOT_DIR) + u"/end-to-end"_s;
        QDir(FShots).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(FShots));
        FPoints = ReadClickPoints();
    }

    QString RestoreFile() const { return FHome.DataFolder() + u"/Restore.ini"_s; }
    QString ExclusionFile() const { return FHome.DataFolder() + u"/Exclusion.ini"_s; }

    void Start()
    {
        QProcessEnvironment env = FX.Env();
        env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        env.insert(u"XDG_RUNTIME_DIR"_s, FRuntime.path());
        env.insert(u"XDG_CONFIG_HOME"_s, FHome.Path());
        FProgram = std::make_unique<TChild>(QString::fromUtf8(QUILLET_BIN), QStringList(), env);
    }

    // Saves the screen as NN-name.png.
    void Shot(const char* name)
    {
        const QString file = FShots + u'/' +
                             u"%1-%2.png"_s.arg(++FShotCount, 2, 10, QLatin1Char('0'))
                                 .arg(QString::fromLatin1(name));
        FX.Tool(QString::fromUtf8(QUILLET_SCREEN_GRAB), {file});
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    }

    // Waits for the program's dialog titled `title` over `owner` to be shown and to have the
    // focus; 0 when it does not come.
    quint64 AwaitDialog(quint64 owner, const QString& title)
    {
        quint64 dialog = 0;
        WaitFor([&] {
            dialog = FX.DialogOf(FProgram->Pid(), owner, u'^' + title + u'$');
            return dialog != 0 && FX.ActiveWindow() == dialog;
        });
        return dialog;
    }

    bool AwaitGone(quint64 window)
    {
        return WaitFor([&] { return !FX.Mapped(window); });
    }

    bool AwaitActive(quint64 window)
    {
        return WaitFor([&] { return FX.ActiveWindow() == window; });
    }

    // Presses `key` in `window` and waits until it is gone and `next` has the focus.
    bool CloseWith(quint64 window, const QString& key, quint64 next)
    {
        FX.Keys({key});
        return AwaitGone(window) && AwaitActive(next);
    }

    void Click(quint64 window, QPoint at) const { FX.Click(window, at.x(), at.y()); }

    // Opens a menu of the main window by its key and walks it: the first entry is the active
    // one once it opens; the menu wraps, so Up from there reaches the last.
    void Menu(const QString& key, const QStringList& walk)
    {
        FX.Keys({key});
        QThread::msleep(300); // let the menu open before it is walked
        FX.Keys(walk + QStringList{u"Return"_s});
    }

    // Answers OK to a question whose default button is Cancel: from Cancel to OK, then press.
    void AnswerOk() { FX.Keys({u"shift+Tab"_s, u"space"_s}); }

    // Scans `root` from the wizard that is open over `main`, and waits for it to close.
    void ScanFolder(quint64 main, quint64 wizard, const QString& root, const char* shot)
    {
        Click(wizard, FPoints.FScanFolder);
        Click(wizard, FPoints.FScanPath);
        FX.Keys({u"ctrl+a"_s});
        FX.Type(root);
        Shot(shot);
        Click(wizard, FPoints.FScan);
        ASSERT_TRUE(AwaitGone(wizard)) << FProgram->Output().toStdString();
        ASSERT_TRUE(AwaitActive(main));
    }

    // Gives the result list the focus with a click in its empty part, below the rows.
    void FocusResultList(quint64 main)
    {
        const QSize size = FX.Size(main);
        FX.Click(main, size.width() / 2, size.height() * 2 / 3);
    }

    TXSession FX;
    QTemporaryDir FRuntime;
    TConfigHome FHome;
    QString FShots;
    int FShotCount = 0;
    TClickPoints FPoints;
    std::unique_ptr<TChild> FProgram;
};

TEST_F(EndToEnd, ScanDeleteRestoreExcludeAndScanAgain)
{
    TTempTree tree;
    tree.Dir("Alder");
    tree.Dir("Birch/Inner");
    tree.Dir("Cedar");
    tree.File("Keep/notes.txt", "kept");
    const QStringList empty{tree.Path(u"Alder"_s), tree.Path(u"Birch"_s), tree.Path(u"Cedar"_s)};

    Start();
    quint64 main = 0;
    ASSERT_TRUE(WaitFor([&] {
        main = FX.MainWindow(FProgram->Pid());
        return main != 0;
    })) << FProgram->Output().toStdString();
    const quint64 firstWizard = AwaitDialog(main, u"Corvana Quillet"_s);
    ASSERT_NE(firstWizard, 0u) << "the wizard did not open by itself";
    Shot("wizard-opens-by-itself");
    ASSERT_NO_FATAL_FAILURE(ScanFolder(main, firstWizard, tree.Root(), "folder-to-scan"));
    Shot("results");

    // Tick the first and the third row with the keyboard and delete them from the File menu.
    FocusResultList(main);
    FX.Keys({u"Home"_s, u"space"_s, u"Down"_s, u"Down"_s, u"space"_s});
    Shot("two-rows-ticked");
    Menu(u"alt+f"_s, {u"Down"_s, u"Down"_s}); // Scan, Excluded Folder List, Delete
    quint64 question = AwaitDialog(main, u"Confirmation"_s);
    ASSERT_NE(question, 0u);
    Shot("delete-question");
    // Enter takes the default answer, Cancel: nothing is recorded or deleted.
    ASSERT_TRUE(CloseWith(question, u"Return"_s, main));
    EXPECT_TRUE(RestorePointPaths(RestoreFile()).isEmpty());
    for (const QString& path : empty)
        EXPECT_TRUE(QFileInfo(path).isDir()) << path.toStdString();
    Menu(u"alt+f"_s, {u"Down"_s, u"Down"_s});
    question = AwaitDialog(main, u"Confirmation"_s);
    ASSERT_NE(question, 0u);
    AnswerOk();
    quint64 note = AwaitDialog(main, u"Corvana Quillet"_s);
    ASSERT_NE(note, 0u) << FProgram->Output().toStdString();
    Shot("deleted");
    QList<QStringList> points = RestorePointPaths(RestoreFile());
    ASSERT_EQ(points.size(), 1);
    QStringList deleted = points[0];
    ASSERT_EQ(deleted.size(), 2) << deleted.join(u' ').toStdString();
    QString kept;
    for (const QString& path : empty) {
        if (deleted.contains(path))
            EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
        else
            kept = path;
    }
    ASSERT_FALSE(kept.isEmpty()) << "the restore point names folders that were not listed";
    EXPECT_TRUE(QFileInfo(kept).isDir());
    EXPECT_EQ(FileText(tree.Path(u"Keep/notes.txt"_s)), u"kept"_s);
    ASSERT_TRUE(CloseWith(note, u"Return"_s, main));

    // Bring them back from the restore dialog (Edit, Up to the last entry: Restore).
    Menu(u"alt+e"_s, {u"Up"_s});
    const quint64 restore = AwaitDialog(main, u"Restore"_s);
    ASSERT_NE(restore, 0u);
    Click(restore, FPoints.FFirstRestorePoint);
    Shot("restore-point-chosen");
    Click(restore, FPoints.FRestore);
    const quint64 restoreQuestion = AwaitDialog(restore, u"Restore"_s);
    ASSERT_NE(restoreQuestion, 0u) << "no question: was the restore point clicked?";
    AnswerOk();
    ASSERT_TRUE(AwaitGone(restoreQuestion));
    note = AwaitDialog(restore, u"Restore"_s);
    ASSERT_NE(note, 0u);
    Shot("restored");
    for (const QString& path : empty)
        EXPECT_TRUE(QFileInfo(path).isDir()) << path.toStdString();
    EXPECT_TRUE(RestorePointPaths(RestoreFile()).isEmpty());
    ASSERT_TRUE(CloseWith(note, u"Return"_s, restore));
    ASSERT_TRUE(CloseWith(restore, u"Escape"_s, main));

    // The list still holds the folder that stayed: tick it and exclude it (Edit, Up twice).
    FocusResultList(main);
    FX.Keys({u"Home"_s, u"space"_s});
    Menu(u"alt+e"_s, {u"Up"_s, u"Up"_s});
    ASSERT_TRUE(WaitFor([&] { return FileText(ExclusionFile()).trimmed() == kept; }))
        << FileText(ExclusionFile()).toStdString();
    Shot("excluded");
    // The exclusion dialog shows it; closing the dialog keeps it.
    Menu(u"alt+f"_s, {u"Down"_s}); // Scan, Excluded Folder List
    const quint64 exclusions = AwaitDialog(main, u"Excluded Folders"_s);
    ASSERT_NE(exclusions, 0u);
    Shot("exclusion-list");
    ASSERT_TRUE(CloseWith(exclusions, u"Escape"_s, main));
    EXPECT_EQ(FileText(ExclusionFile()).trimmed(), kept);

    // Scan again: the excluded folder is not listed, so deleting everything spares it.
    Menu(u"alt+f"_s, {});
    const quint64 wizard = AwaitDialog(main, u"Corvana Quillet"_s);
    ASSERT_NE(wizard, 0u);
    ASSERT_NO_FATAL_FAILURE(ScanFolder(main, wizard, tree.Root(), "scan-again"));
    Shot("results-without-the-excluded-folder");
    Menu(u"alt+e"_s, {}); // Select All
    Menu(u"alt+f"_s, {u"Down"_s, u"Down"_s});
    ASSERT_NE(AwaitDialog(main, u"Confirmation"_s), 0u);
    AnswerOk();
    note = AwaitDialog(main, u"Corvana Quillet"_s);
    ASSERT_NE(note, 0u);
    Shot("deleted-all-but-the-excluded");
    points = RestorePointPaths(RestoreFile());
    ASSERT_EQ(points.size(), 1);
    std::sort(points[0].begin(), points[0].end());
    std::sort(deleted.begin(), deleted.end());
    EXPECT_EQ(points[0], deleted);
    EXPECT_TRUE(QFileInfo(kept).isDir());
    for (const QString& path : deleted)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    ASSERT_TRUE(CloseWith(note, u"Return"_s, main));
    Shot("unlocked-with-an-empty-list");

    // File, Up to the last entry: Exit.
    Menu(u"alt+f"_s, {u"Up"_s});
    ASSERT_TRUE(FProgram->Ends());
    EXPECT_TRUE(FProgram->EndedNormallyWith(0)) << FProgram->Output().toStdString();
}

} // namespace
