// SPDX-License-Identifier: MIT
// The junk dialog on the real windows offscreen, with the real Junk.ini in a private data
// folder.
#include "common/AppFrame_New.h"
#include "common/JunkStore.h"
#include "common/Messages.h"
#include "forms/MessageBoxes.h"
#include "forms/Unit_Junk.h"
#include "forms/Unit_Main.h"

#include "tests/gui/ProgramFixture.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

class JunkDialog : public TProgramFixture
{
protected:
    void SetUp() override
    {
        TProgramFixture::SetUp();
        ShowMain();
        FDialog = Quillet_FormJunk;
        SetMessageBoxHook([this](const TMessageBoxRequest& request) {
            FAsked.push_back(request);
            return FAnswer;
        });
    }
    void TearDown() override
    {
        // The hook captures this, so it goes before the fixture does; a later message would
        // otherwise call into a destroyed object.
        SetMessageBoxHook({});
        TProgramFixture::TearDown();
    }

    QString File() const { return FHome.DataFolder() + u"/Junk.ini"_s; }

    // Opens the dialog through the File menu's entry; once it shows, `inside` runs, then Close.
    void RunDialog(const std::function<void()>& inside)
    {
        bool ran = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, FDialog, [&] {
            if (ran || !FDialog->isVisible())
                return;
            // Set before the steps run, so a timer tick that comes during or after them returns
            // early.
            ran = true;
            inside();
            // Reached even when an ASSERT in the steps fails, as that leaves only the lambda;
            // otherwise the dialog would stay open.
            FDialog->Button_Cancel->click();
        });
        // Started before the trigger, which returns only once the dialog has closed.
        watch.start(1);
        FMain->Command(u"dxBarButton_File_JunkList"_s)->trigger();
        EXPECT_TRUE(ran);
        EXPECT_FALSE(FDialog->isVisible());
    }
    void Select(const std::vector<int>& rows)
    {
        QItemSelectionModel* selection = FDialog->ListView_JunkList->selectionModel();
        selection->clear();
        for (const int row : rows)
            selection->select(FDialog->FListModel->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    TQuillet_FormJunk* FDialog = nullptr;
    std::vector<TMessageBoxRequest> FAsked;
    // Ok lets Remove and Reset go ahead; a test that wants a refusal changes it first.
    QMessageBox::StandardButton FAnswer = QMessageBox::Ok;
};

TEST_F(JunkDialog, StartsFromTheDefaultsAndEachChangeIsWrittenAtOnce)
{
    const QStringList defaults = DefaultJunkList();
    RunDialog([&] {
        EXPECT_EQ(FDialog->windowTitle(), u"Junk Files"_s);
        EXPECT_EQ(FDialog->Patterns(), defaults);
        EXPECT_FALSE(QFileInfo::exists(File())); // looking writes nothing
        EXPECT_FALSE(FDialog->Button_Add->isEnabled());
        EXPECT_FALSE(FDialog->Button_Remove->isEnabled());
        const QString shots = QStringLiteral(QUILLET_SCREENSHOT_DIR);
        // Saving an image does not create missing folders.
        QDir().mkpath(shots);
        EXPECT_TRUE(FDialog->grab().save(shots + u"/junk-dialog.png"_s));

        FDialog->Edit_JunkPattern->setText(u"*.bak"_s);
        EXPECT_TRUE(FDialog->Button_Add->isEnabled());
        FDialog->Button_Add->click();
        EXPECT_EQ(FDialog->Patterns(), defaults + QStringList{u"*.bak"_s});
        EXPECT_EQ(FileBytes(File()), (defaults.join(u"\r\n"_s) + u"\r\n*.bak\r\n"_s).toUtf8());
        EXPECT_TRUE(FDialog->Edit_JunkPattern->text().isEmpty());

        // Another process's change meanwhile is kept by the next one: the rows chosen
        // (Thumbs.db, desktop.ini) go from the file as it is now.
        PutFile(File(), "Thumbs.db\r\nfrom-cli\r\n*.bak\r\n");
        // Rows 0 and 2 belong to the list still shown. Removal goes by pattern, not row number: by
        // number, *.bak, now third in the file, would be lost.
        Select({0, 2});
        FDialog->Button_Remove->click();
        EXPECT_EQ(FDialog->Patterns(), (QStringList{u"from-cli"_s, u"*.bak"_s}));
        EXPECT_EQ(FileBytes(File()), "from-cli\r\n*.bak\r\n");
        EXPECT_FALSE(FDialog->Button_Remove->isEnabled());

        FDialog->Button_Reset->click();
        EXPECT_EQ(FDialog->Patterns(), defaults);
    });
    EXPECT_EQ(FAsked.size(), 2u); // Remove and Reset ask first, Add does not
    QStringList back;
    LoadJunkList(TAppFrame(), back);
    EXPECT_EQ(back, defaults);
}

TEST_F(JunkDialog, AnAnswerOfNoOrABadPatternChangesNothing)
{
    PutFile(File(), "a\r\nb\r\n");
    FAnswer = QMessageBox::Cancel;
    RunDialog([&] {
        // Without a selected row Remove is disabled, its click does nothing, and only one question
        // would be counted.
        Select({0});
        FDialog->Button_Remove->click();
        FDialog->Button_Reset->click();
        // Stops here on a wrong count, before the indexing below can run past the end.
        ASSERT_EQ(FAsked.size(), 2u);
        EXPECT_EQ(FAsked[0].FText, D_JunkRemoveSure);
        EXPECT_EQ(FAsked[1].FText, D_JunkResetSure);
        EXPECT_EQ(FAsked[0].FOwner, FDialog);
        FDialog->Edit_JunkPattern->setText(u"sub/Thumbs.db"_s);
        FDialog->Button_Add->click();
        ASSERT_EQ(FAsked.size(), 3u);
        EXPECT_EQ(FAsked[2].FText, D_JunkPatternRefused);
        EXPECT_EQ(FDialog->Patterns(), (QStringList{u"a"_s, u"b"_s}));
    });
    EXPECT_EQ(FileBytes(File()), "a\r\nb\r\n");
}

// A folder where the file should be: said on showing and on a change, and never replaced.
TEST_F(JunkDialog, AnUnreadableFileIsSaidAndKept)
{
    // A folder under the file's name cannot be read or written as a file, whatever rights the user
    // has.
    ASSERT_TRUE(QDir().mkpath(File()));
    RunDialog([&] {
        ASSERT_EQ(FAsked.size(), 1u);
        EXPECT_TRUE(FAsked[0].FText.contains(u"Junk.ini"_s)) << FAsked[0].FText.toStdString();
        EXPECT_TRUE(FDialog->Patterns().isEmpty());
        FDialog->Edit_JunkPattern->setText(u"x"_s);
        FDialog->Button_Add->click();
        EXPECT_EQ(FAsked.size(), 2u); // the failed change is said; the rows stay
        EXPECT_TRUE(FDialog->Patterns().isEmpty());
    });
    EXPECT_TRUE(QFileInfo(File()).isDir());
}

} // namespace
