// SPDX-License-Identifier: MIT
#include "platform/InterruptFlag.h"

#include <atomic>
#include <csignal>

namespace platform {

namespace {

std::atomic<bool> GInterrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnInterrupt(int sig)
{
    if (GInterrupted.exchange(true)) {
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
}

bool InterruptRequested()
{
    return GInterrupted.load();
}

} // namespace platform
