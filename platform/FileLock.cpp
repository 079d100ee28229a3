// SPDX-License-Identifier: MIT
#include "platform/FileLock.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

extern "C" void OnLockWake(int) {}

// The signal that ends a blocked flock when its time is up. The handler does nothing; set
// without SA_RESTART, so that the call returns EINTR. Installed once, on first use.
int LockWakeSignal()
{
    static const int signal = [] {
        const int wake = SIGRTMIN + 3;
        struct sigaction action
        {
        };
        action.sa_handler = OnLockWake;
        sigemptyset(&action.sa_mask);
        ::sigaction(wake, &action, nullptr);
        return wake;
    }();
    return signal;
}

// Sends the wake signal to the calling thread when `waitMs` have passed, and then every few
// milliseconds (a signal that came just before the thread entered flock would leave it
// blocked), until the object goes; it takes back what is still pending then. The signal is
// unblocked in the thread meanwhile.
class TWakeTimer
{
public:
    explicit TWakeTimer(int waitMs)
    {
        const int wake = LockWakeSignal();
        sigemptyset(&FSet);
        sigaddset(&FSet, wake);
        ::pthread_sigmask(SIG_UNBLOCK, &FSet, &FOldMask);
        struct sigevent event
        {
        };
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = wake;
        event._sigev_un._tid = ::gettid();
        FArmed = ::timer_create(CLOCK_MONOTONIC, &event, &FTimer) == 0;
        if (!FArmed)
            return;
        struct itimerspec when
        {
        };
        when.it_value.tv_sec = waitMs / 1000;
        when.it_value.tv_nsec = static_cast<long>(waitMs % 1000) * 1000000L + 1;
        when.it_interval.tv_nsec = 5 * 1000000L;
        ::timer_settime(FTimer, 0, &when, nullptr);
    }
    ~TWakeTimer()
    {
        if (FArmed)
            ::timer_delete(FTimer);
        ::pthread_sigmask(SIG_BLOCK, &FSet, nullptr);
        const struct timespec now
        {
        };
        while (::sigtimedwait(&FSet, nullptr, &now) > 0) {
        }
        ::pthread_sigmask(SIG_SETMASK, &FOldMask, nullptr);
    }
    TWakeTimer(const TWakeTimer&) = delete;
    TWakeTimer& operator=(const TWakeTimer&) = delete;

    // False when no timer could be made: the caller must not block then.
    bool Armed() const { return FArmed; }

private:
    sigset_t FSet{};
    sigset_t FOldMask{};
    timer_t FTimer{};
    bool FArmed = false;
};

} // namespace

int TFileLock::Lock(const std::string& path, int waitMs)
{
    FFd.Reset();
    // No link is followed: a lock file swapped for one must not let us create files elsewhere.
    TFileDescriptor fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd)
        return errno;
    struct stat st
    {
    };
    if (::fstat(fd.Get(), &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))
        return EINVAL;
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) {
        FFd = std::move(fd);
        return 0;
    }
    int error = errno;
    if ((error != EWOULDBLOCK && error != EINTR) || waitMs <= 0)
        return error;
    // Waiting in the kernel rather than polling: the holder's release wakes the waiters at
    // once, so that none is overtaken again and again by those that happen to try just then
    // (with 1 ms polls a writer among 32 could wait seconds).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    const TWakeTimer timer(waitMs);
    for (;;) {
        if (::flock(fd.Get(), timer.Armed() ? LOCK_EX : LOCK_EX | LOCK_NB) == 0) {
            FFd = std::move(fd);
            return 0;
        }
        error = errno;
        if (error != EWOULDBLOCK && error != EINTR)
            return error;
        if (std::chrono::steady_clock::now() >= deadline)
            return EWOULDBLOCK;
        if (!timer.Armed()) {
            const struct timespec pause = {0, 1000000L};
            ::nanosleep(&pause, nullptr);
        }
    }
}

} // namespace platform
