// SPDX-License-Identifier: MIT
// What the status bar says after a scan, a deletion and a restore, driven through the real
// windows on real folders, and the exclusion dialog's Add. Each picture goes to
// screenshots/finished and is checked for what it must show: the words, whole.
#include "common/AppFrame_New.h"
#include "common/ExclusionStore.h"
#include "common/Messages.h"
#include "controls/StatusBarPanels.h"
#include "forms/LongJobNotice.h"
#include "forms/MessageBoxes.h"
#include "forms/ResultListModel.h"
#include "forms/ScanOutcome.h"
#include "forms/Unit_Exclusion.h"
#include "forms/Unit_Main.h"
#include "forms/Unit_Restore.h"
#include "forms/Unit_ScanWizard.h"
#include "worker/Unit_ScanThread.h"

#include "tests/gui/ProgramFixture.h"
#include "tests/support/TempTree.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

class StatusOutcome : public TProgramFixture
{
protected:
    void SetUp() override
    {
        TProgramFixture::SetUp();
        SetMessageBoxHook([this](const TMessageBoxRequest& box) {
            FMessages.append(box.FText);
            return box.FButtons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::NoButton;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHook({});
        TQuillet_FormExclusion::FolderPicker() = [](QWidget* owner) {
            return QFileDialog::getExistingDirectory(owner, QString(), QString());
        };
        TProgramFixture::TearDown();
    }
    QString Panel() const { return FMain->dxStatusBar_Main->PanelText(0).trimmed(); }
    QStringList Paths() const
    {
        QStringList out;
        for (const auto& row : FMain->FListModel->Rows())
            out.append(row.FPath);
        return out;
    }
    // Saves `window` as screenshots/finished/`name`.png and checks that the status bar's text
    // shows whole in it: its label is as wide as the text.
    void Keep(QWidget* window, const QString& name)
    {
        const QString folder = QString::fromUtf8(QUILLET_SCREENSHOT_DIR) + u"/finished"_s;
        ASSERT_TRUE(QDir().mkpath(folder));
        EXPECT_TRUE(window->grab().save(folder + u'/' + name + u".png"_s));
    }
    void ExpectPanelWhole()
    {
        for (QLabel* label : FMain->dxStatusBar_Main->findChildren<QLabel*>()) {
            if (label->text().isEmpty())
                continue;
            // The bar lays itself out on its next turn of events.
            const int needed = label->fontMetrics().horizontalAdvance(label->text());
            EXPECT_TRUE(Pump([&] { return label->width() >= needed; }))
                << label->text().toStdString() << ": " << label->width() << " < " << needed;
            EXPECT_TRUE(label->isVisible());
        }
    }

    QStringList FMessages;
};

// After a scan the count of empty folders and of the folders passed over, the latter listed
// with why in the tooltip; after a deletion and a restore what they did; each stands until a
// row is selected or the next command runs.
TEST_F(StatusOutcome, TheStatusBarSaysWhatTheLastJobDidUntilTheNextCommand)
{
    TTempTree tree;
    tree.Dir("A");
    tree.Dir("C");
    tree.Dir("x/trail "); // a name the program cannot keep: x is passed over
    FCloseWizard = false;
    FMain->SetStartFolder(tree.Root());
    FMain->show();
    ASSERT_TRUE(Pump([&] { return !Paths().isEmpty() && !Quillet_FormScanWizard->isVisible(); }));
    ASSERT_EQ(Paths(), (QStringList{tree.Path(u"A"_s), tree.Path(u"C"_s)}));
    EXPECT_EQ(Panel(), NoticeLine(D_NoticeScanFound, D_NoticeScanFoundOne, 2) + u"; "_s +
                           NoticeLine(D_ScanNotRead, D_ScanNotReadOne, 1));
    EXPECT_EQ(FMain->dxStatusBar_Main->PanelToolTip(0),
              tree.Path(u"x/"_s) + u": "_s + D_ScanNameNotKept);
    ExpectPanelWhole();
    Keep(FMain, u"status-after-scan"_s);

    // A selected row shows its path; the outcome is gone with it.
    FMain->ListView_Main->setCurrentIndex(FMain->FListModel->index(0, 0));
    EXPECT_EQ(Panel(), tree.Path(u"A"_s));
    EXPECT_TRUE(FMain->dxStatusBar_Main->PanelToolTip(0).isEmpty());
    FMain->ListView_Main->selectionModel()->clear();
    EXPECT_TRUE(Panel().isEmpty());

    FMain->FListModel->SetChecked(0, true);
    FMain->ListView_MainItemChecked();
    FMain->Command(u"dxBarButton_File_DeleteSelectedFolder"_s)->trigger();
    ASSERT_FALSE(QFileInfo::exists(tree.Path(u"A"_s)));
    EXPECT_EQ(Panel(), NoticeLine(D_NoticeDeleted, D_NoticeDeletedOne, 1));
    ExpectPanelWhole();
    Keep(FMain, u"status-after-delete"_s);

    // The restore runs in its dialog; the main window says what it did.
    QTimer::singleShot(0, Quillet_FormRestore, [] {
        TQuillet_FormRestore* restore = Quillet_FormRestore;
        if (!Pump([&] { return restore->isVisible() && restore->FRestoreModel->rowCount() > 0; }))
            return;
        restore->ListView_Restore->setCurrentIndex(restore->FRestoreModel->index(0, 0));
        restore->Button_Restroe_RestoreClick();
        restore->reject();
    });
    FMain->Command(u"dxBarButton_Edit_Restore"_s)->trigger();
    EXPECT_TRUE(QFileInfo(tree.Path(u"A"_s)).isDir());
    EXPECT_EQ(Panel(), NoticeLine(D_NoticeRestored, D_NoticeRestoredOne, 1));
    ExpectPanelWhole();
    Keep(FMain, u"status-after-restore"_s);

    // The next command takes it away.
    FMain->Command(u"dxBarButton_Edit_SelectAll"_s)->trigger();
    EXPECT_TRUE(Panel().isEmpty());
}

// The passed-over list names each folder with its reason, and no more than a screenful.
TEST_F(StatusOutcome, APassedOverListBeyondItsLinesSaysHowManyMore)
{
    std::vector<TQuilletThread::TPassedOver> over;
    for (int i = 0; i < KScanOutcomeLines + 5; ++i)
        over.push_back({u"/d/%1/"_s.arg(i), i == 0 ? 13 : 0});
    const TScanOutcome outcome = ScanOutcome(1, over);
    EXPECT_EQ(outcome.FLine, NoticeLine(D_NoticeScanFound, D_NoticeScanFoundOne, 1) + u"; "_s +
                                 NoticeLine(D_ScanNotRead, D_ScanNotReadOne, over.size()));
    const QStringList lines = outcome.FDetails.split(u'\n');
    ASSERT_EQ(lines.size(), KScanOutcomeLines + 1);
    EXPECT_EQ(lines[0], u"/d/0/: "_s + QString::fromLocal8Bit(std::strerror(13)));
    EXPECT_EQ(lines[1], u"/d/1/: "_s + D_ScanNameNotKept);
    EXPECT_EQ(lines.last(), NoticeLine(D_ScanNotReadMore, 5));
    EXPECT_TRUE(ScanOutcome(3, {}).FDetails.isEmpty());
}

// Add picks a folder and writes its real path to the file at once, as the exclude command
// writes a row's; taking the new row out again in the same showing takes it out of the file.
TEST_F(StatusOutcome, AddWritesThePickedFolderAndItsRowAndDeleteTakesItBack)
{
    ShowMain();
    TTempTree tree;
    tree.Dir("picked");
    ASSERT_TRUE(QFile::link(tree.Path(u"picked"_s), tree.Path(u"link"_s)));
    const QString file = ExclusionFilePath(*AppFrame);
    ASSERT_TRUE(QFile::remove(file) || !QFile::exists(file));
    FMain->FExclusionList = {u"/x"_s};
    SaveExclusionList(*AppFrame, FMain->FExclusionList);
    TQuillet_FormExclusion::FolderPicker() = [&](QWidget*) {
        return tree.Path(u"link"_s);
    };
    TQuillet_FormExclusion* dialog = Quillet_FormExclusion;
    QTimer::singleShot(0, dialog, [&] {
        if (!Pump([&] { return dialog->isVisible(); }))
            return;
        dialog->Button_Add->click();
        QStringList inFile;
        LoadExclusionList(*AppFrame, inFile);
        EXPECT_EQ(inFile, (QStringList{u"/x"_s, tree.Path(u"picked"_s)}));
        EXPECT_EQ(dialog->FListModel->rowCount(), 2);
        EXPECT_EQ(dialog->FListModel->item(1, 0)->text(), u"picked"_s);
        EXPECT_EQ(dialog->FListModel->item(1, 1)->text(), tree.Path(u"picked"_s));
        EXPECT_TRUE(dialog->Button_Clear->isEnabled());
        const QString folder = QString::fromUtf8(QUILLET_SCREENSHOT_DIR) + u"/finished"_s;
        QDir().mkpath(folder);
        EXPECT_TRUE(dialog->grab().save(folder + u"/exclusion-add.png"_s));
        // Add stands right of Clear, clear of Delete, and its caption shows whole.
        EXPECT_FALSE(dialog->Button_Add->geometry().intersects(dialog->Button_Clear->geometry()));
        EXPECT_FALSE(dialog->Button_Add->geometry().intersects(dialog->Button_Delete->geometry()));
        EXPECT_GE(dialog->Button_Add->width(),
                  dialog->Button_Add->fontMetrics().horizontalAdvance(dialog->Button_Add->text()));

        dialog->ListView_ExclusionList->setCurrentIndex(dialog->FListModel->index(1, 0));
        dialog->Button_DeleteClick();
        LoadExclusionList(*AppFrame, inFile);
        EXPECT_EQ(inFile, QStringList{u"/x"_s});
        dialog->close();
    });
    FMain->dxBarButton_File_ExclusionListClick();
    QStringList inFile;
    LoadExclusionList(*AppFrame, inFile);
    EXPECT_EQ(inFile, QStringList{u"/x"_s});
    EXPECT_EQ(FMain->FExclusionList, QStringList{u"/x"_s});
}

} // namespace
