// SPDX-License-Identifier: MIT
#pragma once

namespace platform {

// Catches SIGINT and SIGTERM into a flag that a polling loop can read. The first signal only
// sets the flag; a second one ends the process the default way.
void InstallInterruptFlag();
bool InterruptRequested();

// Sleeps until one of those signals comes, WakeInterruptWait is called, or `timeoutMs` passes
// (never, when negative). A wake-up that came before the call ends it at once.
void WaitForInterrupt(int timeoutMs);
// Ends the current or next WaitForInterrupt; from any thread.
void WakeInterruptWait();

} // namespace platform
