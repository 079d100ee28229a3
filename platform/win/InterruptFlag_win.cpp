// SPDX-License-Identifier: MIT
#include "platform/InterruptFlag.h"

#include "platform/fs/win/WinHandles.h"

#include <atomic>

namespace platform {

namespace {

std::atomic<bool> GInterrupted{false};

BOOL WINAPI OnConsoleEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    // The first one only sets the flag; a second one ends the process the default way.
    if (GInterrupted.exchange(true))
        return FALSE;
    return TRUE;
}

} // namespace

void InstallInterruptFlag()
{
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

bool InterruptRequested()
{
    return GInterrupted.load();
}

} // namespace platform
