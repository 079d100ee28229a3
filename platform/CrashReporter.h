// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>

#include <functional>

// The program's application object. An exception that a command does not catch ends that
// command, shows a dialog titled with the application name that says what went wrong, and
// saves a report "bugreport.txt" in the data folder; nothing is ever sent anywhere.
//
// The report file collects reports one after the other, each starting with a line
// "==== Quillet error report ====". When it grows past 1 MiB the oldest reports are dropped,
// so that about the newest 512 KiB stay.
class TQuilletApplication : public QApplication
{
public:
    // Sets the application version to the program's own unless one is set already.
    TQuilletApplication(int& argc, char** argv);

    // Any thread: an exception from a receiver in a worker thread is reported the same way,
    // its dialog shown by the GUI thread.
    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the dialog and writes the report for an exception caught elsewhere. Any thread.
    // While one such dialog is open, further errors go to the report only: a broken paint
    // handler must not stack dialogs without end.
    static void ReportUnexpectedError(const QString& what);

    // Replaces the dialog (the whole text it would show is passed); an empty function brings
    // the message box back. For tests. GUI thread.
    static void SetDialogHook(std::function<void(const QString& text)> hook);
};

// Where the report goes: the data folder's "bugreport.txt" (empty when it cannot be named).
// Creates the data folder when missing.
QString BugReportPath();

// Fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) write the report too, with only
// async-signal-safe calls, then end the process the default way. The report path is fixed
// now, and the file trimmed to its limit. The handler runs on a stack of its own in the
// calling thread (a stack overflow there is reported too); call once, from the GUI thread.
void InstallFatalSignalReport();
