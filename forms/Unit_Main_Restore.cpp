// SPDX-License-Identifier: MIT
// The main window's restore command: opens the restore dialog.
#include "forms/Unit_Main.h"

void TQuillet_FormMain::dxBarButton_Edit_RestoreClick() {}
