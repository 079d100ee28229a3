// SPDX-License-Identifier: MIT
// The program's entry: one copy per user; a second start hands over to the running copy.
#include "forms/ProgramWindows.h"
#include "forms/Unit_Main.h"
#include "platform/CrashReporter.h"
#include "platform/SingleInstance.h"
#include "worker/Unit_ScanThread.h"

#include <QPointer>

int main(int argc, char* argv[])
{
    TQuilletApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quillet"));

    TSingleInstance instance(QStringLiteral("_Corvana_Quillet_"),
                             QStringLiteral("TQuillet_FormMain"));
    if (!instance.TryBecomeTheOnlyCopy()) {
        instance.SendShowInstance();
        return 0; // silently, whether or not a window answered
    }
    InstallFatalSignalReport();

    CreateProgramWindows();
    QObject::connect(&instance, &TSingleInstance::ShowInstanceRequested, Quillet_FormMain,
                     &TQuillet_FormMain::ShowInstance);
    instance.Listen();

    const QPointer<TQuilletThread> worker = WorkerThread;
    Quillet_FormMain->show();
    const int code = app.exec();
    // Closing never waits for the worker; the process does, briefly, so that it never tears
    // down under a running job.
    if (worker)
        worker->wait(2000);
    DestroyProgramWindows();
    return code;
}
