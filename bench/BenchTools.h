// SPDX-License-Identifier: MIT
#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

// Small pieces the side-by-side benchmarks share.

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Milliseconds since `clock` started, to the microsecond.
inline double Ms(const QElapsedTimer& clock)
{
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// The yardstick of a removal: find ROOT -mindepth 1 -type d -empty -delete; its milliseconds.
inline double DeleteWithFind(const QString& root)
{
    QElapsedTimer clock;
    clock.start();
    QProcess find;
    find.start(QStringLiteral("find"),
               {root, QStringLiteral("-mindepth"), QStringLiteral("1"), QStringLiteral("-type"),
                QStringLiteral("d"), QStringLiteral("-empty"), QStringLiteral("-delete")});
    find.waitForFinished(-1);
    return Ms(clock);
}
