// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>

#include <functional>

// The program's application object. An exception that a command does not catch ends that
// command, shows a dialog titled with the application name that says what went wrong, and
// saves a report "bugreport.txt" in the report folder; nothing is ever sent anywhere.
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

    // The folder the reports go into (the program's data folder), created when missing at each
    // report. Until it is set, errors are shown but not saved. GUI thread, before other threads.
    static void SetReportFolder(const QString& folder);

    // Replaces the dialog (the whole text it would show is passed); an empty function brings
    // the message box back. For tests. GUI thread.
    static void SetDialogHook(std::function<void(const QString& text)> hook);
};

// Where the report goes: the report folder's "bugreport.txt", creating the folder when missing;
// empty when no folder is set or it cannot be made.
QString BugReportPath();

// Fatal signals write the report too (platform/FatalSignalReport.h): the report path is fixed
// now, and the file trimmed to its limit. Call once, from the GUI thread, after
// SetReportFolder.
void InstallFatalSignalReport();
