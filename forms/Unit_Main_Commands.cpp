// SPDX-License-Identifier: MIT
// The main window's small commands: the tick commands, Open, Help, Homepage, About and the
// pop-up menu's enabling.
#include "forms/Unit_Main.h"

void TQuillet_FormMain::dxBarButton_File_OpenFolderClick() {}
void TQuillet_FormMain::dxBarButton_Edit_SelectAllClick() {}
void TQuillet_FormMain::dxBarButton_Edit_DeselectAllClick() {}
void TQuillet_FormMain::dxBarButton_Edit_InvertSelectionClick() {}
void TQuillet_FormMain::dxBarButton_Help_HelpClick() {}
void TQuillet_FormMain::dxBarButton_Help_HomePageClick() {}
void TQuillet_FormMain::dxBarButton_Help_AboutClick() {}
void TQuillet_FormMain::PopupMenu_TreePopup() {}
