// SPDX-License-Identifier: MIT
#pragma once

#include "worker/Unit_ScanThread.h"

#include <QString>

#include <vector>

// What a finished scan says in the status bar: the count of empty folders found and, when the
// walk passed over folders, their count ("312 empty folders found; 2 folders could not be
// read"), with one line per such folder and why as the details (at most KScanOutcomeLines, then
// how many more). Texts from the message table. GUI thread.
struct TScanOutcome
{
    QString FLine;
    QString FDetails; // empty when nothing was passed over
};

inline constexpr int KScanOutcomeLines = 30;

TScanOutcome ScanOutcome(qint64 found, const std::vector<TQuilletThread::TPassedOver>& passedOver);
