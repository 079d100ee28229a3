// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>

#include <memory>

// The start of each command-line tool, first thing in main: the interrupt flag before anything
// else, so that a Ctrl-C always ends cleanly, and the soft descriptor limit raised to the hard
// one, so that deep trees scan whole; then the application named `name` with the
// suite's version, which its command-line parser shows. `argc` and `argv` are main's and must
// outlive the application; the caller owns it for the rest of main.
std::unique_ptr<QCoreApplication> StartTool(int& argc, char** argv, const char* name);
