// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string>

class QProcess;

// What one run of a built command-line tool gave.
struct TToolRun
{
    int FExit = -1;           // the exit code; -1 when a signal ended it or it never ran
    bool FNormalExit = false; // false when a signal ended it
    QByteArray FOut;
    QByteArray FErr;
};

// The exit code and both outputs, for a failing test's message.
std::string Show(const TToolRun& run);

// How RunTool starts the tool.
struct TToolStart
{
    QString FWorkDir;         // empty: this process's working folder
    bool FAsNobody = false;   // through setpriv as "nobody" (for tests running as root)
    bool FCloseInput = false; // standard input a pipe closed at once, so a question reads EOF
    int FFinishMs = 300000;   // a run that takes longer is killed and fails the test
};

// Runs `binary` with `args` to its end. A tool that does not start fails the test and gives an
// empty run.
TToolRun RunTool(const QString& binary, const QStringList& args, const TToolStart& start = {});

// Waits up to `ms` for `process` (started already, or finished) to end, killing it and failing
// the test when it does not, then collects its exit and output. `name` is for the failure.
TToolRun FinishTool(QProcess& process, const char* name, int ms);
