// SPDX-License-Identifier: MIT
#include "platform/CrashReporter.h"

#include "common/AppFrame_New.h"

#include <QDateTime>
#include <QFile>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QMutex>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSysInfo>
#include <QThread>

#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr auto KProgramVersion = QUILLET_VERSION; // the project version, from the build
constexpr qint64 KReportLimit = 1024 * 1024;
constexpr qint64 KReportKept = KReportLimit / 2;
constexpr qsizetype KMessageLimit = 64 * 1024;
constexpr char KReportStart[] = "==== Quillet error report ====\n";

std::function<void(const QString&)>& DialogHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

// Reports come from any thread; one at a time goes into the file.
QMutex& ReportMutex()
{
    static QMutex mutex;
    return mutex;
}

bool GDialogOpen = false; // GUI thread only

QString ProgramVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QString::fromLatin1(KProgramVersion) : version;
}

// The lines that say which program on which system, for both kinds of report.
QByteArray EnvironmentLines()
{
    QByteArray lines;
    lines += "Program: " + QCoreApplication::applicationName().toUtf8() + ' ' +
             ProgramVersion().toUtf8() + '\n';
    lines += QByteArray("Qt: ") + qVersion() + " (built with " + QT_VERSION_STR + ")\n";
    lines += "OS: " + QSysInfo::prettyProductName().toUtf8() + "; " +
             QSysInfo::kernelType().toUtf8() + ' ' + QSysInfo::kernelVersion().toUtf8() + "; " +
             QSysInfo::currentCpuArchitecture().toUtf8() + '\n';
    return lines;
}

// Drops the oldest reports when the file has grown past the limit, cutting at the start of a
// report. Holds ReportMutex.
void TrimReportFile(const QString& path)
{
    QFile file(path);
    if (file.size() <= KReportLimit || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray all = file.readAll();
    file.close();
    const QByteArray start = QByteArray("\n") + KReportStart;
    qsizetype cut = all.indexOf(start, all.size() - KReportKept);
    if (cut < 0)
        cut = all.lastIndexOf(start);
    QByteArray kept = cut < 0 ? all.right(KReportKept) : all.mid(cut + 1);
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly) && out.write(kept) == kept.size())
        out.commit();
}

bool AppendReport(const QString& path, const QByteArray& report)
{
    if (path.isEmpty())
        return false;
    const QMutexLocker lock(&ReportMutex());
    QFile file(path);
    // Reports may quote paths and messages: for the user's eyes only, an older file included.
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append, ownerOnly) ||
        !file.setPermissions(ownerOnly))
        return false;
    const bool written = file.write(report) == report.size();
    file.close();
    TrimReportFile(path);
    return written;
}

void ShowDialog(const QString& text)
{
    if (GDialogOpen)
        return;
    GDialogOpen = true;
    const auto reset = qScopeGuard([] { GDialogOpen = false; });
    if (DialogHook())
        DialogHook()(text);
    else if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
        QMessageBox::critical(QApplication::activeWindow(), QCoreApplication::applicationName(),
                              text);
}

// ---- Fatal signals: everything the handler needs is made ready at install time.

constexpr int KFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
char GFatalPath[4096]; // empty: no report file, stderr only
char GFatalHead[2048]; // the environment lines
char GAltStack[65536];
volatile std::sig_atomic_t GInFatalHandler = 0;

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "?";
    }
}

std::size_t Length(const char* text)
{
    std::size_t length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
}

void WriteAll(int fd, const char* text)
{
    std::size_t left = Length(text);
    while (left > 0) {
        const ssize_t written = ::write(fd, text, left);
        if (written <= 0)
            return;
        text += written;
        left -= static_cast<std::size_t>(written);
    }
}

// Digits of `value`, at least `width` of them, into `out` (room for 21).
char* FormatNumber(char* out, unsigned long long value, int width = 1)
{
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count < width)
        digits[count++] = '0';
    while (count > 0)
        *out++ = digits[--count];
    *out = '\0';
    return out;
}

// "YYYY-MM-DDTHH:MM:SSZ" by arithmetic alone: gmtime is not async-signal-safe.
void FormatUtc(char* out, std::time_t now)
{
    long long days = now / 86400;
    long long seconds = now % 86400;
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    // Civil date from days since 1970-01-01 (proleptic Gregorian).
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    const long long day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const long long month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    const auto part = [](long long value) {
        return static_cast<unsigned long long>(value);
    };
    out = FormatNumber(out, part(year), 4);
    *out++ = '-';
    out = FormatNumber(out, part(month), 2);
    *out++ = '-';
    out = FormatNumber(out, part(day), 2);
    *out++ = 'T';
    out = FormatNumber(out, part(seconds / 3600), 2);
    *out++ = ':';
    out = FormatNumber(out, part(seconds / 60 % 60), 2);
    *out++ = ':';
    out = FormatNumber(out, part(seconds % 60), 2);
    *out++ = 'Z';
    *out = '\0';
}

void WriteFatalReport(int signal)
{
    char date[32];
    FormatUtc(date, std::time(nullptr));
    char number[24];
    FormatNumber(number, static_cast<unsigned long long>(signal));

    const int fd = GFatalPath[0] != '\0'
                       ? ::open(GFatalPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600)
                       : -1;
    if (fd >= 0) {
        ::fchmod(fd, 0600); // a file made by an older version may be open to others
        WriteAll(fd, KReportStart);
        WriteAll(fd, "Date: ");
        WriteAll(fd, date);
        WriteAll(fd, "\n");
        WriteAll(fd, GFatalHead);
        WriteAll(fd, "Error: fatal signal ");
        WriteAll(fd, number);
        WriteAll(fd, " (");
        WriteAll(fd, SignalName(signal));
        WriteAll(fd, ")\nBacktrace:\n");
        void* frames[64];
        const int count = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, count, fd);
        WriteAll(fd, "\n");
        ::close(fd);
    }
    WriteAll(STDERR_FILENO, "Quillet: fatal signal ");
    WriteAll(STDERR_FILENO, SignalName(signal));
    if (fd >= 0) {
        WriteAll(STDERR_FILENO, "; report in ");
        WriteAll(STDERR_FILENO, GFatalPath);
    }
    WriteAll(STDERR_FILENO, "\n");
}

void FatalSignalHandler(int signal)
{
    // A fault inside the report itself must not loop: the second time, just die.
    if (GInFatalHandler == 0) {
        GInFatalHandler = 1;
        WriteFatalReport(signal);
    }
    struct sigaction standard
    {
    };
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    // Delivered with the default action once the handler returns (the signal is blocked
    // meanwhile); a fault returns to the faulting instruction and ends the same way.
    ::raise(signal);
}

void CopyText(char* out, std::size_t size, const QByteArray& text)
{
    const std::size_t length = std::min(size - 1, static_cast<std::size_t>(text.size()));
    std::memcpy(out, text.constData(), length);
    out[length] = '\0';
}

} // namespace

TQuilletApplication::TQuilletApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    if (QCoreApplication::applicationVersion().isEmpty())
        QCoreApplication::setApplicationVersion(QString::fromLatin1(KProgramVersion));
}

bool TQuilletApplication::notify(QObject* receiver, QEvent* event)
{
    // Nothing may leave here: an exception passing through Qt's event loop ends the program.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        try {
            ReportUnexpectedError(QString::fromLocal8Bit(error.what()));
        } catch (...) {
        }
    } catch (...) {
        try {
            ReportUnexpectedError(QStringLiteral("An unknown error (not a standard exception)"));
        } catch (...) {
        }
    }
    return false;
}

void TQuilletApplication::ReportUnexpectedError(const QString& what)
{
    const QString message = what.left(KMessageLimit);
    QByteArray report = KReportStart;
    const QDateTime now = QDateTime::currentDateTime();
    // Local time with its offset, so that the line means the same anywhere.
    report += "Date: " + now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate).toUtf8();
    report += '\n';
    report += EnvironmentLines();
    report += "Error: " + message.toUtf8() + "\n\n";
    const QString path = BugReportPath();
    const bool saved = AppendReport(path, report);

    QString text = QStringLiteral("An unexpected error ended the command:\n\n%1").arg(message);
    if (saved)
        text += QStringLiteral("\n\nA report was saved to %1.").arg(path);
    QCoreApplication* app = QCoreApplication::instance();
    if (app != nullptr && QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(
            app, [text] { ShowDialog(text); }, Qt::QueuedConnection);
        return;
    }
    ShowDialog(text);
}

void TQuilletApplication::SetDialogHook(std::function<void(const QString& text)> hook)
{
    DialogHook() = std::move(hook);
}

QString BugReportPath()
{
    return TAppFrame().StoreFilePath(QStringLiteral("bugreport.txt"));
}

void InstallFatalSignalReport()
{
    const QString path = BugReportPath();
    if (!path.isEmpty()) {
        const QMutexLocker lock(&ReportMutex());
        TrimReportFile(path);
    }
    const QByteArray encoded = QFile::encodeName(path);
    if (encoded.size() < static_cast<qsizetype>(sizeof GFatalPath))
        CopyText(GFatalPath, sizeof GFatalPath, encoded);
    else
        GFatalPath[0] = '\0';
    CopyText(GFatalHead, sizeof GFatalHead, EnvironmentLines());

    // The first backtrace() loads the unwinder; doing it now keeps dlopen out of the handler.
    void* frame[1];
    ::backtrace(frame, 1);

    stack_t stack{};
    stack.ss_sp = GAltStack;
    stack.ss_size = sizeof GAltStack;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action
    {
    };
    action.sa_handler = FatalSignalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK;
    for (const int signal : KFatalSignals)
        ::sigaction(signal, &action, nullptr);
}
