// SPDX-License-Identifier: MIT
#include "forms/ProgramWindows.h"

#include "forms/Unit_Exclusion.h"
#include "forms/Unit_Main.h"
#include "forms/Unit_Restore.h"
#include "forms/Unit_ScanWizard.h"

void CreateProgramWindows()
{
    Quillet_FormMain = new TQuillet_FormMain;
    Quillet_FormScanWizard = new TQuillet_FormScanWizard(Quillet_FormMain);
    Quillet_FormRestore = new TQuillet_FormRestore(Quillet_FormMain);
    Quillet_FormExclusion = new TQuillet_FormExclusion(Quillet_FormMain);
}

void DestroyProgramWindows()
{
    delete Quillet_FormMain; // owns the dialogs
    Quillet_FormMain = nullptr;
    Quillet_FormScanWizard = nullptr;
    Quillet_FormRestore = nullptr;
    Quillet_FormExclusion = nullptr;
}
