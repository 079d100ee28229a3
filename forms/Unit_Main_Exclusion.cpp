// SPDX-License-Identifier: MIT
// The main window's exclusion commands: exclude the ticked folders, and the exclusion dialog.
#include "forms/Unit_Main.h"

void TQuillet_FormMain::dxBarButton_File_ExclusionListClick() {}
void TQuillet_FormMain::dxBarButton_Edit_ExclusionCheckedFolderClick() {}
