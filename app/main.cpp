// SPDX-License-Identifier: MIT
// The program's entry: one copy per user; a second start hands over to the running copy.
#include "app/FileManagerActions.h"
#include "common/AppFrame_New.h"
#include "forms/ProgramWindows.h"
#include "forms/Unit_Main.h"
#include "platform/fs/Descriptors.h"
#include "platform/gui/CrashReporter.h"
#include "platform/gui/DisplayCheck.h"
#include "platform/gui/SessionBusProbe.h"
#include "platform/gui/SingleInstance.h"
#include "worker/Unit_ScanThread.h"

#include <QDir>
#include <QFile>
#include <QPointer>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* KHelpText =
    "Usage: Quillet [--help | --version] [--install-file-manager-actions |\n"
    "               --remove-file-manager-actions] [--] [FOLDER...]\n"
    "\n"
    "Finds empty folders on the local drives or below one folder, lists them with their\n"
    "creation dates and deletes the ticked ones after recording a restore point from which\n"
    "they can be re-created. One copy runs per user: starting it again brings the running\n"
    "copy's window to the front.\n"
    "\n"
    "With FOLDERs, the scan wizard opens on them and scans them at once, in one scan; a folder\n"
    "that cannot be scanned is named with the reason, and the others are scanned. When a copy\n"
    "already runs, the folders are handed to it: it comes to the front and scans them, unless a\n"
    "scan, deletion, restore or dialog is under way, which it says, naming the folders.\n"
    "\n"
    "Options:\n"
    "  -h, --help     Show this help and exit.\n"
    "  -v, --version  Show the version and exit.\n"
    "  --write-language-template FILE\n"
    "                 Write every text the program shows, in English, as a language file.\n"
    "  --install-file-manager-actions\n"
    "                 Add \"Find Empty Folders with Quillet\" to the folder menus of the file\n"
    "                 managers that take actions per user (Nemo, Thunar, Nautilus), and exit.\n"
    "  --remove-file-manager-actions\n"
    "                 Take those actions away again, and exit.\n"
    "\n"
    "Qt's own options (such as -platform NAME) apply; any other option is ignored. After --\n"
    "every argument is a FOLDER, even one whose name begins with -.\n"
    "See also quillet-scan(1), the command-line scanner.\n";

// --help and --version, answered before anything needs a display or looks for a running copy.
// -1 when neither is given.
int AnswerInfoOption(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--") == 0)
            break; // folders follow, whatever their names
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

// Whether `option` is given before any "--".
bool HasOption(int argc, char* argv[], const char* option)
{
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        if (std::strcmp(argv[i], option) == 0)
            return true;
    return false;
}

// The folders given on the command line, once Qt has taken its own options out: every argument
// that is no option (after "--", every argument), made absolute against the current folder,
// in the order given. Kept as bytes, so that a name in another encoding still reaches the
// check that refuses it.
QList<QByteArray> FolderArguments(int argc, char* argv[])
{
    QList<QByteArray> folders;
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
        folders.append(QDir::isAbsolutePath(given)
                           ? QFile::encodeName(QDir::cleanPath(given))
                           : QFile::encodeName(QDir::currentPath() + u'/' + given));
#else
        folders.append(arg.startsWith('/') ? arg
                                           : QFile::encodeName(QDir::currentPath()) + '/' + arg);
#endif
    }
    return folders;
}

// The running copy's side of the folders given at start: the first activation's wizard opens on
// them.
void StartOnFolderArguments(const QList<QByteArray>& arguments)
{
    if (arguments.isEmpty() || Quillet_FormMain == nullptr)
        return;
    QList<THandedFolder> folders;
    for (const QByteArray& argument : arguments) {
        THandedFolder folder;
        folder.FPath = TSingleInstance::DecodeFolder(argument, &folder.FHeldExactly);
        folders.append(folder);
    }
    Quillet_FormMain->SetStartFolders(folders);
}

} // namespace

int main(int argc, char* argv[])
{
    platform::RaiseDescriptorLimit(); // deep trees: the scan holds a folder open per level
    if (const int code = AnswerInfoOption(argc, argv); code >= 0)
        return code;
    // Writing the language template shows no window, so it needs no display.
    // Nor do the file-manager actions, which are written from the language files' texts.
    const bool installActions = HasOption(argc, argv, "--install-file-manager-actions");
    const bool removeActions = HasOption(argc, argv, "--remove-file-manager-actions");
    const bool writeTemplate = HasOption(argc, argv, "--write-language-template");
    if ((writeTemplate || installActions || removeActions) &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!DisplayCanOpen(argc, argv)) {
        std::fprintf(stderr, "%s\n", KNoDisplayMessage);
        return 1;
    }
    DropSilentSessionBus(); // before Qt's first use of the bus, which would wait for ever
    TQuilletApplication app(argc, argv);
    TQuilletApplication::SetReportFolder(TAppFrame().DataFolder());
    QCoreApplication::setApplicationName(QStringLiteral("Quillet"));
    // Lets Wayland desktops match the windows to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(QUILLET_APP_ID));
    // Before the single-instance guard: the build writes the template beside a running copy.
    if (const qsizetype at = app.arguments().indexOf(QStringLiteral("--write-language-template"));
        writeTemplate && at > 0)
        return WriteLanguageTemplate(app.arguments().value(at + 1)) ? 0 : 1;
    if (installActions || removeActions)
        return installActions ? InstallFileManagerActions() : RemoveFileManagerActions();

    TSingleInstance instance(QStringLiteral("_Corvana_Quillet_"),
                             QStringLiteral("TQuillet_FormMain"));
    const QList<QByteArray> folders = FolderArguments(argc, argv);
    if (!instance.TryBecomeTheOnlyCopy()) {
        // The running copy's window comes forward, with the folders to scan if any were given; a
        // copy that holds the lock and does not answer is named, so that the start does not
        // end without a word.
        if (folders.size() == 1 &&
            folders[0].size() > static_cast<qsizetype>(TSingleInstance::KMaxFolderBytes))
            std::fprintf(stderr,
                         "Quillet: this folder's path is too long to hand over (%lld bytes, at "
                         "most %u): %s\n",
                         static_cast<long long>(folders[0].size()),
                         TSingleInstance::KMaxFolderBytes, folders[0].constData());
        const bool answered = instance.SendShowFolders(folders);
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
    StartOnFolderArguments(folders);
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
