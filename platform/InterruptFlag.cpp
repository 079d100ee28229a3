// SPDX-License-Identifier: MIT
#include "platform/InterruptFlag.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace platform {

namespace {

std::atomic<int> GSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
// A pipe to itself: a byte in it wakes the waiting thread, whoever wrote it.
int GWakeRead = -1;
int GWakeWrite = -1;

void WriteWakeByte()
{
    if (GWakeWrite < 0)
        return;
    const char byte = 1;
    const int saved = errno;
    // A full pipe already wakes the waiter.
    [[maybe_unused]] const ssize_t n = ::write(GWakeWrite, &byte, 1);
    errno = saved;
}

extern "C" void OnInterrupt(int sig)
{
    int none = 0;
    if (!GSignal.compare_exchange_strong(none, sig) && sig == SIGINT) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }
    WriteWakeByte();
}

} // namespace

void InstallInterruptFlag()
{
    int ends[2];
    if (GWakeRead < 0 && ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        GWakeRead = ends[0];
        GWakeWrite = ends[1];
    }
    struct sigaction sa
    {
    };
    sa.sa_handler = OnInterrupt;
    // Calls under way go on: a write cut short by the signal would drop part of a row.
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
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
    if (GWakeRead < 0) {
        ::poll(nullptr, 0, timeoutMs < 0 ? 10 : timeoutMs); // no pipe: a slow poll at worst
        return;
    }
    pollfd p{GWakeRead, POLLIN, 0};
    ::poll(&p, 1, timeoutMs);
    char drain[64];
    while (::read(GWakeRead, drain, sizeof(drain)) > 0) {
    }
}

void WakeInterruptWait()
{
    WriteWakeByte();
}

} // namespace platform
