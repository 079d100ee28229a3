// SPDX-License-Identifier: MIT
#include "forms/ResponsiveWait.h"

#include <QEventLoop>
#include <QTimer>

void WaitResponsive(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
