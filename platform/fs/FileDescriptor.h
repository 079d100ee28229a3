// SPDX-License-Identifier: MIT
#pragma once

#include <unistd.h>

#include <utility>

#if defined(_WIN32) && !defined(AT_FDCWD)
// "No folder": paths given with it are opened as they are, as openat() does on POSIX.
#define AT_FDCWD (-100)
#endif

namespace platform {

// Owns one open file descriptor and closes it when it goes out of scope. Move-only.
class TFileDescriptor
{
public:
    TFileDescriptor() = default;
    explicit TFileDescriptor(int fd) : FFd(fd) {}
    TFileDescriptor(TFileDescriptor&& other) noexcept : FFd(other.Release()) {}
    TFileDescriptor& operator=(TFileDescriptor&& other) noexcept
    {
        Reset(other.Release());
        return *this;
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    ~TFileDescriptor() { Reset(); }

    int Get() const { return FFd; }
    explicit operator bool() const { return FFd >= 0; }

    // Gives up ownership without closing.
    int Release() { return std::exchange(FFd, -1); }

    void Reset(int fd = -1)
    {
        if (FFd >= 0)
            ::close(FFd);
        FFd = fd;
    }

private:
    int FFd = -1;
};

} // namespace platform
