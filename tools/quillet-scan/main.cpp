// SPDX-License-Identifier: MIT
// quillet-scan: the headless scanner. Runs the worker's scan job exactly as the scan wizard
// does and prints what it found. It never changes anything on disk.
#include "common/ExclusionPatterns.h"
#include "common/TextFile.h"
#include "platform/InterruptFlag.h"
#include "platform/Terminal.h"
#include "platform/fs/Descriptors.h"
#include "platform/fs/DirStream.h"
#include "platform/fs/FolderInfo.h"
#include "platform/fs/FolderOps.h"
#include "tools/shared/FoundFolders.h"
#include "tools/shared/ScanOutput.h"
#include "tools/shared/ToolStart.h"
#include "worker/ScanRoot.h"
#include "worker/Unit_ScanThread.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int KExitBadArguments = 2;
constexpr int KExitPassedOver = 3;
constexpr int KExitInterrupted = 130;

int Fail(const QString& message)
{
    std::fprintf(stderr, "quillet-scan: %s\n", qPrintable(message));
    return KExitBadArguments;
}

} // namespace

int main(int argc, char* argv[])
{
    const auto app = StartTool(argc, argv, "quillet-scan");

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Lists the empty folders below each FOLDER, as Quillet's scan finds them. Read-only."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption raw(QStringLiteral("raw"),
                                 QStringLiteral("Every empty folder in the scan's own order."));
    const QCommandLineOption json(
        QStringLiteral("json"),
        QStringLiteral("The rows as a JSON array of {path, name, created, created_iso}."));
    const QCommandLineOption nullEnd(
        QStringLiteral("null"),
        QStringLiteral("Print each folder's path alone, ended by a NUL byte instead of a "
                       "newline (for xargs -0), without its date."));
    const QCommandLineOption progress(
        QStringLiteral("progress"),
        QStringLiteral("Show progress on standard error, ending with the final counters."));
    const QCommandLineOption exclude(QStringLiteral("exclude"),
                                     QStringLiteral("Leave out folders whose path holds ENTRY."),
                                     QStringLiteral("ENTRY"));
    const QCommandLineOption threads(
        QStringLiteral("threads"),
        QStringLiteral("Read folders with N threads (1: one walk alone; default: one fewer "
                       "than the processors free to it, at most 16, or 1 on a spinning disk, or "
                       "64 on a share (NFS, SMB, sshfs and other FUSE), fewer when the limit of "
                       "open files is low). The list is the same."),
        QStringLiteral("N"));
    const QCommandLineOption junk(
        QStringLiteral("junk"),
        QStringLiteral("Count the files of the junk list (quillet-cli junk) as nothing: folders "
                       "holding only such files are found too, each with its count of them."));
    parser.addOptions({raw, json, nullEnd, progress, exclude, threads, junk});
    parser.addPositionalArgument(QStringLiteral("FOLDER"), QStringLiteral("A folder to scan."),
                                 QStringLiteral("FOLDER..."));
    if (!parser.parse(QCoreApplication::arguments()))
        return Fail(parser.errorText());
    // The parser's own handling of help, help-all (which adds the Qt options) and version; the
    // arguments are already known to parse.
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")) ||
        parser.isSet(QStringLiteral("version")))
        parser.process(QCoreApplication::arguments());
    if (parser.isSet(raw) && parser.isSet(json))
        return Fail(QStringLiteral("--raw and --json cannot be combined"));
    if (parser.isSet(nullEnd) && parser.isSet(json))
        return Fail(QStringLiteral("--null applies to text rows, not to --json"));
    int threadCount = 0;
    if (parser.isSet(threads)) {
        bool ok = false;
        threadCount = parser.value(threads).toInt(&ok);
        if (!ok || threadCount < 1 || threadCount > 64)
            return Fail(QStringLiteral("--threads wants a number from 1 to 64"));
    }
    if (parser.positionalArguments().isEmpty())
        return Fail(QStringLiteral("no folder given (see --help)"));

    // An unset variable gives "": taken as the working folder, it would scan there.
    for (const QString& value : parser.positionalArguments())
        if (value.isEmpty())
            return Fail(QStringLiteral("an empty argument names nothing (an unset variable?)"));

    QStringList roots;
    for (const QString& arg : parser.positionalArguments()) {
        // Each root costs a few lookups, which a share makes slow: a Ctrl-C among many ends here.
        if (platform::InterruptRequested()) {
            std::fprintf(stderr, "quillet-scan: interrupted; the list above is partial\n");
            return KExitInterrupted;
        }
        // Links resolved, so that every row names the folder a removal would find there.
        QString root = RealScanRoot(QDir::current().absoluteFilePath(arg));
        const std::string bytes = QFile::encodeName(root).toStdString();
        if (!platform::StatPath(bytes.c_str()).FIsFolder)
            return Fail(QStringLiteral("not an existing folder: %1").arg(PrintableText(arg)));
        switch (CheckScanRoot(root)) {
        case TScanRootVerdict::Accepted:
            break;
        case TScanRootVerdict::NotHeldExactly:
            return Fail(QStringLiteral("cannot scan %1: a name in its path ends in a blank or "
                                       "holds a control character or an invalid character")
                            .arg(PrintableText(arg)));
        case TScanRootVerdict::PseudoFilesystem:
            return Fail(QStringLiteral("cannot scan %1: it lies on a pseudo filesystem of the "
                                       "kernel, which holds no user folders")
                            .arg(PrintableText(arg)));
        }
        // The scan counts a folder it cannot list as content and says nothing: a root like
        // that would print an empty list that looks like a clean result.
        platform::TDirStream listing;
        if (listing.Open(bytes.c_str()) != platform::TOpenStatus::Opened)
            return Fail(QStringLiteral("cannot list %1: %2")
                            .arg(arg, QString::fromLocal8Bit(std::strerror(listing.Error()))));
        if (!root.endsWith(QLatin1Char('/')))
            root += QLatin1Char('/');
        roots.append(root);
    }

    WriteRootNotes(roots, "quillet-scan");

    TQuilletThread worker;
    worker.Initialize();
    worker.start();
    worker.FScanRoots.clear();
    worker.FScanRoots = roots;
    worker.FExcludes = ExclusionPatterns(parser.values(exclude));
    if (parser.isSet(junk) && !LoadJunkRule(worker, "quillet-scan"))
        return KExitBadArguments;
    // Standard output carries only the result, so that it parses whatever is shown meanwhile.
    const bool liveProgress = parser.isSet(progress) && platform::IsTerminal(stderr);
    using Clock = std::chrono::steady_clock;
    Clock::time_point nextLive = Clock::now();
    worker.FScanThreads = threadCount;
    // Woken by the job's end or a signal, never by a clock but for the live progress: a folder
    // that does not answer leaves the tool asleep.
    worker.FScanEnded = [] {
        platform::WakeInterruptWait();
    };
    worker.StartScan();
    bool interrupted = false;
    while (!worker.FScanDone) {
        if (!interrupted && platform::InterruptRequested()) {
            worker.StopScan();
            interrupted = true;
        }
        int timeout = -1;
        if (liveProgress) {
            if (Clock::now() >= nextLive) {
                WriteLiveProgress(stderr, worker.FProgressPos, worker.FProgressMax,
                                  worker.FFoldersRead.load(std::memory_order_relaxed),
                                  worker.FEmptyFound.load(std::memory_order_relaxed),
                                  worker.CurrentPath(), platform::TerminalColumns(stderr));
                nextLive = Clock::now() + std::chrono::milliseconds(100);
            }
            timeout = static_cast<int>(
                std::chrono::ceil<std::chrono::milliseconds>(nextLive - Clock::now()).count());
        }
        if (!worker.FScanDone)
            platform::WaitForInterrupt(std::max(timeout, liveProgress ? 1 : -1));
    }

    if (liveProgress)
        EndLiveProgress(stderr); // before the rows, which may go to the same terminal
    const bool passedOver = WritePassedOver(worker, "quillet-scan");
    std::vector<TFoundFolder> found = std::move(worker.FFound);
    if (roots.size() > 1)
        DropRepeatedFolders(found);
    const char end = parser.isSet(nullEnd) ? '\0' : '\n';
    const bool junkOut = parser.isSet(junk);
    if (parser.isSet(raw))
        WriteRawLines(stdout, found, end, junkOut);
    else if (parser.isSet(json))
        WriteRowJson(stdout, found, junkOut);
    else
        WriteRowLines(stdout, found, end, junkOut);
    // A full disk must not pass for a complete (or an empty) result.
    if (OutputFailed())
        return KExitOutputFailed;
    // A Ctrl-C while the rows were written lets them end whole, and still says it came.
    if (interrupted)
        std::fprintf(stderr, "quillet-scan: interrupted; the list above is partial\n");
    else if (platform::InterruptRequested())
        interrupted = true;
    // Last, so that a script finds the final counters on the last line.
    if (parser.isSet(progress))
        std::fprintf(stderr, "progress %d %d\n", worker.FProgressPos.load(),
                     worker.FProgressMax.load());
    if (interrupted) {
        // Readers a stop left in a call that never returns keep the process from ending: its
        // output ends here all the same.
        platform::CloseStandardStreams();
        return KExitInterrupted;
    }
    return passedOver ? KExitPassedOver : 0;
}
