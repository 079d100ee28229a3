// SPDX-License-Identifier: MIT
#pragma once

// Waits `ms` milliseconds on a local event loop, so the windows keep answering (and Stop or
// Close can be clicked) while a job runs on the worker. GUI thread.
void WaitResponsive(int ms);
