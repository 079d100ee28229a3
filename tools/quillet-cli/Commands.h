// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

// quillet-cli's commands. Each takes its arguments with the command's name first and returns
// the process's exit code (TExitCode). Main thread; each creates the process's one worker when
// it needs one.
int RunScanCommand(const QStringList& args);
int RunDeleteCommand(const QStringList& args);
int RunPointsCommand(const QStringList& args);
int RunShowCommand(const QStringList& args);
int RunRestoreCommand(const QStringList& args);
int RunForgetCommand(const QStringList& args);
int RunExclusionsCommand(const QStringList& args);
int RunJunkCommand(const QStringList& args);
