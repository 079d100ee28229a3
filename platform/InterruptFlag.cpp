// SPDX-License-Identifier: MIT
#include "platform/InterruptFlag.h"

#include <atomic>
#include <csignal>

namespace platform {

namespace {

std::atomic<int> GSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnInterrupt(int sig)
{
    int none = 0;
    if (!GSignal.compare_exchange_strong(none, sig) && sig == SIGINT) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }
}

} // namespace

void InstallInterruptFlag()
{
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

} // namespace platform
