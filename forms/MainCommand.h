// SPDX-License-Identifier: MIT
#pragma once

// Every named entry of the main window's bars, in the order the window creates them: the
// sub-menus and the tool bar, the commands, the pop-up and the entries no bar shows. Each is
// named after its component, so a name that is not an entry does not compile.
enum class TMainCommand : int
{
    dxBarSubItem_File,
    dxBarButton_File_Scan,
    dxBarButton_File_ExclusionList,
    dxBarButton_File_JunkList,
    dxBarButton_File_DeleteSelectedFolder,
    dxBarButton_File_OpenFolder,
    dxBarButton_File_Exit,
    dxBarSubItem_Edit,
    dxBarButton_Edit_SelectAll,
    dxBarButton_Edit_DeselectAll,
    dxBarButton_Edit_InvertSelection,
    dxBarButton_Edit_ExclusionCheckedFolder,
    dxBarButton_Edit_Restore,
    dxBarSubItem_Help,
    dxBarButton_Help_Help,
    dxBarButton_Help_HomePage,
    dxBarButton_Help_About,
    dxBarManager_MainBar_Tool,
    dxBarButton_Tool_Scan,
    dxBarButton_Tool_Delete,
    dxBarButton_Tool_OpenFolder,
    dxBarSubItem_ExclusionFolder,
    dxBarButton_ExclusionCheckedFolder,
    dxBarButton_ExclusionList,
    PopupMenu_Tree,
    PopupMenu_Tree_Delete,
    PopupMenu_Tree_SelectAll,
    PopupMenu_Tree_DeselectAll,
    PopupMenu_Tree_InvertSelection,
    PopupMenu_Tree_OpenFolder,
    PopupMenu_Tree_ExclusionSelectedFolder,
    dxBarButton_Tool_Restore,
    dxBarButton_Tool_Exit,
    dxBarSubItem_Select,
    dxBarButton_SelectAll,
    dxBarButton_DeselectAll,
    dxBarButton_InvertSelection,
    Count
};
