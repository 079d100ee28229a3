// SPDX-License-Identifier: MIT
// The fatal-signal report: plain POSIX, and nothing in the handler that is not
// async-signal-safe; everything it needs is made ready at install time.
#include "platform/FatalSignalReport.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

// False when not every byte was written (a full disk, an I/O error).
bool WriteAll(int fd, const char* text)
{
    std::size_t left = Length(text);
    while (left > 0) {
        const ssize_t written = ::write(fd, text, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        text += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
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
    bool saved = false;
    if (fd >= 0) {
        ::fchmod(fd, 0600); // a file made by an older version may be open to others
        const off_t before = ::lseek(fd, 0, SEEK_END);
        saved = before >= 0;
        for (const char* part :
             {KCrashReportStart, "Date: ", static_cast<const char*>(date), "\n",
              static_cast<const char*>(GFatalHead), "Error: fatal signal ",
              static_cast<const char*>(number), " (", SignalName(signal), ")\nBacktrace:\n"})
            saved = saved && WriteAll(fd, part);
        // backtrace_symbols_fd says nothing of its writes: the file's growth tells.
        void* frames[64];
        const int count = ::backtrace(frames, 64);
        if (saved) {
            const off_t head = ::lseek(fd, 0, SEEK_CUR);
            ::backtrace_symbols_fd(frames, count, fd);
            saved = head >= 0 && ::lseek(fd, 0, SEEK_CUR) > head && WriteAll(fd, "\n") &&
                    ::fsync(fd) == 0;
        }
        if (!saved && before >= 0) {
            const int cut = ::ftruncate(fd, before); // no half report
            static_cast<void>(cut);
        }
        ::close(fd);
    }
    WriteAll(STDERR_FILENO, "Quillet: fatal signal ");
    WriteAll(STDERR_FILENO, SignalName(signal));
    if (saved) {
        WriteAll(STDERR_FILENO, "; report in ");
        WriteAll(STDERR_FILENO, GFatalPath);
    } else if (GFatalPath[0] != '\0') {
        WriteAll(STDERR_FILENO, "; no report could be written to ");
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

void CopyText(char* out, std::size_t size, const char* text)
{
    const std::size_t length = std::min(size - 1, std::strlen(text));
    std::memcpy(out, text, length);
    out[length] = '\0';
}

} // namespace

void InstallFatalSignalWriter(const char* reportPath, const char* head)
{
    if (std::strlen(reportPath) < sizeof GFatalPath)
        CopyText(GFatalPath, sizeof GFatalPath, reportPath);
    else
        GFatalPath[0] = '\0';
    CopyText(GFatalHead, sizeof GFatalHead, head);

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
