// SPDX-License-Identifier: MIT
// The exclusion dialog and the exclude command on the real windows offscreen, with the real
// Exclusion.ini in a private data folder.
#include "common/Messages.h"
#include "common/StoreError.h"
#include "forms/MessageBoxes.h"
#include "forms/Unit_Exclusion.h"
#include "forms/Unit_Main.h"

#include "tests/gui/ProgramFixture.h"
#include "tests/support/MountGuard.h"
#include "tests/support/WorkerHarness.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

class ExclusionDialog : public TProgramFixture
{
protected:
    void SetUp() override
    {
        TProgramFixture::SetUp();
        ShowMain();
        FDialog = Quillet_FormExclusion;
        SetMessageBoxHook([this](const TMessageBoxRequest& request) {
            FAsked.push_back(request);
            return FAnswer;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHook({});
        TProgramFixture::TearDown();
    }

    QString File() const { return FHome.DataFolder() + u"/Exclusion.ini"_s; }

    // Runs the dialog command; once the dialog shows, `inside` runs, then the dialog is closed
    // by its close box or by its Close button.
    void RunDialog(const std::function<void()>& inside, bool closeBox = true)
    {
        bool ran = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, FDialog, [&] {
            if (ran || !FDialog->isVisible())
                return;
            ran = true;
            inside();
            if (closeBox)
                FDialog->close();
            else
                FDialog->Button_Cancel->click();
        });
        watch.start(1);
        FMain->dxBarButton_File_ExclusionListClick();
        EXPECT_TRUE(ran);
        EXPECT_FALSE(FDialog->isVisible());
    }
    QStringList Column(int column) const
    {
        QStringList out;
        for (int row = 0; row < FDialog->FListModel->rowCount(); ++row)
            out.append(FDialog->FListModel->item(row, column)->text());
        return out;
    }
    QStringList MainPaths() const
    {
        QStringList out;
        for (const auto& row : FMain->FListModel->Rows())
            out.append(row.FPath);
        return out;
    }
    QString MainTitle() const
    {
        return FMain->FListModel->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    bool Enabled(const char* name) const
    {
        return FMain->Command(QLatin1String(name))->isEnabled();
    }

    TQuillet_FormExclusion* FDialog = nullptr;
    std::vector<TMessageBoxRequest> FAsked;
    QMessageBox::StandardButton FAnswer = QMessageBox::Cancel;
};

TEST_F(ExclusionDialog, ShowsTheFileAsRowsAndTheCloseBoxWritesThemBack)
{
    // Edited by hand: the same path twice, one with a trailing delimiter.
    const QByteArray file = "/data/Old\r\n/data/Old\r\n/data/Trail/\r\n";
    PutFile(File(), file);
    FMain->FExclusionList = {u"/stale"_s};
    RunDialog([&] {
        EXPECT_EQ(Column(1), (QStringList{u"/data/Old"_s, u"/data/Old"_s, u"/data/Trail/"_s}));
        EXPECT_EQ(Column(0), (QStringList{u"Old"_s, u"Old"_s, QString()}));
        EXPECT_EQ(FDialog->windowTitle(), u"Excluded Folders"_s);
        EXPECT_EQ(FDialog->FListModel->horizontalHeaderItem(0)->text(), u"Folder Name"_s);
        EXPECT_EQ(FDialog->FListModel->horizontalHeaderItem(1)->text(), u"Path"_s);
        EXPECT_TRUE(FDialog->Button_Clear->isEnabled());
        EXPECT_FALSE(FDialog->Button_Delete->isEnabled());
        // Selecting a row offers Delete.
        FDialog->ListView_ExclusionList->setCurrentIndex(FDialog->FListModel->index(2, 0));
        EXPECT_TRUE(FDialog->Button_Delete->isEnabled());
    });
    EXPECT_EQ(FMain->FExclusionList,
              (QStringList{u"/data/Old"_s, u"/data/Old"_s, u"/data/Trail/"_s}));
    EXPECT_EQ(FileBytes(File()), file);
    // Centred over the main window; checked on a later showing, once the window manager has
    // told the dialog its frame.
    RunDialog([&] {
        const QRect main = FMain->frameGeometry();
        const QRect own = FDialog->frameGeometry();
        EXPECT_EQ(own.left(), main.left() + (main.width() - own.width()) / 2);
        EXPECT_EQ(own.top(), main.top() + (main.height() - own.height()) / 2);
    });
}

TEST_F(ExclusionDialog, TheAnswerDecidesDeleteAndClearAndClosingKeepsTheResult)
{
    struct TCase
    {
        const char* FName;
        bool FClear;  // Clear, else Delete
        bool FSelect; // the middle row selected first
        QMessageBox::StandardButton FAnswer;
        QStringList FRows;
        bool FClearEnabled;
        QByteArray FFile;
        bool FCloseBox;
    };
    const QStringList all{u"/x/a"_s, u"/x/b"_s, u"/x/c"_s};
    const QByteArray allFile = "/x/a\r\n/x/b\r\n/x/c\r\n";
    const TCase cases[] = {
        {"delete cancelled", false, true, QMessageBox::Cancel, all, true, allFile, false},
        {"delete",
         false,
         true,
         QMessageBox::Ok,
         {u"/x/a"_s, u"/x/c"_s},
         true,
         "/x/a\r\n/x/c\r\n",
         true},
        {"delete without a selection", false, false, QMessageBox::Ok, all, true, allFile, false},
        {"clear cancelled", true, true, QMessageBox::Cancel, all, true, allFile, true},
        {"clear", true, true, QMessageBox::Ok, {}, false, "", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.FName);
        PutFile(File(), allFile);
        FAsked.clear();
        FAnswer = c.FAnswer;
        RunDialog(
            [&] {
                if (c.FSelect)
                    FDialog->ListView_ExclusionList->setCurrentIndex(
                        FDialog->FListModel->index(1, 0));
                if (c.FClear)
                    FDialog->Button_Clear->click();
                else
                    FDialog->Button_DeleteClick(); // also reachable with nothing selected
                ASSERT_EQ(FAsked.size(), 1u);
                const TMessageBoxRequest& asked = FAsked.front();
                EXPECT_EQ(asked.FText, c.FClear ? D_ClearAllSure : D_DeleteSure);
                EXPECT_FALSE(asked.FText.isEmpty());
                EXPECT_EQ(asked.FTitle, u"Excluded Folders"_s);
                EXPECT_EQ(asked.FOwner, FDialog);
                EXPECT_EQ(asked.FIcon, QMessageBox::Question);
                EXPECT_EQ(asked.FButtons, QMessageBox::Ok | QMessageBox::Cancel);
                EXPECT_EQ(asked.FDefault, QMessageBox::Cancel);
                EXPECT_EQ(Column(1), c.FRows);
                EXPECT_EQ(FDialog->Button_Clear->isEnabled(), c.FClearEnabled);
            },
            c.FCloseBox);
        EXPECT_EQ(FMain->FExclusionList, c.FRows);
        EXPECT_EQ(FileBytes(File()), c.FFile); // an empty list is a zero-byte file
    }
}

// After a Delete no other row is chosen in the user's place: Delete waits for the next choice.
TEST_F(ExclusionDialog, DeleteLeavesNoRowChosen)
{
    struct TCase
    {
        int FRow;
        QStringList FLeft;
    };
    const TCase cases[] = {
        {0, {u"/x/b"_s, u"/x/c"_s}}, {1, {u"/x/a"_s, u"/x/c"_s}}, {2, {u"/x/a"_s, u"/x/b"_s}}};
    FAnswer = QMessageBox::Ok;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.FRow);
        PutFile(File(), "/x/a\r\n/x/b\r\n/x/c\r\n");
        RunDialog([&] {
            QTreeView* list = FDialog->ListView_ExclusionList;
            list->setCurrentIndex(FDialog->FListModel->index(c.FRow, 0));
            ASSERT_TRUE(FDialog->Button_Delete->isEnabled());
            FDialog->Button_Delete->click();
            EXPECT_EQ(Column(1), c.FLeft);
            EXPECT_FALSE(list->selectionModel()->hasSelection());
            EXPECT_FALSE(list->currentIndex().isValid());
            EXPECT_FALSE(FDialog->Button_Delete->isEnabled());
            list->setCurrentIndex(FDialog->FListModel->index(0, 0));
            EXPECT_TRUE(FDialog->Button_Delete->isEnabled());
        });
        EXPECT_EQ(FMain->FExclusionList, c.FLeft);
    }
}

TEST_F(ExclusionDialog, EveryShowingSetsClearAnew)
{
    PutFile(File(), "/x/a\r\n");
    FAnswer = QMessageBox::Ok;
    RunDialog([&] { FDialog->Button_Clear->click(); });
    bool clearEnabled = true;
    RunDialog([&] { clearEnabled = FDialog->Button_Clear->isEnabled(); });
    EXPECT_FALSE(clearEnabled); // nothing left to clear
    PutFile(File(), "/x/b\r\n");
    RunDialog([&] {
        clearEnabled = FDialog->Button_Clear->isEnabled();
        EXPECT_EQ(Column(1), QStringList{u"/x/b"_s});
    });
    EXPECT_TRUE(clearEnabled);
}

TEST_F(ExclusionDialog, AFailedSaveAfterTheDialogEndsTheCommandWithPathAndReason)
{
    PutFile(File(), "/x/a\r\n");
    bool thrown = false;
    try {
        RunDialog([&] {
            ASSERT_TRUE(QFile::remove(File()));
            ASSERT_TRUE(QDir().mkdir(File()));
        });
    } catch (const TStoreError& error) {
        thrown = true;
        EXPECT_EQ(error.Path(), File());
        EXPECT_FALSE(error.Reason().isEmpty());
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(FMain->FExclusionList, QStringList{u"/x/a"_s}); // the rows were written back
}

// The window closing while the dialog is open ends the program: the dialog's command then ends
// without a save, and the file keeps every entry.
TEST_F(ExclusionDialog, ClosingTheMainWindowMeanwhileLeavesTheFile)
{
    FAnswer = QMessageBox::Ok;
    PutFile(File(), "/x/a\r\n/x/b\r\n");
    RunDialog([&] {
        FDialog->ListView_ExclusionList->setCurrentIndex(FDialog->FListModel->index(0, 0));
        FDialog->Button_DeleteClick();
        FMain->close();
    });
    EXPECT_EQ(FileBytes(File()), "/x/a\r\n/x/b\r\n");
}

TEST_F(ExclusionDialog, ExcludeMovesTheTickedRowsBottomToTopAndSaves)
{
    PutFile(File(), "/d/b\r\n");
    RunDialog([] {}); // loads the list, as a scan does
    ASSERT_TRUE(FMain->AddScanResults(
        FoundFolders({u"/d/a/"_s, u"/d/b/"_s, u"/d/c/"_s, u"/d/e/"_s}, {{}, {}, {}, {}})));
    // Another process (quillet-cli) adds an entry after the list was loaded: it is kept.
    PutFile(File(), "/d/b\r\n/other\r\n");
    for (int row : {0, 1, 3})
        FMain->FListModel->SetChecked(row, true);
    FMain->ListView_Main->setCurrentIndex(FMain->FListModel->index(2, 0)); // not ticked
    ASSERT_TRUE(Enabled("dxBarButton_Edit_ExclusionCheckedFolder"));
    FMain->dxBarButton_Edit_ExclusionCheckedFolderClick();
    // Already listed or not, each ticked path is appended, the last row's first.
    EXPECT_EQ(FMain->FExclusionList,
              (QStringList{u"/d/b"_s, u"/other"_s, u"/d/e"_s, u"/d/b"_s, u"/d/a"_s}));
    EXPECT_EQ(FileBytes(File()), "/d/b\r\n/other\r\n/d/e\r\n/d/b\r\n/d/a\r\n");
    EXPECT_EQ(MainPaths(), QStringList{u"/d/c"_s});
    EXPECT_EQ(MainTitle(), u"     Folder Name(Total:1)"_s);
    EXPECT_TRUE(FAsked.empty());
    for (const char* name :
         {"dxBarButton_Tool_Delete", "dxBarButton_File_DeleteSelectedFolder",
          "dxBarButton_Edit_ExclusionCheckedFolder", "dxBarButton_ExclusionCheckedFolder"})
        EXPECT_FALSE(Enabled(name)) << name;
    // The dialog then shows what was excluded, repeats included.
    RunDialog([&] { EXPECT_EQ(Column(1), FMain->FExclusionList); });
}

// What another process (quillet-cli) adds while the dialog is open stays: only the rows the
// user took out leave the file.
TEST_F(ExclusionDialog, ClosingKeepsEntriesAddedMeanwhileByAnotherProcess)
{
    for (const bool clear : {false, true}) {
        SCOPED_TRACE(clear ? "clear" : "delete");
        PutFile(File(), "/x/a\r\n/x/b\r\n");
        FAnswer = QMessageBox::Ok;
        RunDialog([&] {
            PutFile(File(), "/x/a\r\n/x/b\r\n/new\r\n");
            FDialog->ListView_ExclusionList->setCurrentIndex(FDialog->FListModel->index(0, 0));
            if (clear)
                FDialog->Button_Clear->click();
            else
                FDialog->Button_DeleteClick();
        });
        const QByteArray expected = clear ? "/new\r\n" : "/x/b\r\n/new\r\n";
        EXPECT_EQ(FileBytes(File()), expected);
        EXPECT_EQ(FMain->FExclusionList.join(u'|'), clear ? u"/new"_s : u"/x/b|/new"_s);
    }
}

TEST_F(ExclusionDialog, ExcludingEveryRowLeavesABareTitleAndAnUntickedBox)
{
    ASSERT_TRUE(FMain->AddScanResults(FoundFolders({u"/d/a/"_s, u"/d/b/"_s}, {{}, {}})));
    FMain->CheckBox_CheckAll->click();
    ASSERT_TRUE(FMain->CheckBox_CheckAll->isChecked());
    FMain->dxBarButton_Edit_ExclusionCheckedFolderClick();
    EXPECT_TRUE(MainPaths().isEmpty());
    EXPECT_EQ(MainTitle(), u"     Folder Name"_s);
    EXPECT_FALSE(FMain->CheckBox_CheckAll->isChecked());
    EXPECT_FALSE(Enabled("dxBarButton_Edit_ExclusionCheckedFolder"));
    EXPECT_EQ(FileBytes(File()), "/d/b\r\n/d/a\r\n");
}

// A save that fails ends the exclude command with the store's path and reason, and nothing
// reads as done: the rows stay with their ticks and the selection, the list in memory and the
// file are as they were. A full disk refuses even root.
TEST_F(ExclusionDialog, AFailedSaveEndsTheExcludeCommandAndKeepsTheRows)
{
    const std::pair<const char*, std::function<void(std::optional<TMountGuard>&)>> ways[] = {
        {"a folder in the file's place",
         [this](std::optional<TMountGuard>&) {
             ASSERT_TRUE(QDir().mkpath(File()));
         }},
        {"a full disk",
         [this](std::optional<TMountGuard>& mount) {
             mount.emplace(FHome.DataFolder().toStdString(), "64k");
             if (!mount->Mounted())
                 return;
             PutFile(File(), "/kept\r\n");
             ASSERT_TRUE(mount->FillUp()) << mount->Why();
         }},
    };
    for (const auto& [name, breakStore] : ways) {
        SCOPED_TRACE(name);
        std::optional<TMountGuard> mount;
        breakStore(mount);
        if (mount && !mount->Mounted())
            GTEST_SKIP() << mount->Why();
        FMain->FExclusionList = {u"/kept"_s}; // as a scan loaded it
        const QByteArray fileBefore = mount ? FileBytes(File()) : QByteArray();
        FMain->FListModel->Clear();
        ASSERT_TRUE(FMain->AddScanResults(
            FoundFolders({u"/d/a/"_s, u"/d/b/"_s, u"/d/c/"_s}, {{}, {}, {}})));
        FMain->FListModel->SetChecked(1, true);
        FMain->FListModel->SetChecked(2, true);
        FMain->ListView_Main->setCurrentIndex(FMain->FListModel->index(2, 0));
        ASSERT_TRUE(FMain->ListView_Main->selectionModel()->isRowSelected(2));
        bool thrown = false;
        try {
            FMain->dxBarButton_Edit_ExclusionCheckedFolderClick();
        } catch (const TStoreError& error) {
            thrown = true;
            EXPECT_EQ(error.Path(), File());
            EXPECT_FALSE(error.Reason().isEmpty());
        }
        EXPECT_TRUE(thrown);
        EXPECT_EQ(MainPaths(), (QStringList{u"/d/a"_s, u"/d/b"_s, u"/d/c"_s}));
        const auto& rows = FMain->FListModel->Rows();
        EXPECT_FALSE(rows[0].FChecked);
        EXPECT_TRUE(rows[1].FChecked);
        EXPECT_TRUE(rows[2].FChecked);
        EXPECT_TRUE(FMain->ListView_Main->selectionModel()->isRowSelected(2));
        EXPECT_TRUE(Enabled("dxBarButton_Edit_ExclusionCheckedFolder"));
        EXPECT_EQ(FMain->FExclusionList, QStringList{u"/kept"_s});
        if (mount) {
            EXPECT_EQ(FileBytes(File()), fileBefore);
        }
    }
}

} // namespace
