// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>

namespace platform {

// Whether `file` writes to a terminal, so that a tool may draw a live status line there.
bool IsTerminal(std::FILE* file);
// The width of the terminal `file` writes to, in columns; 0 when it is no terminal or does not
// say.
int TerminalColumns(std::FILE* file);

// Flushes and closes standard output and error, so that whoever reads them sees their end at
// once: a thread still waiting on a file system that never answers keeps the process, and its
// descriptors, until the file system answers or its server goes.
void CloseStandardStreams();

} // namespace platform
