// SPDX-License-Identifier: MIT
#include "forms/ProgramWindows.h"

#include "controls/Contrast.h"
#include "forms/ResponsiveWait.h"
#include "forms/Unit_Exclusion.h"
#include "forms/Unit_Junk.h"
#include "forms/Unit_Main.h"
#include "forms/Unit_Restore.h"
#include "forms/Unit_ScanWizard.h"

#include "common/TextFile.h"
#include "common/gui/LanguageTemplate.h"
#include "worker/Unit_ScanThread.h"

#include <QPointer>

#include <cstdio>

namespace {

// Registered by address below, so it has static storage: it is there before the windows and
// outlasts them.
TStoreLockNote GStoreLockNote;

} // namespace

void CreateProgramWindows()
{
    // The windows' store commands wait for another process's lock with their events running.
    SetStoreLockWaiter(&GStoreLockNote);
    InstallContrastStyle();
    Quillet_FormMain = new TQuillet_FormMain;
    Quillet_FormScanWizard = new TQuillet_FormScanWizard(Quillet_FormMain);
    Quillet_FormRestore = new TQuillet_FormRestore(Quillet_FormMain);
    Quillet_FormExclusion = new TQuillet_FormExclusion(Quillet_FormMain);
    Quillet_FormJunk = new TQuillet_FormJunk(Quillet_FormMain);
}

void DestroyProgramWindows()
{
    delete Quillet_FormMain; // owns the dialogs
    Quillet_FormMain = nullptr;
    Quillet_FormScanWizard = nullptr;
    Quillet_FormRestore = nullptr;
    Quillet_FormExclusion = nullptr;
    Quillet_FormJunk = nullptr;
    SetStoreLockWaiter(nullptr);
}

bool WriteLanguageTemplate(const QString& path)
{
    CreateProgramWindows();
    const QStringList lines = LanguageTemplateLines(
        QStringLiteral("Scanner"), {Quillet_FormMain, Quillet_FormScanWizard, Quillet_FormRestore,
                                    Quillet_FormExclusion, Quillet_FormJunk});
    const QPointer<TQuilletThread> worker = WorkerThread;
    DestroyProgramWindows();
    if (worker)
        worker->wait(2000);
    QString error;
    if (WriteTextFile(path, lines, &error))
        return true;
    std::fprintf(stderr, "Quillet: cannot write the language template %s: %s\n", qPrintable(path),
                 qPrintable(error));
    return false;
}
