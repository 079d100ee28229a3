// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>

#include <memory>

// The start of each command-line tool, first thing in main: the interrupt flag before anything
// else, so that a Ctrl-C always ends cleanly, and the soft descriptor limit raised to the hard
// one, so that deep trees scan whole; then the application named `name` with the
// suite's version, which its command-line parser shows. `argc` and `argv` are main's and must
// outlive the application; the caller owns it for the rest of main. Whatever way the process
// then ends, output that did not all reach stdout ends it with KExitOutputFailed and a word on
// stderr.
std::unique_ptr<QCoreApplication> StartTool(int& argc, char** argv, const char* name);

// Both tools' status for a result that could not be written in full.
constexpr int KExitOutputFailed = 1;

// Flushes stdout; true when any write to it failed since the start (a full disk, a closed
// pipe), said once on stderr as "NAME: cannot write the result: reason".
bool OutputFailed();

// main's last step: `exit` unless the output failed, then KExitOutputFailed in place of a
// success (or of a success but for folders passed over).
int ToolExit(int exit);
