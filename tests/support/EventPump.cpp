// SPDX-License-Identifier: MIT
#include "tests/support/EventPump.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

void PumpFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool PumpUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds gives true even with
    // `ms` 0. It is then tested again after each 5 ms slice of events.
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        PumpFor(5);
    }
    return true;
}
