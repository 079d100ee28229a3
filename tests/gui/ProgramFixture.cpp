// SPDX-License-Identifier: MIT
#include "tests/gui/ProgramFixture.h"

#include "forms/ProgramWindows.h"
#include "forms/Unit_Main.h"
#include "forms/Unit_ScanWizard.h"
#include "worker/Unit_ScanThread.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <chrono>

// Creates the program's windows for each test, rejects a visible scan wizard from a 5 ms timer
// while FCloseWizard holds, and after destroying the windows waits for the worker to end.
void TProgramFixture::SetUp()
{
    CreateProgramWindows();
    FMain = Quillet_FormMain;
    FWatch = new QTimer(FMain);
    QObject::connect(FWatch, &QTimer::timeout, FMain, [this] {
        if (FCloseWizard && Quillet_FormScanWizard->isVisible()) {
            ++FWizardOpened;
            Quillet_FormScanWizard->reject();
        }
    });
    FWatch->start(5);
}

void TProgramFixture::TearDown()
{
    if (FMain->isVisible())
        FMain->close();
    // Taken before the windows go: the QPointer turns null once the worker is deleted, so the wait
    // never reads a freed thread.
    const QPointer<TQuilletThread> worker = WorkerThread;
    DestroyProgramWindows();
    Pump([&] { return worker.isNull() || worker->isFinished(); });
}

void TProgramFixture::ShowMain()
{
    FMain->show();
    ASSERT_TRUE(Pump([&] { return FWizardOpened == 1; }));
}
