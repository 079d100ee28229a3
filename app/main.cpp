// SPDX-License-Identifier: MIT
// The program's entry: one copy per user; a second start hands over to the running copy.
#include "common/AppFrame_New.h"
#include "forms/ProgramWindows.h"
#include "forms/Unit_Main.h"
#include "platform/fs/Descriptors.h"
#include "platform/gui/CrashReporter.h"
#include "platform/gui/SingleInstance.h"
#include "worker/Unit_ScanThread.h"

#include <QPointer>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* KHelpText =
    "Usage: Quillet [--help | --version]\n"
    "\n"
    "Finds empty folders on the local drives or below one folder, lists them with their\n"
    "creation dates and deletes the ticked ones after recording a restore point from which\n"
    "they can be re-created. One copy runs per user: starting it again brings the running\n"
    "copy's window to the front.\n"
    "\n"
    "Options:\n"
    "  -h, --help     Show this help and exit.\n"
    "  -v, --version  Show the version and exit.\n"
    "  --write-language-template FILE\n"
    "                 Write every text the program shows, in English, as a language file.\n"
    "\n"
    "Qt's own options (such as -platform NAME) apply; any other argument is ignored.\n"
    "See also quillet-scan(1), the command-line scanner.\n";

// --help and --version, answered before anything needs a display or looks for a running copy.
// -1 when neither is given.
int AnswerInfoOption(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::fputs(KHelpText, stdout);
        } else if (std::strcmp(arg, "--version") == 0 || std::strcmp(arg, "-v") == 0) {
            std::printf("Quillet %s\n", QUILLET_VERSION);
        } else {
            continue;
        }
        return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
    }
    return -1;
}

} // namespace

int main(int argc, char* argv[])
{
    platform::RaiseDescriptorLimit(); // deep trees: the scan holds a folder open per level
    if (const int code = AnswerInfoOption(argc, argv); code >= 0)
        return code;
    // Writing the language template shows no window, so it needs no display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--write-language-template") == 0 &&
            qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    TQuilletApplication app(argc, argv);
    TQuilletApplication::SetReportFolder(TAppFrame().DataFolder());
    QCoreApplication::setApplicationName(QStringLiteral("Quillet"));
    // Lets Wayland desktops match the windows to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(QUILLET_APP_ID));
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
