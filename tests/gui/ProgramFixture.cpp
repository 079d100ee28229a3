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

bool Pump(const std::function<bool()>& done, int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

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
    const QPointer<TQuilletThread> worker = WorkerThread;
    DestroyProgramWindows();
    Pump([&] { return worker.isNull() || worker->isFinished(); });
}

void TProgramFixture::ShowMain()
{
    FMain->show();
    ASSERT_TRUE(Pump([&] { return FWizardOpened == 1; }));
}
