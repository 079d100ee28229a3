// SPDX-License-Identifier: MIT
#pragma once

namespace platform {

// Catches SIGINT and SIGTERM into a flag that a polling loop can read. The first signal only
// sets the flag; a second one ends the process the default way.
void InstallInterruptFlag();
bool InterruptRequested();

} // namespace platform
