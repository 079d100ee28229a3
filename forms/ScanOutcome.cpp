// SPDX-License-Identifier: MIT
#include "forms/ScanOutcome.h"

#include "common/Messages.h"
#include "forms/LongJobNotice.h"

#include <QStringList>

#include <cstring>

// Builds the status line from the count found and, if folders were passed over, adds their count
// and a list of paths with reasons; the list is cut at KScanOutcomeLines, the count is not.
TScanOutcome ScanOutcome(qint64 found, const std::vector<TQuilletThread::TPassedOver>& passedOver)
{
    TScanOutcome outcome;
    outcome.FLine = NoticeLine(D_NoticeScanFound, D_NoticeScanFoundOne, found);
    if (passedOver.empty())
        return outcome;
    const auto count = static_cast<qint64>(passedOver.size());
    outcome.FLine += QStringLiteral("; ") + NoticeLine(D_ScanNotRead, D_ScanNotReadOne, count);
    QStringList lines;
    for (const TQuilletThread::TPassedOver& folder : passedOver) {
        if (lines.size() == KScanOutcomeLines)
            break;
        // The reason as the tools give it; a name that cannot be kept is no system error.
        const QString why = folder.FError == 0
                                ? D_ScanNameNotKept
                                : QString::fromLocal8Bit(std::strerror(folder.FError));
        lines.append(folder.FPath + QStringLiteral(": ") + why);
    }
    // With 32 folders passed over, the loop stops after 30 lines and this adds one for the other
    // 2; with exactly 30 nothing is added.
    if (count > KScanOutcomeLines)
        lines.append(NoticeLine(D_ScanNotReadMore, count - KScanOutcomeLines));
    outcome.FDetails = lines.join(u'\n');
    return outcome;
}
