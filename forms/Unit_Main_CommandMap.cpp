// SPDX-License-Identifier: MIT
// The main window's command map: one table of every bar entry (its place, caption, image, key,
// handler and the states that enable it) drives the creation of the bars, and one operation
// sets every entry's enabled state from the window's state read once.
#include "forms/Unit_Main.h"

#include "controls/ImageLists.h"
#include "controls/MenuTitleAccessibility.h"
#include "controls/StaleHover.h"

#include <QAction>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <array>

namespace {

using F = TQuillet_FormMain;
using C = TMainCommand;

// The bars an entry can stand on; a sub-menu or the tool bar is one itself.
enum class TBar
{
    None, // on no bar: the pop-up and the entries that exist but are never shown
    MenuBar,
    File,
    Edit,
    Help,
    Tool,
    ExclusionFolder,
    Popup,
    Select,
    Count
};

enum class TEnabledWhen
{
    Always,   // also while a removal runs: Exit, the Help commands, the drop-down's list entry
    Unlocked, // unless a removal runs
    Ticked,   // a row is ticked (or the check-all box is), and no removal runs
    Selected, // a row is selected, and no removal runs
    AsTwin    // a pop-up entry: takes its twin's state each time the pop-up opens
};

struct TImage
{
    int FIndex = -1; // -1: none
    bool FLarge = false;
};

constexpr TImage Small(int index)
{
    return {index, false};
}

constexpr TImage Large(int index)
{
    return {index, true};
}

struct TCommandRow
{
    TMainCommand FId;
    const char* FName;
    const char* FCaption = "";
    TBar FOn = TBar::None;
    TBar FIs = TBar::None; // for a sub-menu or the tool bar: the bar it is
    TImage FImage = {};
    TEnabledWhen FWhen = TEnabledWhen::Always;
    TMainCommand FTwin = TMainCommand::Count; // AsTwin: the entry whose state it copies
    void (TQuillet_FormMain::*FRun)() = nullptr;
    QKeyCombination FKey = Qt::Key_unknown;
    const char* FSeparatorBefore = nullptr; // "": an unnamed separator before the entry
};

// The enumerator and the component name are written once, so they cannot differ.
#define QUILLET_ENTRY(id) .FId = C::id, .FName = #id

using W = TEnabledWhen;

// In creation order, which is the enumeration's order. Entries that run another entry's
// operation name that operation's handler.
constexpr TCommandRow KCommandRows[] = {
    {QUILLET_ENTRY(dxBarSubItem_File), .FCaption = "File(&F)", .FOn = TBar::MenuBar,
     .FIs = TBar::File},
    {QUILLET_ENTRY(dxBarButton_File_Scan), .FCaption = "Scan For Empty Folders", .FOn = TBar::File,
     .FImage = Small(0), .FWhen = W::Unlocked, .FRun = &F::dxBarButton_File_ScanClick,
     .FKey = Qt::Key_F5},
    {QUILLET_ENTRY(dxBarButton_File_ExclusionList), .FCaption = "Excluded Folder List",
     .FOn = TBar::File, .FWhen = W::Unlocked, .FRun = &F::dxBarButton_File_ExclusionListClick},
    {QUILLET_ENTRY(dxBarButton_File_JunkList), .FCaption = "Junk File List", .FOn = TBar::File,
     .FWhen = W::Unlocked, .FRun = &F::dxBarButton_File_JunkListClick},
    {QUILLET_ENTRY(dxBarButton_File_DeleteSelectedFolder), .FCaption = "Delete Selected Folder",
     .FOn = TBar::File, .FImage = Small(1), .FWhen = W::Ticked,
     .FRun = &F::dxBarButton_File_DeleteSelectedFolderClick, .FKey = Qt::Key_Delete,
     .FSeparatorBefore = ""},
    {QUILLET_ENTRY(dxBarButton_File_OpenFolder), .FCaption = "Open", .FOn = TBar::File,
     .FImage = Small(2), .FWhen = W::Selected, .FRun = &F::dxBarButton_File_OpenFolderClick},
    {QUILLET_ENTRY(dxBarButton_File_Exit), .FCaption = "Exit", .FOn = TBar::File,
     .FRun = &F::dxBarButton_File_ExitClick, .FKey = Qt::CTRL | Qt::Key_Q, .FSeparatorBefore = ""},

    {QUILLET_ENTRY(dxBarSubItem_Edit), .FCaption = "Edit(&E)", .FOn = TBar::MenuBar,
     .FIs = TBar::Edit},
    {QUILLET_ENTRY(dxBarButton_Edit_SelectAll), .FCaption = "Select All", .FOn = TBar::Edit,
     .FWhen = W::Unlocked, .FRun = &F::dxBarButton_Edit_SelectAllClick,
     .FKey = Qt::CTRL | Qt::Key_A},
    {QUILLET_ENTRY(dxBarButton_Edit_DeselectAll), .FCaption = "Deselect All", .FOn = TBar::Edit,
     .FWhen = W::Unlocked, .FRun = &F::dxBarButton_Edit_DeselectAllClick},
    {QUILLET_ENTRY(dxBarButton_Edit_InvertSelection), .FCaption = "Invert Selection",
     .FOn = TBar::Edit, .FWhen = W::Unlocked, .FRun = &F::dxBarButton_Edit_InvertSelectionClick},
    {QUILLET_ENTRY(dxBarButton_Edit_ExclusionCheckedFolder), .FCaption = "Exclude Selected Folders",
     .FOn = TBar::Edit, .FImage = Small(3), .FWhen = W::Ticked,
     .FRun = &F::dxBarButton_Edit_ExclusionCheckedFolderClick, .FSeparatorBefore = ""},
    {QUILLET_ENTRY(dxBarButton_Edit_Restore), .FCaption = "Restore", .FOn = TBar::Edit,
     .FImage = Small(11), .FWhen = W::Unlocked, .FRun = &F::dxBarButton_Edit_RestoreClick,
     .FSeparatorBefore = ""},

    {QUILLET_ENTRY(dxBarSubItem_Help), .FCaption = "Help(&H)", .FOn = TBar::MenuBar,
     .FIs = TBar::Help},
    {QUILLET_ENTRY(dxBarButton_Help_Help), .FCaption = "Help", .FOn = TBar::Help,
     .FImage = Small(14), .FRun = &F::dxBarButton_Help_HelpClick},
    {QUILLET_ENTRY(dxBarButton_Help_HomePage), .FCaption = "Homepage", .FOn = TBar::Help,
     .FImage = Small(15), .FRun = &F::dxBarButton_Help_HomePageClick},
    {QUILLET_ENTRY(dxBarButton_Help_About), .FCaption = "About", .FOn = TBar::Help,
     .FRun = &F::dxBarButton_Help_AboutClick, .FSeparatorBefore = ""},

    {QUILLET_ENTRY(dxBarManager_MainBar_Tool), .FCaption = "Custom 2", .FIs = TBar::Tool},
    {QUILLET_ENTRY(dxBarButton_Tool_Scan), .FCaption = "Scan", .FOn = TBar::Tool,
     .FImage = Large(0), .FWhen = W::Unlocked, .FRun = &F::dxBarButton_File_ScanClick},
    {QUILLET_ENTRY(dxBarButton_Tool_Delete), .FCaption = "Delete", .FOn = TBar::Tool,
     .FImage = Large(1), .FWhen = W::Ticked,
     .FRun = &F::dxBarButton_File_DeleteSelectedFolderClick},
    {QUILLET_ENTRY(dxBarButton_Tool_OpenFolder), .FCaption = "Open", .FOn = TBar::Tool,
     .FImage = Large(3), .FWhen = W::Selected, .FRun = &F::dxBarButton_File_OpenFolderClick},
    {QUILLET_ENTRY(dxBarSubItem_ExclusionFolder), .FCaption = "Excluded Folder List",
     .FOn = TBar::Tool, .FIs = TBar::ExclusionFolder, .FImage = Large(2)},
    {QUILLET_ENTRY(dxBarButton_ExclusionCheckedFolder), .FCaption = "Exclude Selected Folders",
     .FOn = TBar::ExclusionFolder, .FImage = Small(3), .FWhen = W::Ticked,
     .FRun = &F::dxBarButton_Edit_ExclusionCheckedFolderClick},
    {QUILLET_ENTRY(dxBarButton_ExclusionList), .FCaption = "Excluded Folder List",
     .FOn = TBar::ExclusionFolder, .FRun = &F::dxBarButton_File_ExclusionListClick},

    // The pop-up's keys answer only while it is open, so no key has two commands in the window.
    {QUILLET_ENTRY(PopupMenu_Tree), .FIs = TBar::Popup},
    {QUILLET_ENTRY(PopupMenu_Tree_Delete), .FCaption = "Delete Selected Folder", .FOn = TBar::Popup,
     .FImage = Small(1), .FWhen = W::AsTwin, .FTwin = C::dxBarButton_File_DeleteSelectedFolder,
     .FRun = &F::dxBarButton_File_DeleteSelectedFolderClick, .FKey = Qt::Key_Delete},
    {QUILLET_ENTRY(PopupMenu_Tree_SelectAll), .FCaption = "Select All", .FOn = TBar::Popup,
     .FWhen = W::AsTwin, .FTwin = C::dxBarButton_Edit_SelectAll,
     .FRun = &F::dxBarButton_Edit_SelectAllClick, .FKey = Qt::CTRL | Qt::Key_A,
     .FSeparatorBefore = "PopupMenu_Tree_Line1"},
    {QUILLET_ENTRY(PopupMenu_Tree_DeselectAll), .FCaption = "Deselect All", .FOn = TBar::Popup,
     .FWhen = W::AsTwin, .FTwin = C::dxBarButton_Edit_DeselectAll,
     .FRun = &F::dxBarButton_Edit_DeselectAllClick},
    {QUILLET_ENTRY(PopupMenu_Tree_InvertSelection), .FCaption = "Invert Selection",
     .FOn = TBar::Popup, .FWhen = W::AsTwin, .FTwin = C::dxBarButton_Edit_InvertSelection,
     .FRun = &F::dxBarButton_Edit_InvertSelectionClick},
    {QUILLET_ENTRY(PopupMenu_Tree_OpenFolder), .FCaption = "Open", .FOn = TBar::Popup,
     .FImage = Small(2), .FWhen = W::AsTwin, .FTwin = C::dxBarButton_File_OpenFolder,
     .FRun = &F::dxBarButton_File_OpenFolderClick, .FSeparatorBefore = "PopupMenu_Tree_Line2"},
    {QUILLET_ENTRY(PopupMenu_Tree_ExclusionSelectedFolder), .FCaption = "Exclude Selected Folders",
     .FOn = TBar::Popup, .FImage = Small(3), .FWhen = W::AsTwin,
     .FTwin = C::dxBarButton_Edit_ExclusionCheckedFolder,
     .FRun = &F::dxBarButton_Edit_ExclusionCheckedFolderClick},

    // Entries that no bar shows; the removal still locks and unlocks them.
    {QUILLET_ENTRY(dxBarButton_Tool_Restore), .FCaption = "Restore", .FWhen = W::Unlocked,
     .FRun = &F::dxBarButton_Edit_RestoreClick},
    {QUILLET_ENTRY(dxBarButton_Tool_Exit), .FCaption = "Exit",
     .FRun = &F::dxBarButton_File_ExitClick},
    {QUILLET_ENTRY(dxBarSubItem_Select), .FCaption = "Select", .FIs = TBar::Select,
     .FWhen = W::Unlocked},
    {QUILLET_ENTRY(dxBarButton_SelectAll), .FCaption = "Select All", .FOn = TBar::Select,
     .FImage = Small(10), .FWhen = W::Unlocked, .FRun = &F::dxBarButton_Edit_SelectAllClick},
    {QUILLET_ENTRY(dxBarButton_DeselectAll), .FCaption = "Deselect All", .FOn = TBar::Select,
     .FWhen = W::Unlocked, .FRun = &F::dxBarButton_Edit_DeselectAllClick},
    {QUILLET_ENTRY(dxBarButton_InvertSelection), .FCaption = "Invert Selection",
     .FOn = TBar::Select, .FWhen = W::Unlocked, .FRun = &F::dxBarButton_Edit_InvertSelectionClick},
};

#undef QUILLET_ENTRY

constexpr bool RowsFollowTheEnumeration()
{
    constexpr auto count = static_cast<std::size_t>(TMainCommand::Count);
    if (std::size(KCommandRows) != count)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        const TCommandRow& row = KCommandRows[i];
        if (static_cast<std::size_t>(row.FId) != i)
            return false;
        if ((row.FWhen == TEnabledWhen::AsTwin) != (row.FTwin != TMainCommand::Count))
            return false;
        if (row.FOn != TBar::None && row.FOn != TBar::MenuBar) {
            // An entry's bar is created by an earlier row.
            bool barBefore = false;
            for (std::size_t j = 0; j < i; ++j)
                barBefore = barBefore || KCommandRows[j].FIs == row.FOn;
            if (!barBefore)
                return false;
        }
    }
    return true;
}
static_assert(RowsFollowTheEnumeration(),
              "one row per entry, in the enumeration's order, each bar before its entries");

QIcon IconOf(TImage image)
{
    if (image.FIndex < 0)
        return {};
    return image.FLarge ? ImageList_Tool24(image.FIndex) : ImageList_Tool(image.FIndex);
}

} // namespace

QAction* TQuillet_FormMain::Action(TMainCommand id) const
{
    return FCommands[static_cast<std::size_t>(id)];
}

void TQuillet_FormMain::CreateCommands()
{
    QMenuBar* menuBar = this->menuBar();
    menuBar->setObjectName(QStringLiteral("dxBarManager_MainBar_Menu"));
    menuBar->setWindowTitle(QStringLiteral("MainMenu"));
    std::array<QWidget*, static_cast<std::size_t>(TBar::Count)> bars{};
    bars[static_cast<std::size_t>(TBar::MenuBar)] = menuBar;

    for (const TCommandRow& row : KCommandRows) {
        const QString name = QLatin1String(row.FName);
        const QString caption = QString::fromUtf8(row.FCaption);
        QWidget* on = bars[static_cast<std::size_t>(row.FOn)];
        QAction* action = nullptr;
        if (row.FIs == TBar::Tool) {
            // 24-pixel images with captions under them, fixed in its row.
            auto* tool = new QToolBar(caption, this);
            tool->setObjectName(name);
            tool->setAccessibleName(caption); // a bar's title is no name to screen readers
            tool->setIconSize(QSize(24, 24));
            tool->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            tool->setMovable(false);
            tool->setFloatable(false);
            tool->setAllowedAreas(Qt::TopToolBarArea);
            tool->toggleViewAction()->setEnabled(false);
            addToolBar(Qt::TopToolBarArea, tool);
            dxBarManager_MainBar_Tool = tool;
            bars[static_cast<std::size_t>(row.FIs)] = tool;
        } else if (row.FIs != TBar::None) {
            auto* menu = new QMenu(caption, this);
            menu->setObjectName(name);
            action = menu->menuAction();
            action->setIcon(IconOf(row.FImage));
            bars[static_cast<std::size_t>(row.FIs)] = menu;
            if (row.FIs == TBar::Popup) {
                PopupMenu_Tree = menu;
                connect(menu, &QMenu::aboutToShow, this, &F::PopupMenu_TreePopup);
            }
        } else {
            const QIcon icon = IconOf(row.FImage);
            action = new QAction(icon, caption, this);
            action->setObjectName(name);
            action->setIconVisibleInMenu(!icon.isNull());
            if (row.FRun != nullptr) {
                // The last job's outcome stands until the next command.
                connect(action, &QAction::triggered, this, &F::ClearOutcome);
                connect(action, &QAction::triggered, this, row.FRun);
            }
            if (row.FKey.key() != Qt::Key_unknown) {
                action->setShortcut(row.FKey);
                if (row.FOn == TBar::Popup)
                    action->setShortcutContext(Qt::WidgetShortcut);
            }
        }
        FCommands[static_cast<std::size_t>(row.FId)] = action;
        if (on == nullptr || action == nullptr)
            continue;
        if (row.FSeparatorBefore != nullptr) {
            QAction* separator = static_cast<QMenu*>(on)->addSeparator();
            if (*row.FSeparatorBefore != '\0')
                separator->setObjectName(QLatin1String(row.FSeparatorBefore));
        }
        on->addAction(action);
        if (row.FOn == TBar::Tool && row.FIs != TBar::None) {
            if (auto* button = qobject_cast<QToolButton*>(
                    dxBarManager_MainBar_Tool->widgetForAction(action))) {
                button->setPopupMode(QToolButton::InstantPopup);
                // The menu and the dialog its entry opens take the pointer's leaving from the
                // button; without this it would stay lit until the pointer passes over it
                // again. Looked at when the menu closes, and again once its command is done.
                auto* menu = static_cast<QMenu*>(bars[static_cast<std::size_t>(row.FIs)]);
                const auto forget = [button] {
                    QTimer::singleShot(0, button, [button] { ForgetStaleHover(button); });
                };
                connect(menu, &QMenu::aboutToHide, button, forget);
                connect(menu, &QMenu::triggered, button, forget);
            }
        }
    }
    InstallMenuTitleAccessibility();
    UpdateCommands();
}

TQuillet_FormMain::TCommandState TQuillet_FormMain::ReadCommandState() const
{
    TCommandState state;
    // The check-all box ticks every row; clicked on an empty list, it still enables the tick
    // commands.
    state.FTicked = CheckBox_CheckAll->isChecked();
    for (const TResultListModel::TRow& row : FListModel->Rows()) {
        if (state.FTicked)
            break;
        state.FTicked = row.FChecked;
    }
    state.FSelected = !ListView_Main->selectionModel()->selectedRows().isEmpty();
    state.FLocked = FCommandsLocked;
    return state;
}

void TQuillet_FormMain::UpdateCommands()
{
    const TCommandState state = ReadCommandState();
    for (const TCommandRow& row : KCommandRows) {
        QAction* action = Action(row.FId);
        if (action == nullptr)
            continue;
        switch (row.FWhen) {
        case TEnabledWhen::Always:
            action->setEnabled(true);
            break;
        case TEnabledWhen::Unlocked:
            action->setEnabled(!state.FLocked);
            break;
        case TEnabledWhen::Ticked:
            action->setEnabled(state.FTicked && !state.FLocked);
            break;
        case TEnabledWhen::Selected:
            action->setEnabled(state.FSelected && !state.FLocked);
            break;
        case TEnabledWhen::AsTwin:
            break; // set when the pop-up opens
        }
    }
}

void TQuillet_FormMain::PopupMenu_TreePopup()
{
    for (const TCommandRow& row : KCommandRows) {
        if (row.FWhen == TEnabledWhen::AsTwin)
            Action(row.FId)->setEnabled(Action(row.FTwin)->isEnabled());
    }
}
