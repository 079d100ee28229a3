// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

// Runs the event loop for `ms` milliseconds, timers and posted events included.
void PumpFor(int ms);

// Runs the event loop until `done` holds; false if `ms` pass first.
bool PumpUntil(const std::function<bool()>& done, int ms = 5000);
