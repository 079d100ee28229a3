// SPDX-License-Identifier: MIT
// The delete command of the main window.
#include "forms/Unit_Main.h"

void TQuillet_FormMain::dxBarButton_File_DeleteSelectedFolderClick() {}
