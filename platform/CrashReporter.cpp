// SPDX-License-Identifier: MIT
#include "platform/CrashReporter.h"

TQuilletApplication::TQuilletApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TQuilletApplication::notify(QObject* receiver, QEvent* event)
{
    return QApplication::notify(receiver, event);
}

void TQuilletApplication::ReportUnexpectedError(const QString&) {}

QString BugReportPath()
{
    return {};
}

void InstallFatalSignalReport() {}
