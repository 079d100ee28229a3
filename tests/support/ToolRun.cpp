// SPDX-License-Identifier: MIT
#include "tests/support/ToolRun.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

std::string Show(const TToolRun& run)
{
    return "exit " + std::to_string(run.FExit) + "\nstdout:\n" + run.FOut.toStdString() +
           "stderr:\n" + run.FErr.toStdString();
}

TToolRun RunTool(const QString& binary, const QStringList& args, const TToolStart& start)
{
    const std::string name = QFileInfo(binary).fileName().toStdString();
    QProcess process;
    if (!start.FWorkDir.isEmpty())
        process.setWorkingDirectory(start.FWorkDir);
    if (start.FAsNobody) {
        // setpriv replaces itself with the tool, so the exit code and the signals are the tool's
        // own.
        process.start(u"setpriv"_s, QStringList{u"--reuid=nobody"_s, u"--regid=nogroup"_s,
                                                u"--clear-groups"_s, binary} +
                                        args);
    } else {
        process.start(binary, args);
    }
    if (!process.waitForStarted(30000)) {
        ADD_FAILURE() << name << " did not start: " << process.errorString().toStdString();
        return {};
    }
    // Without this the write end stays open, and a tool that reads its input would wait until the
    // time-out.
    if (start.FCloseInput)
        process.closeWriteChannel();
    return FinishTool(process, name.c_str(), start.FFinishMs);
}

TToolRun FinishTool(QProcess& process, const char* name, int ms)
{
    TToolRun run;
    // The state is asked first because waitForFinished also returns false for a process that has
    // already ended, which would pass for a time-out.
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(ms)) {
        ADD_FAILURE() << name << " did not finish";
        process.kill();
        // Waits for the killed process, so that its exit status and last output can be collected
        // below.
        process.waitForFinished();
    }
    run.FNormalExit = process.exitStatus() == QProcess::NormalExit;
    // exitCode means something only after a normal exit, so a killed run reports -1.
    run.FExit = run.FNormalExit ? process.exitCode() : -1;
    run.FOut = process.readAllStandardOutput();
    run.FErr = process.readAllStandardError();
    return run;
}
