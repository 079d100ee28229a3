// SPDX-License-Identifier: MIT
#include "tools/shared/FoundFolders.h"

#include <QSet>

#include <algorithm>

// Relies on remove_if testing front to back, so the first find survives; the lambda holds the set
// by reference, so copies of it share one record.
void DropRepeatedFolders(std::vector<TFoundFolder>& found)
{
    QSet<QString> seen;
    seen.reserve(static_cast<qsizetype>(found.size()));
    const auto repeated =
        std::remove_if(found.begin(), found.end(), [&seen](const TFoundFolder& f) {
            if (seen.contains(f.FPath))
                return true;
            seen.insert(f.FPath);
            return false;
        });
    found.erase(repeated, found.end());
}
