// SPDX-License-Identifier: MIT
#include "platform/FatalSignalReport.h"

#include "platform/fs/win/WinHandles.h"

#include <cstdio>
#include <cstring>

namespace {

// Copied at install time: the filter must not allocate.
wchar_t GReportPath[MAX_PATH * 4] = {};
char GHead[4096] = {};

void WriteAll(HANDLE h, const char* text, std::size_t length)
{
    DWORD written = 0;
    ::WriteFile(h, text, static_cast<DWORD>(length), &written, nullptr);
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* pointers)
{
    char line[256];
    const DWORD code = pointers != nullptr && pointers->ExceptionRecord != nullptr
                           ? pointers->ExceptionRecord->ExceptionCode
                           : 0;
    const void* address = pointers != nullptr && pointers->ExceptionRecord != nullptr
                              ? pointers->ExceptionRecord->ExceptionAddress
                              : nullptr;
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    const int n = std::snprintf(line, sizeof(line),
                                "Date: %04u-%02u-%02u %02u:%02u:%02u\nException 0x%08lX at %p\n",
                                now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                                now.wSecond, static_cast<unsigned long>(code), address);
    if (GReportPath[0] != 0) {
        HANDLE h = ::CreateFileW(GReportPath, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            WriteAll(h, KCrashReportStart, std::strlen(KCrashReportStart));
            WriteAll(h, GHead, std::strlen(GHead));
            if (n > 0)
                WriteAll(h, line, static_cast<std::size_t>(n));
            ::CloseHandle(h);
        }
    }
    HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    if (err != nullptr && err != INVALID_HANDLE_VALUE && n > 0) {
        static const char KLead[] = "Quillet: fatal error; ";
        WriteAll(err, KLead, sizeof(KLead) - 1);
        WriteAll(err, line + std::strcspn(line, "\n") + 1,
                 static_cast<std::size_t>(n) - std::strcspn(line, "\n") - 1);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

void InstallFatalSignalWriter(const char* reportPath, const char* head)
{
    GReportPath[0] = 0;
    if (reportPath != nullptr && *reportPath != 0) {
        const std::wstring wide = platform::win::SystemPath(reportPath);
        if (wide.size() < std::size(GReportPath))
            std::wcscpy(GReportPath, wide.c_str());
    }
    std::snprintf(GHead, sizeof(GHead), "%s", head != nullptr ? head : "");
    ::SetUnhandledExceptionFilter(OnUnhandledException);
}
