// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Takes the system-wide named mutex `name` for the rest of the process's life: the system
// releases it when the process ends in any way, so a crashed copy never blocks the next start.
// True when this process holds it (the first to ask, or asked before).
bool HoldNamedMutex(const QString& name);
