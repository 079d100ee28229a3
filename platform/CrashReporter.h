// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>

// The program's application object. An exception that a command does not catch ends that
// command, shows a dialog titled with the application name that says what went wrong, and
// saves a report "bugreport.txt" in the data folder; nothing is ever sent anywhere.
class TQuilletApplication : public QApplication
{
public:
    TQuilletApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the dialog and writes the report for an exception caught elsewhere.
    static void ReportUnexpectedError(const QString& what);
};

// Where the report goes: the data folder's "bugreport.txt" (empty when it cannot be named).
QString BugReportPath();

// Fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) write the report too, with only
// async-signal-safe calls, then end the process the default way.
void InstallFatalSignalReport();
