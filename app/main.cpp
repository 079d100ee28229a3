// SPDX-License-Identifier: MIT
// The program's entry: one copy per user; a second start hands over to the running copy.
#include "common/AppFrame_New.h"
#include "forms/ProgramWindows.h"
#include "forms/Unit_Main.h"
#include "platform/fs/Descriptors.h"
#include "platform/gui/CrashReporter.h"
#include "platform/gui/DisplayCheck.h"
#include "platform/gui/SingleInstance.h"
#include "worker/Unit_ScanThread.h"

#include <QDir>
#include <QFile>
#include <QPointer>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* KHelpText =
    "Usage: Quillet [--help | --version] [FOLDER]\n"
    "\n"
    "Finds empty folders on the local drives or below one folder, lists them with their\n"
    "creation dates and deletes the ticked ones after recording a restore point from which\n"
    "they can be re-created. One copy runs per user: starting it again brings the running\n"
    "copy's window to the front.\n"
    "\n"
    "With a FOLDER, the scan wizard opens on that folder and scans it at once; a folder that\n"
    "cannot be scanned leaves the wizard open on it with the reason. When a copy already runs,\n"
    "the folder is handed to it: it comes to the front and scans the folder, unless a scan,\n"
    "deletion, restore or dialog is under way, which it says. Only the first FOLDER counts.\n"
    "\n"
    "Options:\n"
    "  -h, --help     Show this help and exit.\n"
    "  -v, --version  Show the version and exit.\n"
    "  --write-language-template FILE\n"
    "                 Write every text the program shows, in English, as a language file.\n"
    "\n"
    "Qt's own options (such as -platform NAME) apply; any other option is ignored. Put -- before\n"
    "a FOLDER whose name begins with -.\n"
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

// The folder given on the command line, once Qt has taken its own options out: the first
// argument that is no option, made absolute against the current folder; empty when none. Kept
// as bytes, so that a name in another encoding still reaches the check that refuses it.
QByteArray FolderArgument(int argc, char* argv[])
{
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (options && arg == "--") {
            options = false;
            continue;
        }
        if ((options && arg.startsWith('-')) || arg.isEmpty())
            continue;
#ifdef _WIN32
        // "C:\a" and "C:/a" alike: the program's paths take "/".
        const QString given = QDir::fromNativeSeparators(QString::fromLocal8Bit(arg));
        if (QDir::isAbsolutePath(given))
            return QFile::encodeName(QDir::cleanPath(given));
        return QFile::encodeName(QDir::currentPath() + u'/' + given);
#else
        if (arg.startsWith('/'))
            return arg;
        return QFile::encodeName(QDir::currentPath()) + '/' + arg;
#endif
    }
    return {};
}

// The running copy's side of a folder given at start or handed over: the wizard opens on it.
void StartOnFolderArgument(const QByteArray& folder)
{
    if (folder.isEmpty() || Quillet_FormMain == nullptr)
        return;
    bool exact = false;
    const QString path = TSingleInstance::DecodeFolder(folder, &exact);
    Quillet_FormMain->SetStartFolder(path, exact);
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
    if (!DisplayCanOpen(argc, argv)) {
        std::fprintf(stderr, "%s\n", KNoDisplayMessage);
        return 1;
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
    const QByteArray folder = FolderArgument(argc, argv);
    if (!instance.TryBecomeTheOnlyCopy()) {
        // The running copy's window comes forward, with the folder to scan if one was given; a
        // copy that holds the lock and does not answer is named, so that the start does not
        // end without a word.
        const bool answered =
            folder.isEmpty() ? instance.SendShowInstance() : instance.SendShowFolder(folder);
        if (!answered)
            std::fprintf(stderr,
                         "Quillet: another copy holds the lock %s but did not answer; it may "
                         "be busy or hung\n",
                         QFile::encodeName(instance.LockPath()).constData());
        return 0;
    }
    InstallFatalSignalReport();

    CreateProgramWindows();
    ConnectSecondStarts(instance, Quillet_FormMain);
    StartOnFolderArgument(folder);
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
