// SPDX-License-Identifier: MIT
// The program's entry: one copy per user; a second start hands over to the running copy.
#include "forms/ProgramWindows.h"
#include "forms/Unit_Main.h"
#include "platform/CrashReporter.h"
#include "platform/SingleInstance.h"
#include "worker/Unit_ScanThread.h"

#include <QPointer>

#include <cstring>

int main(int argc, char* argv[])
{
    // Writing the language template shows no window, so it needs no display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--write-language-template") == 0 &&
            qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    TQuilletApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quillet"));
    // Before the single-instance guard: the build writes the template beside a running copy.
    if (const qsizetype at = app.arguments().indexOf(QStringLiteral("--write-language-template"));
        at > 0)
        return WriteLanguageTemplate(app.arguments().value(at + 1)) ? 0 : 1;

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
