// SPDX-License-Identifier: MIT
#include "platform/InterruptFlag.h"

#include "platform/fs/win/WinHandles.h"

#include <atomic>
#include <csignal>

namespace platform {

namespace {

std::atomic<int> GSignal{0};
// An auto-reset event: set by a console event or a wake-up, it ends one wait, also one that
// starts after it was set.
HANDLE GWake = nullptr;

HANDLE WakeEvent()
{
    static const HANDLE event = [] {
        GWake = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
        return GWake;
    }();
    return event;
}

BOOL WINAPI OnConsoleEvent(DWORD event)
{
    int sig = 0;
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)
        sig = SIGINT;
    else if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT ||
             event == CTRL_SHUTDOWN_EVENT)
        sig = SIGTERM;
    else
        return FALSE;
    int none = 0;
    // The first one only sets the flag; a second Ctrl-C ends the process the default way.
    if (!GSignal.compare_exchange_strong(none, sig) && sig == SIGINT)
        return FALSE;
    if (GWake)
        ::SetEvent(GWake);
    return TRUE;
}

} // namespace

void InstallInterruptFlag()
{
    WakeEvent();
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

bool InterruptRequested()
{
    return GSignal.load() != 0;
}

int InterruptSignal()
{
    return GSignal.load();
}

void WaitForInterrupt(int timeoutMs)
{
    const HANDLE event = WakeEvent();
    const DWORD wait = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
    if (!event) {
        ::Sleep(timeoutMs < 0 ? 10 : wait); // no event: a slow poll at worst
        return;
    }
    ::WaitForSingleObject(event, wait);
}

void WakeInterruptWait()
{
    if (const HANDLE event = WakeEvent())
        ::SetEvent(event);
}

} // namespace platform
