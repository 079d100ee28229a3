// SPDX-License-Identifier: MIT
#pragma once

namespace platform {

// Catches SIGINT, SIGTERM and SIGHUP into a flag that a polling loop can read. The first signal
// only sets the flag; a second Ctrl-C ends the process the default way. A hang-up or a
// termination notice that comes again (a closed terminal sends one to each process of its
// session and the shell another, a logout sends both) only sets the flag.
void InstallInterruptFlag();
bool InterruptRequested();
// The first signal caught; 0 before one came.
int InterruptSignal();

// Sleeps until one of those signals comes, WakeInterruptWait is called, or `timeoutMs` passes
// (never, when negative). A wake-up that came before the call ends it at once.
void WaitForInterrupt(int timeoutMs);
// Ends the current or next WaitForInterrupt; from any thread.
void WakeInterruptWait();

} // namespace platform
