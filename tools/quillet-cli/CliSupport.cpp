// SPDX-License-Identifier: MIT
#include "tools/quillet-cli/CliSupport.h"

#include "common/StoreLock.h"
#include "common/TextFile.h"
#include "platform/InterruptFlag.h"
#include "platform/Terminal.h"
#include "platform/fs/DirStream.h"
#include "platform/fs/EntryName.h"
#include "platform/fs/FolderOps.h"
#include "tools/shared/ToolStart.h"
#include "worker/ScanRoot.h"
#include "worker/Unit_ScanThread.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>
#include <cstring>

int Refuse(const QString& message)
{
    std::fprintf(stderr, "quillet-cli: %s\n", PrintableText(message).toLocal8Bit().constData());
    return KExitRefused;
}

bool ParseCommand(QCommandLineParser& parser, const QStringList& args)
{
    parser.addHelpOption();
    if (!parser.parse(args)) {
        Refuse(parser.errorText());
        return false;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        // Qt names the binary alone; the usage line must show the command as well.
        QString text = parser.helpText();
        const qsizetype options = text.indexOf(QStringLiteral(" [options]"));
        if (text.startsWith(QStringLiteral("Usage: ")) && options > 0)
            text.replace(7, options - 7, args.constFirst());
        WriteText(stdout, text);
        std::fflush(stdout);
        std::exit(KExitDone);
    }
    // An unset variable gives "": taken as the working folder, it would scan or delete there.
    bool empty = false;
    for (const QString& arg : parser.positionalArguments())
        empty = empty || arg.isEmpty();
    // Options that name a folder: an empty exclusion entry merely hides nothing.
    if (parser.optionNames().contains(QStringLiteral("only")))
        for (const QString& value : parser.values(QStringLiteral("only")))
            empty = empty || value.isEmpty();
    if (empty) {
        Refuse(QStringLiteral("an empty argument names nothing (an unset variable?)"));
        return false;
    }
    return true;
}

void WriteText(std::FILE* out, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), out);
}

void WritePathLine(std::FILE* out, const QString& path)
{
    const QByteArray bytes = QFile::encodeName(PrintableText(path));
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), out);
    std::fputc('\n', out);
}

void WriteJson(const QJsonValue& value)
{
    const QByteArray bytes = value.isArray()
                                 ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Indented)
                                 : QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented);
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
}

QJsonArray JsonPaths(const QStringList& paths)
{
    return QJsonArray::fromStringList(paths);
}

QString AbsolutePath(const QString& arg)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(arg));
}

bool PathHeldExactly(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    if (QFile::decodeName(bytes) != path)
        return false;
    for (const QByteArray& name : bytes.split('/')) {
        if (!name.isEmpty() &&
            !platform::IsNameHeldExactly(std::string_view(name.constData(), name.size())))
            return false;
    }
    return true;
}

QString FolderArgument(const QString& arg, QString* error)
{
    // Links resolved, so that the removal finds each row where the scan found it.
    const QString path = RealScanRoot(AbsolutePath(arg));
    const std::string bytes = QFile::encodeName(path).toStdString();
    if (!platform::FolderExists(bytes)) {
        *error = QStringLiteral("not an existing folder: %1").arg(arg);
        return {};
    }
    switch (CheckScanRoot(path)) {
    case TScanRootVerdict::Accepted:
        break;
    case TScanRootVerdict::NotHeldExactly:
        *error = QStringLiteral("cannot scan %1: a name in its path ends in a blank or holds a "
                                "control character or an invalid character")
                     .arg(arg);
        return {};
    case TScanRootVerdict::PseudoFilesystem:
        *error = QStringLiteral("cannot scan %1: it lies on a pseudo filesystem of the kernel, "
                                "which holds no user folders")
                     .arg(arg);
        return {};
    }
    // The scan counts a folder it cannot list as content and says nothing: a root like that
    // would give an empty result that reads as a clean one.
    platform::TDirStream listing;
    if (listing.Open(bytes.c_str()) != platform::TOpenStatus::Opened) {
        *error = QStringLiteral("cannot list %1: %2")
                     .arg(arg, QString::fromLocal8Bit(std::strerror(listing.Error())));
        return {};
    }
    return path;
}

bool Interrupted()
{
    return platform::InterruptRequested();
}

int InterruptedExit()
{
    const int signal = platform::InterruptSignal();
    return signal > 0 ? 128 + signal : KExitInterrupted;
}

void StartWorker(TQuilletThread& worker)
{
    // The scan's own hook comes before it frees what its readers read ahead.
    worker.FScanEnded = [] {
        platform::WakeInterruptWait();
    };
    worker.FJobEnded = [] {
        platform::WakeInterruptWait();
    };
    worker.start();
}

void WaitTurn(TQuilletThread& worker)
{
    if (Interrupted())
        worker.StopScan(); // the three stops share one flag: this ends whichever job runs
    // A job's end that came before this call still ends it at once: the caller then sees it.
    platform::WaitForInterrupt(-1);
}

int FinalExit(int exit)
{
    // A Ctrl-C gives a wait for a store's lock up, and the command then refuses.
    return ToolExit(exit == KExitRefused && Interrupted() ? KExitInterrupted : exit);
}

void ExitNow(int exit)
{
    const int code = FinalExit(exit);
    if (Interrupted())
        platform::CloseStandardStreams();
    else
        std::fflush(stderr);
    // Nothing registered to run at exit is needed here, and the lists are not freed one by one.
    std::_Exit(code);
}

bool WaitForJob(TQuilletThread& worker, const std::atomic<bool>& done)
{
    while (!done)
        WaitTurn(worker);
    return Interrupted();
}

namespace {

// Waits in the kernel a quarter of a second at a time, so that an interrupt is seen soon.
class TCliLockWait : public TStoreLockWaiter::TWait
{
public:
    explicit TCliLockWait(const QString& lockPath) : FLockPath(lockPath) {}

    bool Turn(qint64 waitedMs) override
    {
        if (!FSaid && waitedMs >= KSayAfterMs) {
            FSaid = true;
            QString store = FLockPath;
            store.chop(QStringLiteral(".lock").size());
            std::fprintf(stderr,
                         "quillet-cli: waiting for %s: another process holds its lock (%s)\n",
                         QFile::encodeName(PrintableText(store)).constData(),
                         QFile::encodeName(PrintableText(FLockPath)).constData());
        }
        return !Interrupted();
    }
    int TryMs() const override { return 250; }

private:
    static constexpr qint64 KSayAfterMs = 1000;
    QString FLockPath;
    bool FSaid = false;
};

class TCliLockWaiter : public TStoreLockWaiter
{
public:
    std::unique_ptr<TWait> BeginWait(const QString& lockPath) override
    {
        return std::make_unique<TCliLockWait>(lockPath);
    }
};

} // namespace

void SayStoreLockWaits()
{
    static TCliLockWaiter waiter;
    SetDefaultStoreLockWaiter(&waiter);
}
