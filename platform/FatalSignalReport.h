// SPDX-License-Identifier: MIT
#pragma once

// Every report starts with this line, so that a file holding several can be cut between them.
inline constexpr char KCrashReportStart[] = "==== Quillet error report ====\n";

// Fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) append a report to `reportPath`
// (none when empty or too long to keep) and a line to standard error, with only
// async-signal-safe calls, then end the process the default way. The report holds the date,
// `head` (lines naming the program and the system) and a backtrace. Both texts are copied now.
// The handler runs on a stack of its own in the calling thread, so a stack overflow is
// reported too. Call once, from the GUI thread, before other threads start.
void InstallFatalSignalWriter(const char* reportPath, const char* head);
