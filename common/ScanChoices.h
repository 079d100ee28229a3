// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class TAppFrame;

// Scan.ini, beside the other stores: the scan wizard's choices that last from one run of the
// program to the next. [Scan] Junk=1 while the junk list counts as nothing. A missing or
// unreadable file is the defaults (junk off). GUI thread.
bool ReadScanJunkChoice(const TAppFrame& frame);
// Writes the choice atomically under the file's lock; false, with the reason, when it could not.
bool WriteScanJunkChoice(const TAppFrame& frame, bool on, QString* error = nullptr);
