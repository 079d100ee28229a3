// SPDX-License-Identifier: MIT
// The scan wizard on the real windows offscreen, scanning real temporary trees.
#include "common/AppFrame_New.h"
#include "common/ExclusionStore.h"
#include "common/Messages.h"
#include "common/ScanChoices.h"
#include "controls/PImageProgress.h"
#include "forms/MessageBoxes.h"
#include "forms/Unit_Main.h"
#include "forms/Unit_ScanWizard.h"
#include "worker/Unit_ScanThread.h"

#include "tests/gui/ProgramFixture.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/ShareMount.h"
#include "tests/support/TempTree.h"
#include "tests/support/WorkerHarness.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Runs the scan wizard over small real folder trees and checks which rows reach the main window,
// which messages appear and what state the wizard is left in. A test sets the wizard's inputs and
// calls Button_ScanClick, which runs its own event loop and returns once the scan has ended or
// been refused. Anything that must happen during a scan is therefore armed beforehand with
// DuringTheScan. The worker thread is shared by the scans of a test, so a new scan has to wait
// until the previous one has let go, which the Scan button shows by being enabled again.
class ScanWizard : public TProgramFixture
{
protected:
    void SetUp() override
    {
        TProgramFixture::SetUp();
        ShowMain();
        FCloseWizard = false;
        FWizard = Quillet_FormScanWizard;
        FWizard->show();
    }

    // Scans `folder` in folder mode; the wizard's own loop runs until the scan has ended.
    void ScanFolder(const QString& folder)
    {
        FWizard->RadioButton_ScanFolder->click();
        FWizard->Edit_ScanPath->setText(folder);
        // Scan stays disabled while the path is not a folder or the worker is still busy. If the
        // wait fails, ASSERT leaves just this helper: no scan starts and the calling test goes on.
        ASSERT_TRUE(Pump([&] { return FWizard->Button_Scan->isEnabled(); }));
        FWizard->Button_ScanClick();
    }
    QStringList Paths() const
    {
        QStringList out;
        for (const auto& row : FMain->FListModel->Rows())
            out.append(row.FPath);
        return out;
    }
    // Scan and Stop share a parent, and Qt keeps children in stacking order, so the one with the
    // higher index is drawn on top.
    bool ScanInFront() const
    {
        return FWizard->Button_Scan->parentWidget()->children().indexOf(FWizard->Button_Scan) >
               FWizard->Button_Scan->parentWidget()->children().indexOf(FWizard->Button_Stop);
    }

    // Drive mode with the same tree ticked many times over: a walk long enough to be stopped
    // half-way on any machine.
    void ChooseManyDrives(const TTempTree& tree)
    {
        FWizard->RadioButton_ScanDrive->click();
        FWizard->FDriveModel->removeRows(0, FWizard->FDriveModel->rowCount());
        // Row i of the model belongs to entry i of FDriveRoots, so both are emptied and refilled
        // together.
        FWizard->FDriveRoots.clear();
        // With the tree of MakeBusyTree, 250 folders with one folder inside each, 300 copies make
        // the worker visit about 300 x 500 = 150,000 folders.
        for (int i = 0; i < 300; ++i) {
            auto* item = new QStandardItem(u"copy"_s);
            item->setData(Qt::Checked, Qt::CheckStateRole);
            // The model takes ownership of the item, so nothing here deletes it.
            FWizard->FDriveModel->appendRow(item);
            FWizard->FDriveRoots.append(tree.RootSlash());
        }
    }
    static void MakeBusyTree(TTempTree& tree)
    {
        for (int i = 0; i < 250; ++i)
            tree.Dir("d" + std::to_string(i) + "/x");
    }

    // Runs `action` once, as soon as the wizard shows that a scan is under way.
    void DuringTheScan(const std::function<void()>& action)
    {
        auto* timer = new QTimer(FWizard);
        // The action is captured by value because the function object passed in is often a
        // temporary that is gone before the timer fires. What the action itself captures by
        // reference must outlive the scan.
        QObject::connect(timer, &QTimer::timeout, FWizard, [this, timer, action] {
            if (FWizard->Label_Scanning->isVisible()) {
                // Stopped before the action runs, because an action that processes events could
                // otherwise be entered again by the next tick.
                timer->stop();
                action();
            }
        });
        timer->start(1);
    }

    TQuillet_FormScanWizard* FWizard = nullptr;
};

TEST_F(ScanWizard, AFolderScanFillsTheListAndClosesTheWizard)
{
    TTempTree tree;
    // A, B and C form one empty tree and give the single row A. The file in E keeps E out, and it
    // also keeps the root from counting as empty itself.
    tree.Dir("A/B/C");
    tree.Dir("D");
    tree.File("E/f");
    int highest = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, FWizard, [&] {
        // Only samples taken before the worker is done count. They must not pass 80, which leaves
        // the last part of the bar, up to 100, for what follows the walk.
        if (!WorkerThread->FScanDone)
            highest = std::max(highest, FWizard->imgProgressBar_Wizard_Main->Position());
    });
    watch.start(1);
    ScanFolder(tree.Root()); // typed without its trailing "/"
    EXPECT_EQ(WorkerThread->FScanRoots, QStringList{tree.RootSlash()});
    EXPECT_EQ(Paths(), (QStringList{tree.Path(u"A"_s), tree.Path(u"D"_s)}));
    FMain->UpdateListCaption();
    EXPECT_EQ(FMain->FListModel->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
              u"     Folder Name(Total:2)"_s);
    EXPECT_FALSE(FWizard->isVisible());
    EXPECT_LE(highest, 80);
    EXPECT_EQ(FWizard->imgProgressBar_Wizard_Main->Position(), 100);
}

TEST_F(ScanWizard, AScanThatFindsNothingClosesWithAnEmptyList)
{
    TTempTree tree;
    tree.File("f");
    // Without an old row the list would be empty anyway, and the test could not tell that the scan
    // cleared it.
    FMain->AddScanResults(FoundFolders({u"/old/row/"_s}, {QString()}));
    ScanFolder(tree.Root());
    EXPECT_TRUE(Paths().isEmpty());
    EXPECT_FALSE(FWizard->isVisible());
}

TEST_F(ScanWizard, StopKeepsTheWizardOpenForAnotherTry)
{
    TTempTree tree;
    MakeBusyTree(tree);
    ChooseManyDrives(tree);
    // Armed before Button_ScanClick, since that call does not return until the scan has ended.
    DuringTheScan([this] { FWizard->Button_StopClick(); });
    FWizard->Button_ScanClick();
    EXPECT_TRUE(FWizard->isVisible());
    EXPECT_TRUE(Paths().isEmpty());
    EXPECT_TRUE(ScanInFront());
    EXPECT_TRUE(FWizard->ListView_Drive->isEnabled()); // drive mode's inputs
    EXPECT_FALSE(FWizard->Edit_ScanPath->isEnabled());
    EXPECT_TRUE(FWizard->RadioButton_ScanFolder->isEnabled());
    // Scan comes back once the worker has let go, and a second scan works.
    ASSERT_TRUE(Pump([&] { return FWizard->Button_Scan->isEnabled(); }));
    TTempTree small;
    small.Dir("A");
    // The file keeps the root from being an empty tree, in which case the root itself would be the
    // row instead of A.
    small.File("f");
    ScanFolder(small.Root());
    EXPECT_EQ(Paths(), QStringList{small.Path(u"A"_s)});
    EXPECT_FALSE(FWizard->isVisible());
}

// Readers that went into a folder on a share that never answers sit in the kernel: Stop still
// brings the wizard back at once, and the next scan runs.
TEST_F(ScanWizard, StopOnAFolderThatNeverAnswersBringsScanBack)
{
    TTempTree tree;
    tree.Dir("share");
    // Declared after the tree, so it is destroyed before the folder it is mounted on.
    TShareMount share(tree.Path(u"share"_s), {u"--empties"_s, u"3"_s, u"--stuck"_s});
    if (!share.Mounted())
        GTEST_SKIP() << share.Why();
    bool entered = false;
    DuringTheScan([&] {
        // Stop is pressed only after a reader has gone into the share, so it meets a walk that is
        // really stuck. The result is checked after the scan, because without it the test would
        // prove nothing.
        entered = share.WaitUntilEntered();
        FWizard->Button_StopClick();
    });
    ScanFolder(tree.Path(u"share"_s));
    EXPECT_TRUE(entered);
    EXPECT_TRUE(FWizard->isVisible());
    EXPECT_TRUE(Paths().isEmpty());
    ASSERT_TRUE(Pump([&] { return FWizard->Button_Scan->isEnabled(); }));
    TTempTree small;
    small.Dir("A");
    small.File("f");
    ScanFolder(small.Root());
    EXPECT_EQ(Paths(), QStringList{small.Path(u"A"_s)});
}

TEST_F(ScanWizard, CloseOrEscapeDuringTheScanStopsItAndCloses)
{
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"the close box",
         [this] {
             FWizard->close();
         }},
        {"Escape",
         [this] {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             // sendEvent delivers the key directly to the wizard before it returns, so the test
             // does not depend on which window has the focus.
             QCoreApplication::sendEvent(FWizard, &escape);
         }},
    };
    TTempTree tree;
    MakeBusyTree(tree);
    for (const auto& [name, way] : ways) {
        SCOPED_TRACE(name);
        // The previous way closed the wizard, so each round has to show it again.
        FWizard->show();
        // The wizard may close before the worker has finished its stopped walk, so the next round
        // waits for it.
        ASSERT_TRUE(Pump([] { return WorkerThread->FScanDone.load(); }));
        ChooseManyDrives(tree);
        DuringTheScan(way);
        FWizard->Button_ScanClick();
        EXPECT_FALSE(FWizard->isVisible());
        EXPECT_TRUE(Paths().isEmpty());
        // DuringTheScan takes this label as its sign that a scan is running. Left up, it would set
        // off the next round's action too early.
        EXPECT_FALSE(FWizard->Label_Scanning->isVisible());
    }
}

TEST_F(ScanWizard, AnExclusionEntryKeepsItsFolderOut)
{
    TTempTree tree;
    tree.Dir("Keep");
    tree.Dir("Temp/Old");
    tree.Dir("Temp/Older");
    // The entry has to match a whole folder name: Temp/Old is kept out, Temp/Older is not. There
    // is no file in this tree, so without the entry the root would be one empty tree; with it,
    // Keep and Older are rows of their own and Temp is not.
    FMain->FExclusionList = {tree.Path(u"Temp/Old"_s)};
    ScanFolder(tree.Root());
    EXPECT_EQ(Paths(), (QStringList{tree.Path(u"Keep"_s), tree.Path(u"Temp/Older"_s)}));
}

TEST_F(ScanWizard, TheSystemDriveIsListedAndTickedAndTheTickRuleHolds)
{
    FWizard->RadioButton_ScanDrive->click();
    QStandardItemModel* drives = FWizard->FDriveModel;
    // Must end the test on failure, since item(0) is null in an empty model.
    ASSERT_GE(drives->rowCount(), 1);
    EXPECT_EQ(FWizard->FDriveRoots.first(), u"/"_s);
    EXPECT_TRUE(drives->item(0)->text().endsWith(u"(/)"_s))
        << drives->item(0)->text().toStdString();
    EXPECT_EQ(drives->item(0)->checkState(), Qt::Checked);
    EXPECT_TRUE(FWizard->Button_Scan->isEnabled());
    for (int i = 0; i < drives->rowCount(); ++i)
        drives->item(i)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(FWizard->Button_Scan->isEnabled());
    FWizard->ListView_DriveSelectItem(drives->index(0, 0)); // a click on the row
    EXPECT_EQ(drives->item(0)->checkState(), Qt::Checked);
    EXPECT_TRUE(FWizard->Button_Scan->isEnabled());
}

TEST_F(ScanWizard, ATypedPathEnablesScanOnlyWhenItIsAFolder)
{
    TTempTree tree;
    tree.File("file");
    FWizard->RadioButton_ScanFolder->click();
    const struct
    {
        QString FText;
        bool FEnabled;
    } cases[] = {
        {tree.Path(u"missing"_s), false}, {tree.Root(), true}, {tree.Path(u"file"_s), false},
        {u"relative/path"_s, false},      {u"~/"_s, true},     {u""_s, false},
    };
    for (const auto& c : cases) {
        FWizard->Edit_ScanPath->setText(c.FText);
        // Checked right after setText with no events processed in between, so the button has to
        // follow the text at once.
        EXPECT_EQ(FWizard->Button_Scan->isEnabled(), c.FEnabled) << c.FText.toStdString();
    }
}

// A root no store could give back exactly, or one on the kernel's own filesystems, is refused
// with a warning; nothing is scanned and the list keeps its rows.
TEST_F(ScanWizard, ARootThatCannotBeHeldOrIsAKernelFilesystemIsRefusedWithAMessage)
{
    TTempTree tree;
    tree.Dir("trail /inner");
    tree.Dir("line\nfeed");
    std::vector<TMessageBoxRequest> boxes;
    // The hook answers in place of a real box, which would wait for a click. It refers to the
    // local list of boxes and so must be removed before that list goes away.
    SetMessageBoxHook([&](const TMessageBoxRequest& r) {
        boxes.push_back(r);
        return QMessageBox::Ok;
    });
    // A trailing space matters in any part of the path: "trail /inner" is refused although its
    // last part is an ordinary name.
    const struct
    {
        QString FFolder;
        const QString* FWhy;
    } cases[] = {
        {tree.Path(u"trail "_s), &D_ScanFolderNotHeld},
        {tree.Path(u"trail /inner"_s), &D_ScanFolderNotHeld},
        {tree.Path(u"line\nfeed"_s), &D_ScanFolderNotHeld},
        {u"/proc"_s, &D_ScanFolderSystem},
    };
    FMain->AddScanResults(FoundFolders({u"/old/row/"_s}, {QString()}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.FFolder.toStdString());
        boxes.clear();
        // Emptied before each case, so that a root found here afterwards could only come from this
        // attempt.
        WorkerThread->FScanRoots.clear();
        ScanFolder(c.FFolder);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].FIcon, QMessageBox::Warning);
        EXPECT_TRUE(boxes[0].FText.startsWith(*c.FWhy)) << boxes[0].FText.toStdString();
        EXPECT_TRUE(boxes[0].FText.contains(c.FFolder)) << boxes[0].FText.toStdString();
        EXPECT_TRUE(WorkerThread->FScanRoots.isEmpty());
        EXPECT_EQ(Paths(), QStringList{u"/old/row"_s});
        EXPECT_TRUE(FWizard->isVisible());
        EXPECT_TRUE(FWizard->Edit_ScanPath->isEnabled());
    }
    SetMessageBoxHook({});
}

// A root the system keeps is named, with the reason, before the scan starts; the scan then
// finds nothing there, or only what lies below the user's own folder.
TEST_F(ScanWizard, ARootTheSystemKeepsIsExplainedBeforeTheScan)
{
    TTempTree tree;
    for (const char* dir :
         {"sys/var/lib/dpkg/updates", "sys/usr/share/empty", "sys/var/home/me/Old",
          "sys/var/home/me/Documents/inner", "plain/empty"})
        tree.Dir(dir);
    // The worker outlives this test's changes to it, so its own exclusion is kept and put back at
    // the end.
    const TFixedExclusion before = WorkerThread->FFixedExclusion;
    {
        // HOME points into the made-up system only while the exclusion is built. The scans below
        // use the finished value.
        const TEnvGuard home("HOME", QFile::encodeName(tree.Path(u"sys/var/home/me"_s)));
        WorkerThread->FFixedExclusion = TFixedExclusion::ForThisUser(tree.Path(u"sys"_s));
    }
    std::vector<TMessageBoxRequest> boxes;
    bool scanStartedFirst = false;
    SetMessageBoxHook([&](const TMessageBoxRequest& r) {
        boxes.push_back(r);
        // Once true it stays true. FScanRoots is emptied before each case, so a root present while
        // the box is up means that the scan began before the message.
        scanStartedFirst = scanStartedFirst || !WorkerThread->FScanRoots.isEmpty();
        return QMessageBox::Ok;
    });
    // The folder sys/usr/share/empty is empty, yet scanning sys/usr gives no row because the
    // system keeps it. Documents is kept too, so its inner folder is the row. In plain nothing is
    // kept, so the root itself becomes the row instead of plain/empty.
    const struct
    {
        QString FFolder;
        const QString* FWhy; // null: no message
        QStringList FRows;
    } cases[] = {
        // The way to the home: the scan finds what lies below it, and says nothing.
        {tree.Path(u"sys/var"_s),
         nullptr,
         {tree.Path(u"sys/var/home/me/Documents/inner"_s), tree.Path(u"sys/var/home/me/Old"_s)}},
        {tree.Path(u"sys/usr"_s), &D_ScanRootSystem, {}},
        {tree.Path(u"sys/var/lib"_s), &D_ScanRootInSystem, {}},
        {tree.Path(u"sys/var/home/me"_s),
         &D_ScanRootHome,
         {tree.Path(u"sys/var/home/me/Documents/inner"_s), tree.Path(u"sys/var/home/me/Old"_s)}},
        {tree.Path(u"sys/var/home/me/Documents"_s),
         &D_ScanRootDesktop,
         {tree.Path(u"sys/var/home/me/Documents/inner"_s)}},
        {tree.Path(u"plain"_s), nullptr, {tree.Path(u"plain"_s)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.FFolder.toStdString());
        boxes.clear();
        WorkerThread->FScanRoots.clear();
        // A finished scan closes the wizard, so it is shown again for each case.
        FWizard->show();
        ScanFolder(c.FFolder);
        if (c.FWhy == nullptr) {
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].FIcon, QMessageBox::Information);
            EXPECT_TRUE(boxes[0].FText.startsWith(*c.FWhy)) << boxes[0].FText.toStdString();
            EXPECT_TRUE(boxes[0].FText.contains(c.FFolder)) << boxes[0].FText.toStdString();
        }
        // Unlike a refused root, an explained one is still scanned after the message, so the
        // worker must have received it with its trailing slash.
        EXPECT_EQ(WorkerThread->FScanRoots, QStringList{c.FFolder + u'/'});
        QStringList rows = Paths();
        // Sorted by path here, so the expected rows do not depend on the order the list shows them
        // in.
        rows.sort();
        EXPECT_EQ(rows, c.FRows);
    }
    EXPECT_FALSE(scanStartedFirst) << "the message comes before the scan";
    SetMessageBoxHook({});
    WorkerThread->FFixedExclusion = before;
}

// A folder reached through a link is scanned under its real path, so its rows can be deleted;
// a link inside it stays content.
TEST_F(ScanWizard, ARootThroughALinkIsScannedUnderItsRealPath)
{
    TTempTree tree;
    tree.Dir("real/T/x");
    tree.Dir("real/T/L");
    // The link makes L a folder with content, so neither L nor T is empty, and x is the only row.
    tree.Link("real/T/L/link", tree.Bytes("real/T/x"));
    tree.Link("LinkedParent", tree.Bytes("real"));
    tree.Link("LinkToT", tree.Bytes("real/T"));
    // One path has the link in the middle, the other at its end. Both must lead to the same real
    // root.
    for (const QString& arg : {tree.Path(u"LinkedParent/T"_s), tree.Path(u"LinkToT"_s)}) {
        SCOPED_TRACE(arg.toStdString());
        FWizard->show();
        ScanFolder(arg);
        EXPECT_EQ(WorkerThread->FScanRoots, QStringList{tree.Path(u"real/T/"_s)});
        EXPECT_EQ(Paths(), QStringList{tree.Path(u"real/T/x"_s)});
    }
}

TEST_F(ScanWizard, ClosingWithoutScanningKeepsTheRowsAndUnticksThem)
{
    FWizard->hide();
    FMain->AddScanResults(FoundFolders({u"/a/"_s, u"/b/"_s}, {QString(), QString()}));
    FMain->CheckBox_CheckAll->setChecked(true);
    // Queued first, because the next call does not come back until the wizard is closed.
    QTimer::singleShot(50, FWizard, [this] { FWizard->Button_CloseClick(); });
    FMain->dxBarButton_File_ScanClick();
    EXPECT_EQ(FMain->FListModel->rowCount(), 2);
    for (const auto& row : FMain->FListModel->Rows())
        EXPECT_FALSE(row.FChecked);
    EXPECT_FALSE(FMain->CheckBox_CheckAll->isChecked());
}

} // namespace

// The junk tick box: off at first, kept in Scan.ini from one showing (and run) to the next;
// ticked, the scan finds folders of junk alone and the list counts their junk; unticked, every
// scan is as before.
TEST_F(ScanWizard, TheJunkTickBoxIsRememberedAndCountsJunk)
{
    TTempTree tree;
    // Junk is counted through the whole tree: Thumbs.db and the desktop.ini in CD1 make 2 for
    // Album 1. One real file, cover.jpg, is enough to keep Album 2 out.
    tree.File("Album 1/Thumbs.db");
    tree.File("Album 1/CD1/desktop.ini");
    tree.File("Album 2/.DS_Store");
    tree.File("Album 2/cover.jpg");
    tree.Dir("Empty");
    QCheckBox* junk = FWizard->findChild<QCheckBox*>(u"CheckBox_ScanJunk"_s);
    ASSERT_NE(junk, nullptr);
    EXPECT_FALSE(junk->isChecked());
    EXPECT_EQ(junk->text(), u"Also folders that hold only junk files such as Thumbs.db"_s);

    junk->click();
    EXPECT_TRUE(ReadScanJunkChoice(*AppFrame));
    ScanFolder(tree.Root());
    EXPECT_EQ(Paths(), (QStringList{tree.Path(u"Album 1"_s), tree.Path(u"Empty"_s)}));
    FMain->UpdateListCaption();
    EXPECT_EQ(FMain->FListModel->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
              u"     Folder Name(Total:2, junk files:2)"_s);
    const QString tip = FMain->FListModel->index(0, 0).data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.startsWith(u"Album 1\n2 junk files"_s)) << tip.toStdString();
    EXPECT_EQ(FMain->FListModel->index(1, 0).data(Qt::ToolTipRole).toString(), u"Empty"_s);

    // Shown again, as in a later run, it reads the file.
    {
        // With signals blocked, the box goes off without its handlers hearing of it, so the stored
        // choice stays on. The box can then only be ticked again by reading the file.
        const QSignalBlocker quiet(junk);
        junk->setChecked(false);
    }
    // Calling show on a window that is already visible does nothing, so the wizard must be closed
    // for this to count as a new showing.
    ASSERT_FALSE(FWizard->isVisible());
    FWizard->show();
    EXPECT_TRUE(junk->isChecked());
    junk->click();
    EXPECT_FALSE(ReadScanJunkChoice(*AppFrame));
    ScanFolder(tree.Root());
    // With the box off, junk counts as content again, so Album 1 drops out and the title loses its
    // junk count.
    EXPECT_EQ(Paths(), QStringList{tree.Path(u"Empty"_s)});
    FMain->UpdateListCaption();
    EXPECT_EQ(FMain->FListModel->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
              u"     Folder Name(Total:1)"_s);
}
