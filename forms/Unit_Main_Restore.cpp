// SPDX-License-Identifier: MIT
// The main window's restore command: opens the restore dialog.
#include "forms/Unit_Main.h"
#include "forms/Unit_Restore.h"

void TQuillet_FormMain::dxBarButton_Edit_RestoreClick()
{
    if (Quillet_FormRestore == nullptr)
        return;
    // Centring uses the outer frame, which the window system knows once the window exists.
    Quillet_FormRestore->winId();
    CenterDialog(Quillet_FormRestore);
    Quillet_FormRestore->exec();
}
