// SPDX-License-Identifier: MIT
// The windows' store commands while another process holds the store's lock: the events keep
// running, a note says that the program waits, and giving up leaves the store as it was.
#include "common/AppFrame_New.h"
#include "common/ExclusionStore.h"
#include "common/IniFile.h"
#include "common/JunkStore.h"
#include "common/Messages.h"
#include "common/RestoreStore.h"
#include "common/StoreLock.h"
#include "common/TextFile.h"
#include "forms/MessageBoxes.h"
#include "forms/ResponsiveWait.h"
#include "forms/ResultListModel.h"
#include "forms/Unit_Exclusion.h"
#include "forms/Unit_Junk.h"
#include "forms/Unit_Main.h"
#include "forms/Unit_Restore.h"

#include "tests/gui/ProgramFixture.h"
#include "tests/support/TempTree.h"
#include "tests/support/WorkerHarness.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Checks store commands by having a child process hold the lock of the file they write, then
// calling the command on the test's own thread. That call does not return until the wait is over,
// so a timer started beforehand acts from inside it: it looks for the wait's note, then gives up,
// ends the child or exits the program. The table-driven test compares files, rows and folders
// after both endings of the wait, and the derived fixture reuses the lock holder for an exit
// during the wait. A store is prepared before its lock is taken, because preparing writes that
// same store.
class StoreLockWait : public TProgramFixture
{
protected:
    void SetUp() override
    {
        TProgramFixture::SetUp();
        ShowMain();
        // Set after ShowMain, so FMessages holds only boxes raised from here on. A box that offers
        // OK is answered with it and any other gets NoButton, so no box stops a test to wait for a
        // user.
        SetMessageBoxHook([this](const TMessageBoxRequest& box) {
            FMessages.append(box.FText);
            return box.FButtons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::NoButton;
        });
    }
    void TearDown() override
    {
        // The child goes first, so that the base class's teardown does not run with the lock still
        // held. The hook captures this fixture and has to be cleared before the fixture is
        // destroyed.
        EndHolder();
        SetMessageBoxHook({});
        TProgramFixture::TearDown();
    }

    // Another process takes the lock of `store` (flock(1) on a descriptor of its own, which
    // the process then keeps as it becomes sleep) and keeps it until EndHolder.
    void HoldLock(const QString& store)
    {
        // The second "sh" becomes $0, which makes the lock path $1 and spares it any quoting.
        // Opening with >> creates a missing lock file without truncating an existing one. The last
        // exec keeps the process id, so killing FHolder kills the process that owns descriptor 9.
        FHolder.start(u"sh"_s, {u"-c"_s, u"exec 9>>\"$1\" && flock 9 && exec sleep 600"_s, u"sh"_s,
                                StoreLockPath(store)});
        ASSERT_TRUE(FHolder.waitForStarted());
        // waitForStarted only tells that the shell runs, not that flock has succeeded. The lock is
        // therefore probed with a wait of 0 until it reads as busy, for at most 10000 ms; starting
        // a command earlier could let it through without any wait.
        ASSERT_TRUE(Pump([&] { return TStoreLock(store, 0).Busy(); }, 10000));
    }
    void EndHolder()
    {
        // Makes a repeated call harmless: the tests end the holder from a timer, again after the
        // command, and once more in TearDown.
        if (FHolder.state() == QProcess::NotRunning)
            return;
        FHolder.kill();
        // The kernel drops the lock when the killed process's descriptor closes, so waiting for
        // its end means the lock is free on return.
        FHolder.waitForFinished();
    }

    QProcess FHolder;
    QStringList FMessages;
};

// The exclusion list's file as it is now; an absent file reads as "-".
QByteArray Bytes(const QString& path)
{
    // An empty file gives an empty array, so a store that was emptied is told apart from one that
    // was never created. A file that exists but cannot be opened also reads as "-".
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("-");
}

// Runs seven commands with two endings each, 14 rounds in all, in one fixture. Rounds share the
// windows, the temporary tree and the store files, so each FPrepare sets up its own starting state
// and each FCheck closes or clears what its command left in the windows.
TEST_F(StoreLockWait, EventsRunWhileACommandWaitsAndGivingUpLeavesTheStore)
{
    struct TCase
    {
        const char* FName;
        bool FGiveUp; // else the other process ends during the wait
    };
    struct TCommand
    {
        const char* FName;
        std::function<QString()> FPrepare; // returns the store file
        std::function<void()> FRun;
        std::function<void(bool gaveUp)> FCheck;
        // Points at the message itself; entries that leave it out expect the general text, and the
        // restore's erase names its own.
        const QString* FGaveUpNote = &D_StoreLockGaveUp; // what a given-up wait says
    };
    // The lambdas below capture these by reference: FPrepare fills point or before, and the FCheck
    // of the same round reads it. They must be declared ahead of the tables and outlive the loop.
    TTempTree tree;
    QString point;
    QByteArray before;
    const TCommand commands[] = {
        {"the restore dialog's Delete",
         [&] {
             // With the old file gone, the point recorded next is the only one, so row 0 is
             // certain to be it and the section list can be compared exactly.
             QFile::remove(RestoreFilePath(*AppFrame));
             const QDateTime when(QDate(2024, 3, 5), QTime(10, 1, 7));
             EXPECT_TRUE(RecordRestorePoint(*AppFrame, {{u"a"_s, 0, tree.Path(u"a"_s)}}, when));
             point = RestorePointName(when);
             Quillet_FormRestore->show();
             Quillet_FormRestore->ListView_Restore->setCurrentIndex(
                 Quillet_FormRestore->FRestoreModel->index(0, 0));
             return RestoreFilePath(*AppFrame);
         },
         [] { Quillet_FormRestore->Button_Restroe_Delete->click(); },
         [&](bool gaveUp) {
             QStringList sections;
             TIniFile(RestoreFilePath(*AppFrame)).ReadSections(sections);
             EXPECT_EQ(sections, gaveUp ? QStringList{point} : QStringList{});
             EXPECT_EQ(Quillet_FormRestore->FRestoreModel->rowCount(), gaveUp ? 1 : 0);
             Quillet_FormRestore->reject();
         }},
        // The point is written on the worker thread; its wait shows on the window's.
        {"the delete command",
         [&] {
             QFile::remove(RestoreFilePath(*AppFrame));
             tree.Dir("gone/in");
             const QStringList paths{tree.Path(u"gone"_s) + u'/', tree.Path(u"gone/in"_s) + u'/'};
             EXPECT_TRUE(FMain->AddScanResults(
                 FoundFolders(paths, QStringList(2, u"12/20/2026"_s), IdsOf(paths))));
             FMain->FListModel->SetChecked(0, true);
             return RestoreFilePath(*AppFrame);
         },
         [&] { FMain->dxBarButton_File_DeleteSelectedFolderClick(); },
         [&](bool gaveUp) {
             // Giving up must stop the deletion as well as the record: the folder stays and no
             // point is written. Otherwise a folder could vanish with nothing to restore it from.
             EXPECT_EQ(tree.IsFolder("gone/in"), gaveUp);
             // Two folders were added, yet one row is expected after giving up: rowCount() without
             // a parent counts top-level rows, and gone/in belongs beneath gone.
             EXPECT_EQ(FMain->FListModel->rowCount(), gaveUp ? 1 : 0);
             EXPECT_EQ(ReadRestorePoints(RestoreFilePath(*AppFrame)).size(), gaveUp ? 0U : 1U);
             FMain->FListModel->Clear();
         }},
        {"the exclude command",
         [&] {
             QFile::remove(ExclusionFilePath(*AppFrame));
             EXPECT_TRUE(FMain->AddScanResults(
                 FoundFolders({u"/data/a/"_s, u"/data/b/"_s}, {u"01/01/2020"_s, u"01/02/2020"_s})));
             FMain->FListModel->SetChecked(0, true);
             return ExclusionFilePath(*AppFrame);
         },
         [&] { FMain->dxBarButton_Edit_ExclusionCheckedFolderClick(); },
         [&](bool gaveUp) {
             EXPECT_EQ(FMain->FListModel->rowCount(), gaveUp ? 2 : 1);
             // The file was removed in FPrepare, so "-" shows that giving up did not even create
             // it. On success the row's path "/data/a/" is stored without its closing slash and
             // with a CR LF ending.
             EXPECT_EQ(Bytes(ExclusionFilePath(*AppFrame)),
                       gaveUp ? QByteArray("-") : QByteArray("/data/a\r\n"));
             FMain->FListModel->Clear();
         }},
        {"the exclusion dialog's close",
         [&] {
             const QString file = ExclusionFilePath(*AppFrame);
             EXPECT_TRUE(WriteTextFile(file, {u"/x"_s, u"/y"_s}));
             before = Bytes(file);
             return file;
         },
         [&] {
             TQuillet_FormExclusion* dialog = Quillet_FormExclusion;
             // Queued before the command opens the dialog, so the deletion and the close run from
             // events handled inside that call. Placed after the call, they would come too late.
             QTimer::singleShot(0, dialog, [dialog] {
                 dialog->ListView_ExclusionList->setCurrentIndex(dialog->FListModel->index(0, 0));
                 dialog->Button_DeleteClick();
                 dialog->close();
             });
             FMain->dxBarButton_File_ExclusionListClick();
         },
         [&](bool gaveUp) {
             // The list in memory and the file have to agree after either ending: giving up on the
             // removal of /x brings it back in FExclusionList too.
             const QStringList kept = gaveUp ? QStringList{u"/x"_s, u"/y"_s} : QStringList{u"/y"_s};
             EXPECT_EQ(FMain->FExclusionList, kept);
             QStringList inFile;
             LoadExclusionList(*AppFrame, inFile);
             EXPECT_EQ(inFile, kept);
             if (gaveUp) {
                 // Stricter than comparing entries: a rewrite that kept the same lines but changed
                 // their endings or encoding would fail here.
                 EXPECT_EQ(Bytes(ExclusionFilePath(*AppFrame)), before);
             }
         }},
        {"the junk dialog's add",
         [&] {
             const QString file = JunkFilePath(*AppFrame);
             EXPECT_TRUE(WriteTextFile(file, {u"a"_s}));
             before = Bytes(file);
             return file;
         },
         [&] {
             TQuillet_FormJunk* dialog = Quillet_FormJunk;
             QTimer::singleShot(0, dialog, [dialog] {
                 dialog->Edit_JunkPattern->setText(u"b"_s);
                 dialog->Button_AddClick();
                 dialog->close();
             });
             FMain->dxBarButton_File_JunkListClick();
         },
         [&](bool gaveUp) {
             QStringList inFile;
             LoadJunkList(*AppFrame, inFile);
             EXPECT_EQ(inFile, gaveUp ? QStringList{u"a"_s} : (QStringList{u"a"_s, u"b"_s}));
             if (gaveUp) {
                 EXPECT_EQ(Bytes(JunkFilePath(*AppFrame)), before);
             }
         }},
    };
    QString added;
    // The picker is shared by the whole program, so the real one is kept here and put back by the
    // Add entry's FCheck after each round.
    const std::function<QString(QWidget*)> realPicker = TQuillet_FormExclusion::FolderPicker();
    const TCommand more[] = {
        {"the exclusion dialog's Add",
         [&] {
             const QString file = ExclusionFilePath(*AppFrame);
             EXPECT_TRUE(WriteTextFile(file, {u"/x"_s}));
             before = Bytes(file);
             tree.Dir("added");
             added = tree.Path(u"added"_s);
             TQuillet_FormExclusion::FolderPicker() = [&](QWidget*) {
                 return added;
             };
             FMain->FExclusionList = {u"/x"_s};
             Quillet_FormExclusion->show();
             return file;
         },
         [] { Quillet_FormExclusion->Button_AddClick(); },
         [&](bool gaveUp) {
             EXPECT_EQ(Quillet_FormExclusion->FListModel->rowCount(), gaveUp ? 1 : 2);
             if (gaveUp) {
                 EXPECT_EQ(Bytes(ExclusionFilePath(*AppFrame)), before);
             } else {
                 QStringList inFile;
                 LoadExclusionList(*AppFrame, inFile);
                 EXPECT_EQ(inFile, (QStringList{u"/x"_s, added}));
             }
             Quillet_FormExclusion->reject();
             TQuillet_FormExclusion::FolderPicker() = realPicker;
         }},
        // The folders come back first; only the point's erase waits for the lock, and giving
        // up says just that.
        {"the restore's erase of its point",
         [&] {
             QFile::remove(RestoreFilePath(*AppFrame));
             // The give-up round runs first and still brings the folder back, so the second round
             // must remove it or the restore would have nothing to create.
             QDir(tree.Path(u"back"_s)).removeRecursively();
             const QDateTime when(QDate(2024, 3, 6), QTime(10, 1, 7));
             EXPECT_TRUE(
                 RecordRestorePoint(*AppFrame, {{u"back"_s, 0, tree.Path(u"back"_s)}}, when));
             point = RestorePointName(when);
             Quillet_FormRestore->show();
             Quillet_FormRestore->ListView_Restore->setCurrentIndex(
                 Quillet_FormRestore->FRestoreModel->index(0, 0));
             return RestoreFilePath(*AppFrame);
         },
         [] { Quillet_FormRestore->Button_Restroe_RestoreClick(); },
         [&](bool gaveUp) {
             EXPECT_TRUE(QFileInfo(tree.Path(u"back"_s)).isDir());
             QStringList sections;
             TIniFile(RestoreFilePath(*AppFrame)).ReadSections(sections);
             EXPECT_EQ(sections, gaveUp ? QStringList{point} : QStringList{});
             // The finishing message belongs only to a restore whose point was erased too; after
             // giving up, the folder is there but this text must not appear.
             EXPECT_EQ(FMessages.contains(D_RestoreFinish), !gaveUp);
             Quillet_FormRestore->reject();
         },
         &D_RestoreEraseGaveUp},
    };
    std::vector<const TCommand*> all;
    for (const TCommand& command : commands)
        all.push_back(&command);
    for (const TCommand& command : more)
        all.push_back(&command);
    for (const TCommand* each : all) {
        const TCommand& command = *each;
        for (const TCase& c : {TCase{"give up", true}, TCase{"the other ends", false}}) {
            SCOPED_TRACE(std::string(command.FName) + ", " + c.FName);
            FMessages.clear();
            const QString store = command.FPrepare();
            HoldLock(store);
            // Twenty turns of a timer while the store is held, and the note showing: then
            // the user gives up, or the other process ends.
            int turns = 0;
            bool acted = false;
            QString noteText;
            QTimer other;
            QObject::connect(&other, &QTimer::timeout, FMain, [&] {
                QDialog* note = TStoreLockNote::ShownNote();
                // Turns 1 to 19 return at once, so turn 20 is the first to look at the note, about
                // 200 ms in at 10 ms a turn. If the note is not visible yet, later turns look
                // again. Once acted is set, further ticks do nothing, so the button is clicked
                // once.
                if (acted || ++turns < 20 || note == nullptr || !note->isVisible())
                    return;
                acted = true;
                // Copied before acting, because the note is expected to be gone by the time the
                // text is checked.
                noteText = note->findChild<QLabel*>(u"Label_Wait"_s)->text();
                if (c.FGiveUp)
                    note->findChild<QPushButton*>(u"Button_GiveUp"_s)->click();
                else
                    EndHolder();
            });
            other.start(10);
            command.FRun();
            other.stop();
            // After giving up, the child still holds the lock and would block the checks or the
            // next FPrepare; in the other ending this does nothing.
            EndHolder();
            EXPECT_TRUE(acted);
            EXPECT_TRUE(noteText.startsWith(D_StoreLockWait)) << noteText.toStdString();
            EXPECT_TRUE(noteText.endsWith(store)) << noteText.toStdString();
            EXPECT_EQ(TStoreLockNote::ShownNote(), nullptr);
            // Checked in both directions: the message must appear after giving up and must be
            // absent when the lock was freed.
            EXPECT_EQ(FMessages.contains(*command.FGaveUpNote), c.FGiveUp)
                << FMessages.join(u'|').toStdString();
            command.FCheck(c.FGiveUp);
        }
    }
}

// The window closed (File > Exit, Ctrl+Q, the close box) while a command waits for another
// process's lock: the command ends without touching what the close freed, and the change it
// was making still reaches the file once the other process lets go.
class StoreLockWaitClose : public StoreLockWait
{
protected:
    void CloseWhileWaiting(const std::function<void()>& run, const QByteArray& written)
    {
        // The path is taken now because AppFrame is expected to be null once run returns, and the
        // file is still read after that.
        const QString store = ExclusionFilePath(*AppFrame);
        HoldLock(store);
        // Closed once the wait's note shows: the command is inside the lock's wait then.
        bool closed = false;
        QTimer other;
        QObject::connect(&other, &QTimer::timeout, FMain, [&] {
            const QDialog* note = TStoreLockNote::ShownNote();
            if (!closed && (note == nullptr || !note->isVisible()))
                return;
            // Works in two steps on separate ticks. The first tick that sees the note exits the
            // program while the lock is held; a later one ends the child, without looking at the
            // note again. Releasing in the same tick would not show that the command survives a
            // wait that outlasts the exit.
            if (!closed) {
                closed = true;
                FMain->Command(u"dxBarButton_File_Exit"_s)->trigger();
            } else {
                EndHolder();
            }
        });
        other.start(10);
        run();
        other.stop();
        EXPECT_TRUE(closed);
        EXPECT_FALSE(FMain->isVisible());
        EXPECT_EQ(AppFrame, nullptr);
        EXPECT_EQ(Bytes(store), written);
    }
};

TEST_F(StoreLockWaitClose, DuringTheExcludeCommand)
{
    // Starting without a file means the expected bytes can come only from the waiting command: of
    // the two rows, just the ticked /data/a.
    QFile::remove(ExclusionFilePath(*AppFrame));
    EXPECT_TRUE(FMain->AddScanResults(
        FoundFolders({u"/data/a/"_s, u"/data/b/"_s}, {u"01/01/2020"_s, u"01/02/2020"_s})));
    FMain->FListModel->SetChecked(0, true);
    CloseWhileWaiting([&] { FMain->dxBarButton_Edit_ExclusionCheckedFolderClick(); },
                      "/data/a\r\n");
}

TEST_F(StoreLockWaitClose, DuringTheExclusionDialogsClose)
{
    // Row 0 is /x, so deleting it leaves "/y\r\n", and the file can reach that content only if the
    // dialog's pending change is written after the exit.
    EXPECT_TRUE(WriteTextFile(ExclusionFilePath(*AppFrame), {u"/x"_s, u"/y"_s}));
    CloseWhileWaiting(
        [&] {
            TQuillet_FormExclusion* dialog = Quillet_FormExclusion;
            QTimer::singleShot(0, dialog, [dialog] {
                dialog->ListView_ExclusionList->setCurrentIndex(dialog->FListModel->index(0, 0));
                dialog->Button_DeleteClick();
                dialog->close();
            });
            FMain->dxBarButton_File_ExclusionListClick();
        },
        "/y\r\n");
}

} // namespace
