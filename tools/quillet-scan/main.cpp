// SPDX-License-Identifier: MIT
// quillet-scan: the headless scanner. Runs the worker's scan job exactly as the scan wizard
// does and prints what it found. It never changes anything on disk.
#include "common/ExclusionPatterns.h"
#include "platform/InterruptFlag.h"
#include "platform/fs/DirStream.h"
#include "platform/fs/FolderOps.h"
#include "tools/quillet-scan/ScanOutput.h"
#include "worker/Unit_ScanThread.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr int KExitBadArguments = 2;
constexpr int KExitInterrupted = 130;

int Fail(const QString& message)
{
    std::fprintf(stderr, "quillet-scan: %s\n", qPrintable(message));
    return KExitBadArguments;
}

} // namespace

int main(int argc, char* argv[])
{
    platform::InstallInterruptFlag(); // before anything else: a Ctrl-C always ends cleanly
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillet-scan"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLET_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Lists the empty folders below each FOLDER, as Quillet's scan finds them. Read-only."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption raw(QStringLiteral("raw"),
                                 QStringLiteral("Every empty folder in the scan's own order."));
    const QCommandLineOption json(
        QStringLiteral("json"),
        QStringLiteral("The rows as a JSON array of {path, name, created}."));
    const QCommandLineOption progress(QStringLiteral("progress"),
                                      QStringLiteral("Print the final progress counters."));
    const QCommandLineOption exclude(QStringLiteral("exclude"),
                                     QStringLiteral("Leave out folders whose path holds ENTRY."),
                                     QStringLiteral("ENTRY"));
    const QCommandLineOption threads(
        QStringLiteral("threads"),
        QStringLiteral("Read folders with N threads (1: one walk alone; default: one per "
                       "hardware thread, or 1 on a rotational disk). The list is the same."),
        QStringLiteral("N"));
    parser.addOptions({raw, json, progress, exclude, threads});
    parser.addPositionalArgument(QStringLiteral("FOLDER"), QStringLiteral("A folder to scan."),
                                 QStringLiteral("FOLDER..."));
    if (!parser.parse(QCoreApplication::arguments()))
        return Fail(parser.errorText());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    if (parser.isSet(raw) && parser.isSet(json))
        return Fail(QStringLiteral("--raw and --json cannot be combined"));
    int threadCount = 0;
    if (parser.isSet(threads)) {
        bool ok = false;
        threadCount = parser.value(threads).toInt(&ok);
        if (!ok || threadCount < 1 || threadCount > 64)
            return Fail(QStringLiteral("--threads wants a number from 1 to 64"));
    }
    if (parser.positionalArguments().isEmpty())
        return Fail(QStringLiteral("no folder given (see --help)"));

    QStringList roots;
    for (const QString& arg : parser.positionalArguments()) {
        QString root = QDir::cleanPath(QDir::current().absoluteFilePath(arg));
        const std::string bytes = QFile::encodeName(root).toStdString();
        if (!platform::FolderExists(bytes))
            return Fail(QStringLiteral("not an existing folder: %1").arg(arg));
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

    TQuilletThread worker;
    worker.Initialize();
    worker.start();
    worker.FScanRoots.clear();
    worker.FScanRoots = roots;
    worker.FExcludes.clear();
    worker.FExcludes = ExclusionPatterns(parser.values(exclude));
    worker.FScanThreads = threadCount;
    worker.StartScan();
    bool interrupted = false;
    while (!worker.FScanDone) {
        if (!interrupted && platform::InterruptRequested()) {
            worker.StopScan();
            interrupted = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    const QStringList& paths = worker.FFoundPaths;
    const QStringList& dates = worker.FFoundDates;
    if (parser.isSet(raw))
        WriteRawLines(stdout, paths, dates);
    else if (parser.isSet(json))
        WriteRowJson(stdout, paths, dates);
    else
        WriteRowLines(stdout, paths, dates);
    if (parser.isSet(progress))
        std::printf("progress %d %d\n", worker.FProgressPos.load(), worker.FProgressMax.load());
    std::fflush(stdout);
    if (interrupted) {
        std::fprintf(stderr, "quillet-scan: interrupted; the list above is partial\n");
        return KExitInterrupted;
    }
    return 0;
}
