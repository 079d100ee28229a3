// SPDX-License-Identifier: MIT
// The keys users expect, pressed on the real windows offscreen: the main window's shortcuts and
// Enter in the scan wizard's path field.
#include "common/Messages.h"
#include "forms/MessageBoxes.h"
#include "forms/Unit_Main.h"
#include "forms/Unit_ScanWizard.h"

#include "tests/gui/ProgramFixture.h"
#include "tests/support/TempTree.h"
#include "tests/support/WorkerHarness.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

class Keyboard : public TProgramFixture
{
protected:
    void SetUp() override
    {
        TProgramFixture::SetUp();
        ShowMain();
        ASSERT_TRUE(FMain->AddScanResults(
            FoundFolders({u"/data/a/"_s, u"/data/b/"_s}, {u"01/01/2020"_s, u"01/02/2020"_s})));
        FMain->activateWindow();
        FMain->ListView_Main->setFocus();
        ASSERT_TRUE(Pump([&] { return QApplication::activeWindow() == FMain; }));
    }
    void TearDown() override
    {
        SetMessageBoxHook({});
        TProgramFixture::TearDown();
    }
    int Ticked() const
    {
        int ticked = 0;
        for (const auto& row : FMain->FListModel->Rows())
            ticked += row.FChecked ? 1 : 0;
        return ticked;
    }
};

TEST_F(Keyboard, ShortcutsRunTheirCommandsAndShowInTheMenus)
{
    struct TCase
    {
        const char* FName;
        const char* FEntry;
        QKeyCombination FKey;
        std::function<void()> FBefore;
        // Polled after the key press until it returns true, so it must be cheap and free of side
        // effects.
        std::function<bool()> FDone;
    };
    // Collected across all the cases and compared as a whole list, so a question raised by Ctrl+A,
    // or the deletion asking twice, fails the Delete case too.
    QStringList questions;
    SetMessageBoxHook([&](const TMessageBoxRequest& request) {
        questions.append(request.FText);
        return QMessageBox::Cancel;
    });
    // The cases share one window and run in this order. Ctrl+Q has to stay last, because it hides
    // the main window and every case begins by waiting for that window to be active.
    const TCase cases[] = {
        {"Ctrl+A ticks every row",
         "dxBarButton_Edit_SelectAll",
         QKeyCombination(Qt::ControlModifier, Qt::Key_A),
         {},
         [this] {
             return Ticked() == 2;
         }},
        {"Delete asks before deleting the ticked rows", "dxBarButton_File_DeleteSelectedFolder",
         QKeyCombination(Qt::Key_Delete), [this] { FMain->FListModel->SetChecked(0, true); },
         [&] {
             return questions == QStringList{D_DeletefolderSure};
         }},
        {"F5 opens the scan wizard",
         "dxBarButton_File_Scan",
         QKeyCombination(Qt::Key_F5),
         {},
         [this] {
             // A running total, not a count for this case: one opening comes before the key, and
             // F5 brings it to 2.
             return FWizardOpened == 2;
         }},
        {"Ctrl+Q closes the window",
         "dxBarButton_File_Exit",
         QKeyCombination(Qt::ControlModifier, Qt::Key_Q),
         {},
         [this] {
             return !FMain->isVisible();
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.FName);
        if (c.FBefore)
            c.FBefore();
        FMain->activateWindow(); // back from the wizard of the case before
        ASSERT_TRUE(Pump([&] { return QApplication::activeWindow() == FMain; }));
        EXPECT_EQ(FMain->Command(QLatin1String(c.FEntry))->shortcut(), QKeySequence(c.FKey));
        // The key goes to the list, which as an item view has a Ctrl+A of its own for selecting
        // rows; the window's shortcut must win over it.
        QTest::keyClick(FMain->ListView_Main, c.FKey.key(), c.FKey.keyboardModifiers());
        EXPECT_TRUE(Pump([&] { return c.FDone(); }, 2000));
    }
}

TEST_F(Keyboard, PopupTwinsShowTheKeysWithoutStealingThem)
{
    // The pop-up's entries show the same keys; pressed in the window they still run the
    // menu-bar entry once, not neither (an ambiguous key runs nothing).
    EXPECT_EQ(FMain->Command(u"PopupMenu_Tree_SelectAll"_s)->shortcut(),
              QKeySequence(Qt::CTRL | Qt::Key_A));
    int triggered = 0;
    QObject::connect(FMain->Command(u"dxBarButton_Edit_SelectAll"_s), &QAction::triggered, FMain,
                     [&] { ++triggered; });
    QTest::keyClick(FMain->ListView_Main, Qt::Key_A, Qt::ControlModifier);
    // The click is delivered before keyClick returns, so no waiting is needed. 0 would mean that
    // the key was ambiguous or went to the pop-up's entry, 2 that the command ran twice.
    EXPECT_EQ(triggered, 1);
}

// Adds the scan wizard on top of the main window, set to scan a folder, with the focus in its path
// field. The main list still holds the two rows, which shows whether a scan has replaced them.
class WizardKeyboard : public Keyboard
{
protected:
    void SetUp() override
    {
        Keyboard::SetUp();
        // Changed only after Keyboard::SetUp, so the base setup still runs with its usual value,
        // and before the wizard is shown here.
        FCloseWizard = false;
        FWizard = Quillet_FormScanWizard;
        // Shown with show(), which returns at once; a modal loop would keep the test body from
        // running.
        FWizard->show();
        ASSERT_TRUE(Pump([&] { return QApplication::activeWindow() == FWizard; }));
        // A click, unlike setting the checked state, also emits clicked(), as a user's choice
        // would.
        FWizard->RadioButton_ScanFolder->click();
        FWizard->Edit_ScanPath->setFocus();
        // A folder dialog that Enter might open would wait for a user: close it and note it.
        QObject::connect(&FDialogWatch, &QTimer::timeout, FWizard, [this] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (qobject_cast<QFileDialog*>(window) != nullptr && window->isVisible()) {
                    FBrowseOpened = true;
                    static_cast<QFileDialog*>(window)->reject();
                }
            }
        });
        // The timer keeps firing inside a modal dialog's own event loop, so a dialog that blocks
        // the key press is rejected some 5 ms later and the test goes on.
        FDialogWatch.start(5);
    }
    void TearDown() override
    {
        FDialogWatch.stop();
        // A finished scan has already closed the wizard; only a test that left it open needs this.
        if (FWizard->isVisible())
            FWizard->reject();
        Keyboard::TearDown();
    }

    // Borrowed from the program's global; the fixture does not delete it.
    TQuillet_FormScanWizard* FWizard = nullptr;
    QTimer FDialogWatch;
    bool FBrowseOpened = false;
};

TEST_F(WizardKeyboard, EnterInThePathFieldScansWhenScanIsEnabled)
{
    TTempTree tree;
    tree.Dir("empty");
    // The file keeps the root itself from counting as empty, so the scan has one folder to report.
    tree.File("kept");
    FWizard->Edit_ScanPath->setText(tree.Root());
    ASSERT_TRUE(Pump([&] { return FWizard->Button_Scan->isEnabled(); }));
    QTest::keyClick(FWizard->Edit_ScanPath, Qt::Key_Return);
    ASSERT_TRUE(Pump([&] { return !FWizard->isVisible(); }));
    EXPECT_FALSE(FBrowseOpened);
    // Going from 2 rows to 1 shows that the scan replaced the old results; the assertion also
    // guards the index 0 below.
    ASSERT_EQ(FMain->FListModel->rowCount(), 1);
    EXPECT_EQ(FMain->FListModel->Rows()[0].FPath, tree.Path(u"empty"_s));
}

TEST_F(WizardKeyboard, EnterWithScanDisabledDoesNothing)
{
    FWizard->Edit_ScanPath->setText(u"/no/such/folder"_s);
    ASSERT_FALSE(FWizard->Button_Scan->isEnabled());
    QTest::keyClick(FWizard->Edit_ScanPath, Qt::Key_Return);
    // Nothing happening cannot be waited for, so events run for a while, giving a late dialog or
    // scan time to show and the 5 ms watch many chances to catch it.
    PumpFor(100);
    EXPECT_FALSE(FBrowseOpened);
    EXPECT_TRUE(FWizard->isVisible());
    EXPECT_EQ(FMain->FListModel->rowCount(), 2); // no scan emptied the list
}

// Stop lies under Scan while no scan runs: out of sight it takes no Tab stop and no key, so a
// stray press cannot cut the next scan short.
TEST_F(WizardKeyboard, TheHiddenStopTakesNoFocusAndNoPress)
{
    TTempTree tree;
    tree.Dir("empty");
    tree.File("kept");
    FWizard->Edit_ScanPath->setText(tree.Root());
    ASSERT_TRUE(Pump([&] { return FWizard->Button_Scan->isEnabled(); }));
    // Focus moves only once the window is active, which is asynchronous: wait for each state
    // before the next key, so a Tab never goes to no widget at all.
    FWizard->activateWindow();
    FWizard->Button_SelectFolder->setFocus();
    ASSERT_TRUE(Pump([&] { return QApplication::focusWidget() == FWizard->Button_SelectFolder; }));
    for (int i = 0; i < 2; ++i) {
        QWidget* const from = QApplication::focusWidget();
        ASSERT_NE(from, nullptr);
        QTest::keyClick(from, Qt::Key_Tab);
        ASSERT_TRUE(Pump([&] { return QApplication::focusWidget() != from; }));
        EXPECT_NE(QApplication::focusWidget(), FWizard->Button_Stop);
    }
    QTest::keyClick(FWizard->Button_Stop, Qt::Key_Space);
    FWizard->Button_ScanClick();
    EXPECT_FALSE(FWizard->isVisible()); // the scan ran to its end and closed the wizard
    ASSERT_EQ(FMain->FListModel->rowCount(), 1);
    EXPECT_EQ(FMain->FListModel->Rows()[0].FPath, tree.Path(u"empty"_s));
}

} // namespace
