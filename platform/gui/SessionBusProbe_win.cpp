// SPDX-License-Identifier: MIT
#include "platform/gui/SessionBusProbe.h"

// Windows has no session bus: notifications flash the taskbar button, so there is nothing to
// probe or drop.
TBusAnswer ProbeSessionBus(const std::string&, int)
{
    return TBusAnswer::NotProbed;
}

bool DropSilentSessionBus(int)
{
    return false;
}
