// SPDX-License-Identifier: MIT
// The delete command on the real main window with real folders and a real Restore.ini.
#include "common/AppFrame_New.h"
#include "common/Messages.h"
#include "common/StoreLock.h"
#include "controls/StatusBarPanels.h"
#include "forms/LongJobNotice.h"
#include "forms/MessageBoxes.h"
#include "forms/Unit_Main.h"

#include "tests/gui/ProgramFixture.h"
#include "tests/support/MountGuard.h"
#include "tests/support/TempTree.h"
#include "tests/support/WorkerHarness.h"
#include "worker/Unit_ScanThread.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

class DeleteCommand : public TProgramFixture
{
protected:
    void SetUp() override
    {
        TProgramFixture::SetUp();
        ShowMain();
        SetMessageBoxHook([this](const TMessageBoxRequest& r) {
            FBoxes.push_back(r);
            if (r.FIcon != QMessageBox::Question) {
                // The note comes before the unlock: the window is still locked here.
                FLockedAtNote = !FMain->Command(u"dxBarButton_File_Scan"_s)->isEnabled() &&
                                !FMain->ListView_Main->isEnabled() &&
                                FMain->Command(u"dxBarButton_File_Exit"_s)->isEnabled() &&
                                FMain->Command(u"dxBarButton_ExclusionList"_s)->isEnabled();
            }
            return r.FIcon == QMessageBox::Question ? FAnswer : QMessageBox::Ok;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHook({});
        TProgramFixture::TearDown();
    }

    // Rows for the tree's folders, as a scan would have listed them.
    void List(const TTempTree& tree, const QStringList& relative)
    {
        QStringList paths;
        for (const QString& r : relative)
            paths.append(tree.Path(r) + u'/');
        ASSERT_TRUE(FMain->AddScanResults(
            FoundFolders(paths, QStringList(paths.size(), u"12/20/2026"_s), IdsOf(paths))));
    }
    void Tick(const QString& name)
    {
        const auto& rows = FMain->FListModel->Rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].FName == name)
                FMain->FListModel->SetChecked(static_cast<int>(i), true);
    }
    QStringList Names() const
    {
        QStringList out;
        for (const auto& row : FMain->FListModel->Rows())
            out.append(row.FName);
        return out;
    }
    QList<QStringList> RestorePoints() const
    {
        return RestorePointPaths(FHome.DataFolder() + u"/Restore.ini"_s);
    }

    QMessageBox::StandardButton FAnswer = QMessageBox::Ok;
    std::vector<TMessageBoxRequest> FBoxes;
    bool FLockedAtNote = false;
};

TEST_F(DeleteCommand, TickedFoldersGoWithTheirEmptySubFoldersAfterARestorePoint)
{
    TTempTree tree;
    tree.Dir("A/S");
    tree.Dir("B");
    tree.Dir("C");
    List(tree, {u"A/S"_s, u"A"_s, u"B"_s, u"C"_s});
    ASSERT_EQ(Names(), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
    Tick(u"A"_s);
    Tick(u"C"_s);
    FMain->dxBarButton_File_DeleteSelectedFolderClick();

    ASSERT_EQ(FBoxes.size(), 2u);
    EXPECT_EQ(FBoxes[0].FText, D_DeletefolderSure);
    EXPECT_EQ(FBoxes[0].FTitle, D_DeleteConfirmation);
    EXPECT_EQ(FBoxes[0].FDefault, QMessageBox::Cancel);
    EXPECT_EQ(FBoxes[1].FText, D_DeleteFinish);
    EXPECT_EQ(FBoxes[1].FIcon, QMessageBox::Information);
    EXPECT_TRUE(FLockedAtNote);
    EXPECT_FALSE(tree.Exists("A"));
    EXPECT_FALSE(tree.Exists("C"));
    EXPECT_TRUE(tree.IsFolder("B"));
    // The point holds the empty folder found inside A as well, so a restore brings it back.
    const QList<QStringList> expected{{tree.Path(u"A"_s), tree.Path(u"A/S"_s), tree.Path(u"C"_s)}};
    EXPECT_EQ(RestorePoints(), expected);
    EXPECT_EQ(Names(), QStringList{u"B"_s});
    EXPECT_EQ(FMain->FListModel->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
              u"     Folder Name(Total:1)"_s);
    EXPECT_TRUE(FMain->ListView_Main->isEnabled());
    EXPECT_TRUE(FMain->Command(u"dxBarButton_File_Scan"_s)->isEnabled());
    EXPECT_FALSE(FMain->Command(u"dxBarButton_Tool_Delete"_s)->isEnabled()); // nothing ticked

    // A second deletion removes only what is ticked for it.
    tree.Dir("A"); // as if a restore had brought A back
    Tick(u"B"_s);
    FBoxes.clear();
    FMain->dxBarButton_File_DeleteSelectedFolderClick();
    EXPECT_FALSE(tree.Exists("B"));
    EXPECT_TRUE(tree.IsFolder("A"));
    EXPECT_TRUE(Names().isEmpty());
    EXPECT_FALSE(FMain->CheckBox_CheckAll->isChecked());
    EXPECT_FALSE(FMain->Command(u"dxBarButton_File_OpenFolder"_s)->isEnabled());
    int paths = 0;
    for (const QStringList& point : RestorePoints())
        paths += static_cast<int>(point.size());
    EXPECT_EQ(paths, 4);
}

TEST_F(DeleteCommand, CancelChangesNothing)
{
    TTempTree tree;
    tree.Dir("A");
    List(tree, {u"A"_s});
    Tick(u"A"_s);
    FAnswer = QMessageBox::Cancel;
    FMain->dxBarButton_File_DeleteSelectedFolderClick();
    EXPECT_EQ(FBoxes.size(), 1u);
    EXPECT_TRUE(tree.IsFolder("A"));
    EXPECT_EQ(Names(), QStringList{u"A"_s});
    EXPECT_FALSE(QFileInfo::exists(FHome.DataFolder() + u"/Restore.ini"_s));
    EXPECT_TRUE(FMain->Command(u"dxBarButton_Tool_Delete"_s)->isEnabled());
}

// The question runs events; the window may close meanwhile and free the worker and the data
// folder's frame. The command then ends without touching either: nothing deleted or recorded.
TEST_F(DeleteCommand, ClosingTheWindowDuringTheQuestionEndsTheCommand)
{
    TTempTree tree;
    tree.Dir("A");
    List(tree, {u"A"_s});
    Tick(u"A"_s);
    SetMessageBoxHook([this](const TMessageBoxRequest& r) {
        FBoxes.push_back(r);
        const QPointer<TQuilletThread> worker = WorkerThread;
        FMain->close();
        EXPECT_TRUE(Pump([&] { return worker.isNull(); }, 10000));
        return QMessageBox::Ok;
    });
    FMain->dxBarButton_File_DeleteSelectedFolderClick();
    EXPECT_EQ(FBoxes.size(), 1u);
    EXPECT_TRUE(tree.IsFolder("A"));
    EXPECT_FALSE(QFileInfo::exists(FHome.DataFolder() + u"/Restore.ini"_s));
}

// Closing the window during the removal of one row that holds many nested folders: the status
// bar has counted folders inside that row, the stop reaches the removal at its next folder, the
// worker ends, and every folder that went stays in the restore point (the data folder's frame
// goes with the window).
TEST_F(DeleteCommand, ClosingTheWindowStopsTheRemovalInsideARowAndKeepsWhatWentInThePoint)
{
    constexpr int KWide = 100;
    constexpr int KDeep = 100;
    TTempTree tree;
    QStringList relative{u"Top"_s};
    for (int i = 0; i < KWide; ++i) {
        const QString a = u"Top/a%1"_s.arg(i);
        relative.append(a);
        for (int j = 0; j < KDeep; ++j) {
            relative.append(a + u"/b%1"_s.arg(j));
            tree.Dir(relative.back().toStdString());
        }
    }
    List(tree, relative);
    FMain->CheckBox_CheckAll->click();
    const QString restore = FHome.DataFolder() + u"/Restore.ini"_s;
    const QPointer<TQuilletThread> worker = WorkerThread;
    const QString none = u"  0 %1 %2"_s.arg(D_ProgressOf).arg(relative.size());
    bool counted = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, FMain, [&] {
        const QString panel = FMain->dxStatusBar_Main->PanelText(0);
        if (FMain->isVisible() && !panel.isEmpty() && panel != none && tree.Exists("Top")) {
            counted = true;
            FMain->close();
        }
    });
    closer.start(1);
    FMain->dxBarButton_File_DeleteSelectedFolderClick();
    closer.stop();
    ASSERT_TRUE(counted) << "the status bar never counted a folder inside the row";
    // The worker ends by itself once the stop reached the removal.
    QDeadlineTimer cap(60000); // only against a hang: the state is what is waited for
    while (!worker.isNull() && !worker->HasEnded() && !cap.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(worker.isNull() || worker->HasEnded()) << "the worker did not end";
    EXPECT_TRUE(tree.IsFolder("Top")) << "the removal went on after the close";
    QSet<QString> recorded;
    for (const QStringList& point : RestorePointPaths(restore))
        for (const QString& path : point)
            recorded.insert(path);
    QSet<QString> gone;
    for (const QString& r : relative)
        if (!tree.Exists(r.toStdString()))
            gone.insert(tree.Path(r));
    EXPECT_FALSE(gone.isEmpty());
    EXPECT_EQ(recorded, gone);
}

// quillet-cli holding Restore.ini while it changes a point: the delete waits for it without
// freezing the window, then records its point and removes the folders.
TEST_F(DeleteCommand, TheWindowRunsItsEventsWhileTheRestorePointWaitsForTheStore)
{
    TTempTree tree;
    tree.Dir("A");
    tree.Dir("B");
    List(tree, {u"A"_s, u"B"_s});
    FMain->CheckBox_CheckAll->click();
    auto held = std::make_unique<TStoreLock>(FHome.DataFolder() + u"/Restore.ini"_s, 0);
    ASSERT_TRUE(held->Locked());
    int turns = 0;
    QTimer other;
    QObject::connect(&other, &QTimer::timeout, FMain, [&] {
        if (++turns == 20) // a fifth of a second of events while the store was held
            held.reset();
    });
    other.start(10);
    FMain->dxBarButton_File_DeleteSelectedFolderClick();
    other.stop();
    EXPECT_GE(turns, 20);
    EXPECT_FALSE(tree.Exists("A"));
    EXPECT_FALSE(tree.Exists("B"));
    ASSERT_EQ(RestorePoints().size(), 1);
    EXPECT_EQ(RestorePoints()[0], (QStringList{tree.Path(u"A"_s), tree.Path(u"B"_s)}));
}

TEST_F(DeleteCommand, OnAnEmptyListTheCommandStillAsksAndReports)
{
    FMain->CheckBox_CheckAll->setChecked(true);
    ASSERT_TRUE(FMain->Command(u"dxBarButton_Tool_Delete"_s)->isEnabled());
    FMain->dxBarButton_File_DeleteSelectedFolderClick();
    ASSERT_EQ(FBoxes.size(), 2u);
    EXPECT_EQ(FBoxes[1].FText, D_DeleteFinish);
    EXPECT_TRUE(RestorePoints().isEmpty());
    EXPECT_FALSE(FMain->CheckBox_CheckAll->isChecked());
}

TEST_F(DeleteCommand, AFolderThatGainedAFileStaysWithItsRow)
{
    TTempTree tree;
    tree.Dir("A/S");
    tree.Dir("B");
    List(tree, {u"A/S"_s, u"A"_s, u"B"_s});
    tree.File("A/S/new.txt", "kept");
    Tick(u"A"_s);
    Tick(u"B"_s);
    FMain->dxBarButton_File_DeleteSelectedFolderClick();
    EXPECT_TRUE(tree.IsFolder("A/S"));
    EXPECT_EQ(FileBytes(tree.Path(u"A/S/new.txt"_s)), QByteArray("kept"));
    EXPECT_FALSE(tree.Exists("B"));
    EXPECT_EQ(Names(), QStringList{u"A"_s});
    EXPECT_TRUE(FMain->FListModel->Rows()[0].FChecked);
    ASSERT_EQ(FBoxes.size(), 2u);
    EXPECT_TRUE(FBoxes[1].FText.startsWith(D_DeleteFinish));
    EXPECT_TRUE(FBoxes[1].FText.contains(D_DeleteFailed + u" (1)"_s));
    EXPECT_EQ(FBoxes[1].FIcon, QMessageBox::Warning);
    // The point was written before the removal and now names only what went.
    EXPECT_EQ(RestorePoints(), QList<QStringList>{{tree.Path(u"B"_s)}});
}

TEST_F(DeleteCommand, WhenNothingCouldBeDeletedTheNoteSaysOnlySoAndNoPointIsLeft)
{
    TTempTree tree;
    tree.Dir("A/S");
    tree.Dir("B");
    List(tree, {u"A/S"_s, u"A"_s, u"B"_s});
    tree.File("A/S/new.txt");
    tree.File("B/new.txt");
    Tick(u"A"_s);
    Tick(u"B"_s);
    FMain->dxBarButton_File_DeleteSelectedFolderClick();
    ASSERT_EQ(FBoxes.size(), 2u);
    EXPECT_EQ(FBoxes[1].FText, D_DeleteNone + u" (2)\n\n"_s + D_NotDeletedWhy + u"\n"_s +
                                   tree.Path(u"A"_s) + u" ("_s + D_WhyNotEmpty + u")\n"_s +
                                   tree.Path(u"B"_s) + u" ("_s + D_WhyNotEmpty + u")"_s);
    EXPECT_EQ(FBoxes[1].FIcon, QMessageBox::Warning);
    EXPECT_EQ(Names(), (QStringList{u"A"_s, u"B"_s}));
    EXPECT_TRUE(RestorePoints().isEmpty());
}

// During the removal the ticks and the check-all box are locked, the status bar counts the
// folders, and at the end exactly the rows of the folders that went leave the list.
TEST_F(DeleteCommand, TheListFollowsTheJobNotTheTicksChangedMeanwhile)
{
    constexpr int KRows = 1000;
    TTempTree tree;
    QStringList relative;
    for (int i = 0; i < KRows; ++i) {
        const QString name = u"R%1"_s.arg(i, 4, 10, QChar(u'0'));
        tree.Dir((name + u"/a/b"_s).toStdString());
        relative << name + u"/a/b"_s << name + u"/a"_s << name;
    }
    tree.Dir("Other");
    tree.Dir("Full");
    relative << u"Other"_s << u"Full"_s;
    List(tree, relative);
    tree.File("Full/late.txt");
    FMain->CheckBox_CheckAll->setChecked(true);
    FMain->FListModel->SetChecked(1, false); // Other; Full comes first, the R rows after

    bool ranDuringJob = false;
    bool boxEnabled = true;
    QString panel;
    QTimer::singleShot(0, FMain, [&] {
        ranDuringJob = !WorkerThread->FDeleteDone;
        boxEnabled = FMain->CheckBox_CheckAll->isEnabled();
        panel = FMain->dxStatusBar_Main->PanelText(0);
        FMain->CheckBox_CheckAll->click(); // would tick Other
        // Would keep the row of a folder that goes.
        FMain->FListModel->setData(FMain->FListModel->index(2, 0), Qt::Unchecked,
                                   Qt::CheckStateRole);
    });
    FMain->dxBarButton_File_DeleteSelectedFolderClick();

    ASSERT_TRUE(ranDuringJob) << "the removal ended before the window could act";
    EXPECT_FALSE(boxEnabled);
    EXPECT_EQ(panel, u"  0 %1 %2"_s.arg(D_ProgressOf).arg(KRows * 3 + 1));
    EXPECT_EQ(Names(), (QStringList{u"Full"_s, u"Other"_s}));
    EXPECT_TRUE(tree.IsFolder("Other"));
    EXPECT_FALSE(tree.Exists("R0000"));
    EXPECT_TRUE(FMain->CheckBox_CheckAll->isEnabled());
}

// Every folder below a ticked row goes into the point, so a restore brings the tree back as it
// was: found by the real scan, deleted by the command, re-created by the worker.
TEST_F(DeleteCommand, ATreeOfNestedEmptyFoldersComesBackExactly)
{
    TTempTree tree;
    QStringList months;
    for (int m = 1; m <= 12; ++m)
        months << u"Photos/2020/%1"_s.arg(m, 2, 10, QChar(u'0'));
    for (const QString& m : months)
        tree.Dir((m + u"/raw"_s).toStdString());
    tree.File("Photos/keep.txt");
    const auto listing = [&tree] {
        QStringList out;
        QDirIterator it(tree.Path(u"Photos"_s),
                        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next();
        out.sort();
        return out;
    };
    const QStringList before = listing();

    TWorkerHarness scan;
    ASSERT_TRUE(scan.Scan({tree.Path(u"Photos/"_s)}));
    ASSERT_TRUE(FMain->AddScanResults(scan.Worker().FFound));
    ASSERT_EQ(Names(), QStringList{u"2020"_s});
    Tick(u"2020"_s);
    FMain->dxBarButton_File_DeleteSelectedFolderClick();
    ASSERT_FALSE(tree.Exists("Photos/2020"));
    ASSERT_TRUE(tree.Exists("Photos/keep.txt"));

    const QList<QStringList> points = RestorePoints();
    ASSERT_EQ(points.size(), 1);
    EXPECT_EQ(points[0].size(), 25); // 2020, its twelve months and their raw folders
    ASSERT_TRUE(scan.Recreate(points[0]));
    EXPECT_TRUE(scan.Worker().FRecreateFailed.isEmpty());
    EXPECT_EQ(listing(), before);
}

// Rows that leave the list take the selection with them: no neighbour becomes selected, the
// status bar says no path and the open commands are off.
TEST_F(DeleteCommand, RemovedRowsLeaveNoRowSelected)
{
    for (const bool exclude : {false, true}) {
        SCOPED_TRACE(exclude ? "exclude" : "delete");
        FMain->FListModel->Clear();
        FBoxes.clear();
        TTempTree tree;
        for (const char* name : {"A", "B", "C"})
            tree.Dir(name);
        List(tree, {u"A"_s, u"B"_s, u"C"_s});
        Tick(u"B"_s);
        FMain->ListView_Main->setCurrentIndex(FMain->FListModel->index(1, 0)); // a click on B
        ASSERT_FALSE(FMain->dxStatusBar_Main->PanelText(0).isEmpty());
        if (exclude)
            FMain->dxBarButton_Edit_ExclusionCheckedFolderClick();
        else
            FMain->dxBarButton_File_DeleteSelectedFolderClick();

        EXPECT_EQ(Names(), (QStringList{u"A"_s, u"C"_s}));
        if (!exclude) {
            ASSERT_EQ(FBoxes.size(), 2u);
            EXPECT_EQ(FBoxes[1].FText, D_DeleteFinish);
        }
        EXPECT_FALSE(FMain->ListView_Main->selectionModel()->hasSelection());
        EXPECT_FALSE(FMain->ListView_Main->currentIndex().isValid());
        // The path gives way to what the deletion did; excluding says nothing there.
        EXPECT_EQ(FMain->dxStatusBar_Main->PanelText(0).trimmed(),
                  exclude ? QString() : NoticeLine(D_NoticeDeleted, D_NoticeDeletedOne, 1));
        EXPECT_FALSE(FMain->Command(u"dxBarButton_File_OpenFolder"_s)->isEnabled());
        EXPECT_FALSE(FMain->Command(u"dxBarButton_Tool_OpenFolder"_s)->isEnabled());
    }
}

// A row that stays after a partly failed delete keeps only the inner folders still there, so a
// later delete neither records nor looks for the ones that went.
TEST_F(DeleteCommand, ARowThatStaysKeepsOnlyTheInnerFoldersStillThere)
{
    TTempTree tree;
    tree.Dir("Top/a");
    tree.Dir("Top/b");
    List(tree, {u"Top"_s, u"Top/a"_s, u"Top/b"_s});
    Tick(u"Top"_s);
    tree.File("Top/a/late");
    FMain->dxBarButton_File_DeleteSelectedFolderClick();
    ASSERT_EQ(Names(), QStringList{u"Top"_s});
    const auto& below = FMain->FListModel->Rows()[0].FBelow;
    ASSERT_EQ(below.size(), 1u);
    EXPECT_EQ(below[0].FPath, tree.Path(u"Top/a"_s));
    EXPECT_EQ(RestorePoints(), (QList<QStringList>{{tree.Path(u"Top/b"_s)}}));
}

// A line of Restore.ini edited by hand that the writer cannot keep: the message names the
// file, the line and what to do, and nothing is deleted.
TEST_F(DeleteCommand, ALineTheStoreCannotKeepIsNamedInTheMessage)
{
    TTempTree tree;
    tree.Dir("A");
    List(tree, {u"A"_s});
    Tick(u"A"_s);
    const QString restore = FHome.DataFolder() + u"/Restore.ini"_s;
    const QByteArray edited = "[Old]\r\nOld0=/home/user/Old\twith a tab\r\n";
    PutFile(restore, edited);
    FMain->dxBarButton_File_DeleteSelectedFolderClick();
    EXPECT_TRUE(tree.IsFolder("A"));
    EXPECT_EQ(Names(), QStringList{u"A"_s});
    ASSERT_EQ(FBoxes.size(), 2u);
    EXPECT_TRUE(
        FBoxes[1].FText.startsWith(D_RestorePointFailed + u"\n\n"_s + restore + u": line 2 "_s))
        << FBoxes[1].FText.toStdString();
    EXPECT_TRUE(FBoxes[1].FText.contains(u"edit that line"_s));
    EXPECT_EQ(FileBytes(restore), edited);
}

// The data folder on a disk with room for the restore point and nothing more: the folders go,
// the point cannot be trimmed to them afterwards, and the note says so with the reason.
TEST_F(DeleteCommand, APointThatCannotBeTrimmedIsSaidInTheNote)
{
    TTempTree tree;
    tree.Dir("A");
    tree.Dir("B");
    List(tree, {u"A"_s, u"B"_s});
    tree.File("A/new.txt"); // A stays, so the point must be rewritten without it
    Tick(u"A"_s);
    Tick(u"B"_s);
    const std::string data = QFile::encodeName(FHome.DataFolder()).toStdString();
    TMountGuard mount(data, "64k");
    if (!mount.Mounted())
        GTEST_SKIP() << mount.Why();
    ASSERT_TRUE(mount.FillUp()) << mount.Why();
    // Two pages free: the point and its attributes' record (Restore.facts) take them, and the
    // point's rewrite finds none.
    const std::string filler = data + "/.filler";
    const off_t pages = (QFileInfo(QString::fromStdString(filler)).size() + 4095) / 4096;
    ASSERT_EQ(::truncate(filler.c_str(), (pages - 2) * 4096), 0);

    FMain->dxBarButton_File_DeleteSelectedFolderClick();
    EXPECT_FALSE(tree.Exists("B"));
    EXPECT_TRUE(tree.IsFolder("A"));
    EXPECT_EQ(Names(), QStringList{u"A"_s});
    ASSERT_EQ(FBoxes.size(), 2u);
    const QString restore = FHome.DataFolder() + u"/Restore.ini"_s;
    EXPECT_TRUE(FBoxes[1].FText.startsWith(D_DeleteFinish + u"\n\n"_s + D_DeleteFailed))
        << FBoxes[1].FText.toStdString();
    EXPECT_TRUE(FBoxes[1].FText.contains(u"\n\n"_s + D_RestorePointNotTrimmed + u"\n\n"_s +
                                         restore + u": "_s))
        << FBoxes[1].FText.toStdString();
    EXPECT_EQ(FBoxes[1].FIcon, QMessageBox::Warning);
    EXPECT_EQ(RestorePoints(), (QList<QStringList>{{tree.Path(u"A"_s), tree.Path(u"B"_s)}}));
}

TEST_F(DeleteCommand, WithoutARestorePointNothingIsDeleted)
{
    TTempTree tree;
    tree.Dir("A");
    List(tree, {u"A"_s});
    Tick(u"A"_s);
    // A folder where the store file should be: the restore point cannot be written, even as root.
    ASSERT_TRUE(QDir().mkpath(FHome.DataFolder() + u"/Restore.ini"_s));
    FMain->dxBarButton_File_DeleteSelectedFolderClick();
    EXPECT_TRUE(tree.IsFolder("A"));
    EXPECT_EQ(Names(), QStringList{u"A"_s});
    ASSERT_EQ(FBoxes.size(), 2u);
    EXPECT_TRUE(FBoxes[1].FText.startsWith(D_RestorePointFailed + u"\n\n"_s + FHome.DataFolder() +
                                           u"/Restore.ini: "_s))
        << FBoxes[1].FText.toStdString();
    EXPECT_TRUE(FMain->ListView_Main->isEnabled());
    EXPECT_TRUE(FMain->Command(u"dxBarButton_Tool_Delete"_s)->isEnabled());
}

} // namespace
