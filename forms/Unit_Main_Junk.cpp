// SPDX-License-Identifier: MIT
// The main window's junk command: the junk dialog, which keeps Junk.ini itself.
#include "forms/Unit_Junk.h"
#include "forms/Unit_Main.h"

void TQuillet_FormMain::dxBarButton_File_JunkListClick()
{
    if (Quillet_FormJunk == nullptr)
        return;
    CenterDialog(Quillet_FormJunk);
    Quillet_FormJunk->exec();
}
