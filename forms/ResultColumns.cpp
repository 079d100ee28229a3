// SPDX-License-Identifier: MIT
#include "forms/ResultColumns.h"

#include <utility>

int CompareDates(const QString& a, const QString& b)
{
    if (a.size() != 10 || b.size() != 10)
        return 0;
    // Fixed-width digit keys: text order is the chronological order.
    for (const auto& [from, length] : {std::pair{6, 4}, std::pair{0, 2}, std::pair{3, 2}}) {
        const int c = QStringView(a)
                          .mid(from, length)
                          .compare(QStringView(b).mid(from, length), Qt::CaseInsensitive);
        if (c != 0)
            return c;
    }
    return 0;
}
