// SPDX-License-Identifier: MIT
// The real main window offscreen: its names, its command map, and its lifecycle.
#include "controls/ImageLists.h"
#include "forms/MessageBoxes.h"
#include "forms/ProgramWindows.h"
#include "forms/Unit_Main.h"
#include "forms/Unit_ScanWizard.h"
#include "worker/Unit_ScanThread.h"

#include "tests/gui/ProgramFixture.h"
#include "tests/support/ConfigHome.h"
#include "tests/support/TempTree.h"
#include "tests/support/WorkerHarness.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

using MainWindow = TProgramFixture;

// Renders an icon at one size so that two icons can be compared by what they show: QIcon has no
// equality operator, while QImage compares size and pixels.
QImage Pixels(const QIcon& icon, int size)
{
    return icon.pixmap(size, size).toImage();
}

// One expected action. An FName of "-" stands for a separator without a checked name; a real name
// with an empty FCaption stands for a separator that must carry that name, such as
// PopupMenu_Tree_Line1.
struct TEntry
{
    const char* FName;
    const char* FCaption;
    int FImage; // -1: none
    // Selects both the image list that FImage indexes and the size compared: true means
    // ImageList_Tool24 at 24 pixels, false ImageList_Tool at 16. The same picture number may
    // therefore differ between a menu entry and its tool bar twin.
    bool FLarge;
    bool FEnabled;
};

// Each bar's entries in order; "-" is a separator.
struct TBar
{
    // Object name of the menu or tool bar, looked up below the main window with findChild, so it
    // must match exactly.
    const char* FContainer;
    std::vector<TEntry> FEntries;
};

// Rows are compared with actions() by position, so a new, moved or removed entry needs the same
// change here. The enabled flags describe a window with no rows and a pop-up that has not been
// opened: PopupMenu_Tree_Delete is still enabled while dxBarButton_File_DeleteSelectedFolder is
// not.
const TBar KBars[] = {
    {"dxBarSubItem_File",
     {{"dxBarButton_File_Scan", "Scan For Empty Folders", 0, false, true},
      {"dxBarButton_File_ExclusionList", "Excluded Folder List", -1, false, true},
      {"dxBarButton_File_JunkList", "Junk File List", -1, false, true},
      {"-", "", -1, false, true},
      {"dxBarButton_File_DeleteSelectedFolder", "Delete Selected Folder", 1, false, false},
      {"dxBarButton_File_OpenFolder", "Open", 2, false, false},
      {"-", "", -1, false, true},
      {"dxBarButton_File_Exit", "Exit", -1, false, true}}},
    {"dxBarSubItem_Edit",
     {{"dxBarButton_Edit_SelectAll", "Select All", -1, false, true},
      {"dxBarButton_Edit_DeselectAll", "Deselect All", -1, false, true},
      {"dxBarButton_Edit_InvertSelection", "Invert Selection", -1, false, true},
      {"-", "", -1, false, true},
      {"dxBarButton_Edit_ExclusionCheckedFolder", "Exclude Selected Folders", 3, false, false},
      {"-", "", -1, false, true},
      {"dxBarButton_Edit_Restore", "Restore", 11, false, true}}},
    {"dxBarSubItem_Help",
     {{"dxBarButton_Help_Help", "Help", 14, false, true},
      {"dxBarButton_Help_HomePage", "Homepage", 15, false, true},
      {"-", "", -1, false, true},
      {"dxBarButton_Help_About", "About", -1, false, true}}},
    {"dxBarManager_MainBar_Tool",
     {{"dxBarButton_Tool_Scan", "Scan", 0, true, true},
      {"dxBarButton_Tool_Delete", "Delete", 1, true, false},
      {"dxBarButton_Tool_OpenFolder", "Open", 3, true, false},
      {"dxBarSubItem_ExclusionFolder", "Excluded Folder List", 2, true, true}}},
    {"dxBarSubItem_ExclusionFolder",
     {{"dxBarButton_ExclusionCheckedFolder", "Exclude Selected Folders", 3, false, false},
      {"dxBarButton_ExclusionList", "Excluded Folder List", -1, false, true}}},
    {"PopupMenu_Tree",
     {{"PopupMenu_Tree_Delete", "Delete Selected Folder", 1, false, true},
      {"PopupMenu_Tree_Line1", "", -1, false, true},
      {"PopupMenu_Tree_SelectAll", "Select All", -1, false, true},
      {"PopupMenu_Tree_DeselectAll", "Deselect All", -1, false, true},
      {"PopupMenu_Tree_InvertSelection", "Invert Selection", -1, false, true},
      {"PopupMenu_Tree_Line2", "", -1, false, true},
      {"PopupMenu_Tree_OpenFolder", "Open", 2, false, true},
      {"PopupMenu_Tree_ExclusionSelectedFolder", "Exclude Selected Folders", 3, false, true}}},
    {"dxBarSubItem_Select",
     {{"dxBarButton_SelectAll", "Select All", 10, false, true},
      {"dxBarButton_DeselectAll", "Deselect All", -1, false, true},
      {"dxBarButton_InvertSelection", "Invert Selection", -1, false, true}}},
};

// Runs without ShowMain(), so it sees the windows as they were built, before any activation or
// wizard.
TEST_F(MainWindow, HasItsNamesCaptionAndSize)
{
    EXPECT_EQ(FMain->objectName(), u"Quillet_FormMain"_s);
    EXPECT_STREQ(FMain->metaObject()->className(), "TQuillet_FormMain");
    EXPECT_EQ(FMain->windowTitle(), u"Corvana Quillet"_s);
    EXPECT_EQ(FMain->size(), QSize(745, 512));
    // pixelSize() gives -1 for a font set in points, so this also requires the size to have been
    // set in pixels.
    EXPECT_EQ(FMain->font().pixelSize(), 11);
    for (const char* name :
         {"ListView_Main", "CheckBox_CheckAll", "Label_Listview_Caption", "dxStatusBar_Main",
          "dxBarManager_MainBar_Menu", "dxBarManager_MainBar_Tool", "PopupMenu_Tree"})
        EXPECT_NE(FMain->findChild<QObject*>(QLatin1String(name)), nullptr) << name;
    EXPECT_EQ(FMain->ListView_Main->model()->columnCount(), 3);
    EXPECT_EQ(FMain->ListView_Main->columnWidth(0), 200);
    EXPECT_EQ(FMain->ListView_Main->columnWidth(2), 100);
    // isVisibleTo() tells whether the label would appear once the window is shown. isVisible()
    // would be false for every child here, as the window itself is still hidden, and would prove
    // nothing.
    EXPECT_FALSE(FMain->Label_Listview_Caption->isVisibleTo(FMain));
    // The dialogs exist from the start, hidden, with their own names.
    EXPECT_EQ(Quillet_FormScanWizard->objectName(), u"Quillet_FormScanWizard"_s);
    EXPECT_FALSE(Quillet_FormScanWizard->isVisible());
    EXPECT_EQ(Quillet_FormScanWizard->size(), QSize(592, 380));
}

TEST_F(MainWindow, EveryEntryHasItsPlaceCaptionImageAndState)
{
    for (const TBar& bar : KBars) {
        const QWidget* container = FMain->findChild<QWidget*>(QLatin1String(bar.FContainer));
        // A fatal check, because the next statement dereferences the container.
        ASSERT_NE(container, nullptr) << bar.FContainer;
        const QList<QAction*> actions = container->actions();
        // The counts must agree before the loop below indexes actions by the table's positions; a
        // mismatch ends the test instead of reading past the list.
        ASSERT_EQ(actions.size(), static_cast<qsizetype>(bar.FEntries.size())) << bar.FContainer;
        for (std::size_t i = 0; i < bar.FEntries.size(); ++i) {
            const TEntry& e = bar.FEntries[i];
            const QAction* a = actions[static_cast<qsizetype>(i)];
            const std::string where = std::string(bar.FContainer) + " #" + std::to_string(i);
            // Only the kind is checked for these; caption, state and image in the row are ignored.
            if (std::string(e.FName) == "-") {
                EXPECT_TRUE(a->isSeparator()) << where;
                continue;
            }
            const QString name = QLatin1String(e.FName);
            // A sub-menu's entry is its menu action; the menu carries the name.
            const QString actual = a->menu() != nullptr ? a->menu()->objectName() : a->objectName();
            EXPECT_EQ(actual, name) << where;
            // The name was checked just above, so a named separator is done here. Its text, state
            // and image have no expectation.
            if (std::string(e.FCaption).empty()) {
                EXPECT_TRUE(a->isSeparator()) << where;
                continue;
            }
            EXPECT_EQ(a->text(), QLatin1String(e.FCaption)) << where;
            EXPECT_EQ(a->isEnabled(), e.FEnabled) << where;
            if (e.FImage < 0) {
                EXPECT_TRUE(a->icon().isNull()) << where;
            } else {
                // Both icons are rendered at the size the bar uses. For dxBarButton_Tool_Scan,
                // image 0 and large, that compares 24-pixel renderings with ImageList_Tool24(0).
                const int size = e.FLarge ? 24 : 16;
                const QIcon expected =
                    e.FLarge ? ImageList_Tool24(e.FImage) : ImageList_Tool(e.FImage);
                EXPECT_EQ(Pixels(a->icon(), size), Pixels(expected, size)) << where;
            }
        }
    }
    // The menu bar holds the three sub-menus; the tool bar shows text under 24-pixel images and
    // stays where it is.
    QStringList menus;
    // Name and caption are joined into one string, so a single comparison covers the order, the
    // object names and the "&" mnemonics of the menus.
    for (const QAction* a : FMain->menuBar()->actions())
        menus.append(a->menu()->objectName() + u'=' + a->text());
    EXPECT_EQ(menus, (QStringList{u"dxBarSubItem_File=File(&F)"_s, u"dxBarSubItem_Edit=Edit(&E)"_s,
                                  u"dxBarSubItem_Help=Help(&H)"_s}));
    EXPECT_EQ(FMain->dxBarManager_MainBar_Tool->iconSize(), QSize(24, 24));
    EXPECT_EQ(FMain->dxBarManager_MainBar_Tool->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_FALSE(FMain->dxBarManager_MainBar_Tool->isMovable());
    EXPECT_FALSE(FMain->dxBarManager_MainBar_Tool->isFloatable());
    // Hidden entries exist, but no bar shows them.
    for (const char* name : {"dxBarButton_Tool_Restore", "dxBarButton_Tool_Exit"}) {
        // These two are in no KBars row, so the walk above cannot reach them. associatedObjects()
        // lists what an action was added to; empty means that no menu or tool bar holds it.
        const QAction* a = FMain->Command(QLatin1String(name));
        ASSERT_NE(a, nullptr) << name;
        EXPECT_TRUE(a->associatedObjects().isEmpty()) << name;
    }
}

// The enabled-state rules, checked on every entry the window has: the tick commands follow the
// ticks, the open commands the selection, a running removal locks all but Exit, the Help
// commands and the drop-down's list entry, and every other entry stays enabled. The pop-up's
// entries take their twins' states when it opens (checked with the pop-up).
class MainWindowCommandRules : public TProgramFixture
{
protected:
    // The situation ExpectRules() derives each expected state from. FLocked outweighs the other
    // two: under the lock, ticks and selection no longer enable anything.
    struct TState
    {
        bool FTicked;
        bool FSelected;
        bool FLocked;
    };

    // Every named entry: the window's actions and its sub-menus, the pop-up's own aside.
    QMap<QString, const QAction*> Entries() const
    {
        QMap<QString, const QAction*> entries;
        // Direct children only, so actions owned by a menu or tool bar stay out. Nameless actions
        // are skipped because they would all share the empty key in the map.
        for (const QAction* a : FMain->findChildren<QAction*>(Qt::FindDirectChildrenOnly))
            if (!a->objectName().isEmpty() && !a->objectName().startsWith(u"PopupMenu_Tree"))
                entries.insert(a->objectName(), a);
        // A sub-menu is enabled through its menu action, but the name sits on the menu, so the
        // action is filed under the menu's name.
        for (const QMenu* m : FMain->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
            if (m != FMain->PopupMenu_Tree)
                entries.insert(m->objectName(), m->menuAction());
        return entries;
    }

    // Being void lets it use ASSERT_TRUE, which leaves only this helper and not the calling test.
    // `when` opens each failure message, since the same rules are checked at several moments.
    void ExpectRules(const char* when, TState state) const
    {
        static const QStringList ticks{
            u"dxBarButton_Tool_Delete"_s, u"dxBarButton_File_DeleteSelectedFolder"_s,
            u"dxBarButton_Edit_ExclusionCheckedFolder"_s, u"dxBarButton_ExclusionCheckedFolder"_s};
        static const QStringList opens{u"dxBarButton_Tool_OpenFolder"_s,
                                       u"dxBarButton_File_OpenFolder"_s};
        // Sub-menus are listed as well: they have to open during a removal for Exit, Help and the
        // list entry to be reachable.
        static const QStringList keptWhileLocked{
            u"dxBarButton_File_Exit"_s,  u"dxBarButton_Tool_Exit"_s,
            u"dxBarButton_Help_Help"_s,  u"dxBarButton_Help_HomePage"_s,
            u"dxBarButton_Help_About"_s, u"dxBarButton_ExclusionList"_s,
            u"dxBarSubItem_File"_s,      u"dxBarSubItem_Edit"_s,
            u"dxBarSubItem_Help"_s,      u"dxBarSubItem_ExclusionFolder"_s};
        const QMap<QString, const QAction*> entries = Entries();
        // Guards the rule lists themselves. Without it, a renamed entry would drop out of its
        // group unnoticed and be judged by the default rule.
        for (const QStringList* group : {&ticks, &opens, &keptWhileLocked})
            for (const QString& name : *group)
                ASSERT_TRUE(entries.contains(name)) << when << ": no entry " << name.toStdString();
        for (auto e = entries.cbegin(); e != entries.cend(); ++e) {
            // The first matching group decides, and unlisted names take the last branch. With
            // {false, true, true}, dxBarButton_Tool_OpenFolder gives true && !true, so disabled;
            // dxBarButton_File_Exit stays enabled; dxBarButton_File_Scan falls through to !true,
            // so disabled.
            const bool expected = ticks.contains(e.key())   ? state.FTicked && !state.FLocked
                                  : opens.contains(e.key()) ? state.FSelected && !state.FLocked
                                  : keptWhileLocked.contains(e.key()) ? true
                                                                      : !state.FLocked;
            EXPECT_EQ(e.value()->isEnabled(), expected) << when << ": " << e.key().toStdString();
        }
    }

    void Select(int row)
    {
        // The index comes straight from FListModel, which holds only while the view shows that
        // model directly; a proxy in between would need the index mapped first.
        FMain->ListView_Main->setCurrentIndex(FMain->FListModel->index(row, 0)); // a click
    }
};

TEST_F(MainWindowCommandRules, EveryEntryFollowsTheTicksTheSelectionAndTheRemovalLock)
{
    // Gets the first activation's wizard out of the way, so it cannot open in the middle of the
    // steps below.
    ShowMain();
    ExpectRules("at start", {false, false, false});
    TTempTree tree;
    // Real folders, because the removal further down deletes from the disk. They are made before
    // IdsOf() is asked about them.
    tree.Dir("gone");
    tree.Dir("stays");
    const QStringList paths{tree.Path(u"gone"_s) + u'/', tree.Path(u"stays"_s) + u'/'};
    ASSERT_TRUE(FMain->AddScanResults(FoundFolders(paths, {{}, {}}, IdsOf(paths))));
    FMain->ListView_MainItemChecked();
    ExpectRules("rows, none ticked or selected", {false, false, false});
    // From here the steps pass through the remaining mixes of tick and selection: ticked only,
    // both, selected only. Row 0 is then ticked again to give the removal something to delete.
    FMain->FListModel->SetChecked(0, true);
    ExpectRules("a row ticked", {true, false, false});
    Select(1);
    ExpectRules("a row ticked and one selected", {true, true, false});
    FMain->FListModel->SetChecked(0, false);
    ExpectRules("a row selected", {false, true, false});
    FMain->FListModel->SetChecked(0, true);

    // The note comes while the removal still holds the lock, after the ticked row left the
    // list and with the other row still selected.
    bool noted = false;
    // Stands in for the message boxes, which would otherwise wait for a user. The question is
    // answered with Ok so that the removal goes ahead; any other box counts as the note.
    SetMessageBoxHook([&](const TMessageBoxRequest& box) {
        if (box.FIcon == QMessageBox::Question)
            return QMessageBox::Ok;
        noted = true;
        // The selection is still there, so this shows that the lock wins over it: the open
        // commands must be off although FSelected is true.
        ExpectRules("during the removal", {false, true, true});
        return QMessageBox::Ok;
    });
    // Has to return with the removal finished, since the checks after it run without pumping
    // events.
    FMain->dxBarButton_File_DeleteSelectedFolderClick();
    // The hook holds references to locals of this test, so it is taken out before they end.
    SetMessageBoxHook({});
    // Without this, a removal that showed no note would skip the check under the lock and still
    // pass.
    ASSERT_TRUE(noted);
    ASSERT_FALSE(tree.Exists("gone"));
    // The lock is gone and the selection has survived: "stays" was row 1 and is now the only row.
    ExpectRules("after the removal", {false, true, false});
}

TEST_F(MainWindow, TheFirstActivationOpensTheScanWizardOnceOnly)
{
    FMain->show();
    ASSERT_TRUE(Pump([&] { return FWizardOpened == 1; }));
    // Back from the wizard, and the focus comes and goes: the wizard stays closed.
    FMain->activateWindow();
    // Activation arrives through the event loop, so each change of focus is awaited before the
    // next one is asked for; otherwise the steps could merge and no real return to the window
    // would be tested.
    ASSERT_TRUE(Pump([&] { return FMain->isActiveWindow(); }));
    QWidget other;
    other.setWindowTitle(u"another program"_s);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(Pump([&] { return other.isActiveWindow(); }));
    FMain->activateWindow();
    ASSERT_TRUE(Pump([&] { return FMain->isActiveWindow(); }));
    // The condition is never true, so this runs for the full 200 ms and returns false, which is
    // why the result is not checked.
    Pump([] { return false; }, 200); // give a wrongly queued opening its chance
    EXPECT_EQ(FWizardOpened, 1);
    // The scan command loaded the exclusion list, so the data folder exists.
    EXPECT_TRUE(QFileInfo(FHome.DataFolder()).isDir());
}

TEST_F(MainWindow, TheFirstShowTitlesTheListAndPlacesTheCheckBox)
{
    FMain->show();
    ASSERT_TRUE(Pump([&] { return FWizardOpened == 1; }));
    // The five leading spaces belong to the title; the check box tested below lies in this same
    // section.
    EXPECT_EQ(FMain->ListView_Main->model()->headerData(0, Qt::Horizontal).toString(),
              u"     Folder Name"_s);
    // The style's whole indicator, centred in the header's first section once the header has
    // settled after the first show.
    QCheckBox* box = FMain->CheckBox_CheckAll;
    QHeaderView* header = FMain->ListView_Main->header();
    // Asked from the style instead of written as numbers, so the test holds under whichever style
    // is in use.
    const QSize indicator(box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box),
                          box->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, box));
    // Header section and check box are both mapped to the main window's coordinates, as rectangles
    // relative to different parents could not be compared.
    const QRect section(header->mapTo(FMain, QPoint(header->sectionViewportPosition(0), 0)),
                        QSize(header->sectionSize(0), header->height()));
    const QRect placed(box->mapTo(FMain, QPoint(0, 0)), box->size());
    EXPECT_EQ(placed.size(), indicator);
    EXPECT_TRUE(section.contains(placed));
    // One pixel of slack for whole-number centring: a 13-pixel box in a 20-pixel header starts at
    // 3 or 4, which puts its centre at 9 or 10 against the header's 9.
    EXPECT_LE(std::abs(placed.center().y() - section.center().y()), 1);
}

// Folder Name and Create Date keep their widths; Location takes what they leave, with room
// for the scroll bar of the rows to come, at the first width and at a wider one.
TEST_F(MainWindow, TheLocationColumnTakesTheWidthTheOthersLeave)
{
    ShowMain();
    QTreeView* list = FMain->ListView_Main;
    const int bar =
        list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list->verticalScrollBar());
    // Evaluated anew on each poll, because the columns may follow a resize only after events have
    // run. With a viewport of 741 and a 16-pixel bar the sum must be 725, leaving 425 for Location
    // beside 200 and 100.
    const auto filled = [&] {
        int sum = 0;
        for (int i = 0; i < list->header()->count(); ++i)
            sum += list->columnWidth(i);
        return sum == list->viewport()->width() - bar;
    };
    // 745 is the width the window starts with, so the first round checks the initial layout and
    // the second checks growth.
    for (const int width : {745, 1000}) {
        FMain->resize(width, 512);
        EXPECT_TRUE(Pump(filled)) << width;
        EXPECT_EQ(list->columnWidth(0), 200) << width;
        EXPECT_EQ(list->columnWidth(2), 100) << width;
    }
}

TEST_F(MainWindow, ClosingStopsABusyWorkerWithoutWaitingForIt)
{
    TTempTree tree;
    for (int i = 0; i < 200; ++i)
        tree.Dir("d" + std::to_string(i) + "/x");
    // QPointer turns null when the object is destroyed, so the test can watch for the worker's end
    // without touching freed memory.
    QPointer<TQuilletThread> worker = WorkerThread;
    ASSERT_FALSE(worker.isNull());
    // The same root 500 times over: each pass has 200 folders with one more inside each, so up to
    // 200,000 visits keep the worker busy when the close comes.
    worker->FScanRoots = QStringList(500, tree.RootSlash());
    worker->StartScan();
    // Progress above zero proves that the job is under way; closing earlier could meet a worker
    // that has not begun.
    ASSERT_TRUE(Pump([&] { return worker->FProgressPos > 0; }));
    FMain->show();
    FMain->close();
    // Read straight after close() with no events pumped between, so the close itself must have
    // asked for the stop. The worker's end is awaited separately, with a longer limit than Pump's
    // usual 5000 ms.
    EXPECT_TRUE(worker->FStopRequested);
    // The job ends at its next check and the worker frees itself.
    ASSERT_TRUE(Pump([&] { return worker.isNull(); }, 10000));
}

} // namespace
