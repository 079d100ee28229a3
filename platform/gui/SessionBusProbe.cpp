// SPDX-License-Identifier: MIT
#include "platform/gui/SessionBusProbe.h"

#include "platform/fs/FileDescriptor.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using TClock = std::chrono::steady_clock;

// An address value with its %XX escapes undone.
std::string Unescaped(const std::string& value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '%' && i + 2 < value.size()) {
            const std::string hex = value.substr(i + 1, 2);
            char* end = nullptr;
            const long byte = std::strtol(hex.c_str(), &end, 16);
            if (end == hex.c_str() + 2) {
                out += static_cast<char>(byte);
                i += 2;
                continue;
            }
        }
        out += value[i];
    }
    return out;
}

// The socket address one "unix:" entry names; false for any other entry, and for the
// listening-only forms (tmpdir=, dir=, runtime=).
bool SocketAddressOf(const std::string& entry, sockaddr_un& address, socklen_t& length)
{
    if (entry.rfind("unix:", 0) != 0)
        return false;
    const std::string params = entry.substr(5);
    std::size_t start = 0;
    while (start <= params.size()) {
        std::size_t end = params.find(',', start);
        if (end == std::string::npos)
            end = params.size();
        const std::string param = params.substr(start, end - start);
        const std::size_t equals = param.find('=');
        const std::string key = param.substr(0, equals);
        if (equals != std::string::npos && (key == "path" || key == "abstract")) {
            const std::string name = Unescaped(param.substr(equals + 1));
            const std::size_t offset = key == "abstract" ? 1 : 0;
            if (name.empty() || name.size() + offset >= sizeof address.sun_path)
                return false;
            address = {};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path + offset, name.data(), name.size());
            length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + name.size() +
                                            (offset == 0 ? 1 : 0));
            return true;
        }
        start = end + 1;
    }
    return false;
}

int MsLeft(TClock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Whether the bus behind a connected socket answers the authentication request in time.
TBusAnswer AskBus(int fd, TClock::time_point deadline)
{
    // The credentials byte, then the request as the bus library sends it first.
    char uid[32];
    std::snprintf(uid, sizeof uid, "%u", static_cast<unsigned>(::geteuid()));
    std::string request(1, '\0');
    request += "AUTH EXTERNAL ";
    for (const char* c = uid; *c != '\0'; ++c) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(*c));
        request += hex;
    }
    request += "\r\n";
    std::size_t sent = 0;
    while (sent < request.size()) {
        pollfd ready{fd, POLLOUT, 0};
        if (::poll(&ready, 1, MsLeft(deadline)) <= 0)
            return TBusAnswer::Silent;
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return TBusAnswer::NotProbed; // the bus library fails at once too
        if (n > 0)
            sent += static_cast<std::size_t>(n);
    }
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, MsLeft(deadline));
        if (polled == 0)
            return TBusAnswer::Silent;
        if (polled < 0 && errno == EINTR)
            continue;
        char answer[64];
        const ssize_t n = ::recv(fd, answer, sizeof answer, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        // Any answer, and a closed connection (which the library sees at once), is no hang.
        return n > 0 ? TBusAnswer::Answers : TBusAnswer::NotProbed;
    }
}

} // namespace

TBusAnswer ProbeSessionBus(const std::string& address, int timeoutMs)
{
    const TClock::time_point deadline = TClock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t start = 0;
    while (start < address.size()) {
        std::size_t end = address.find(';', start);
        if (end == std::string::npos)
            end = address.size();
        const std::string entry = address.substr(start, end - start);
        start = end + 1;
        sockaddr_un socketAddress{};
        socklen_t length = 0;
        if (!SocketAddressOf(entry, socketAddress, length))
            continue;
        platform::TFileDescriptor fd(
            ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!fd)
            return TBusAnswer::NotProbed;
        if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&socketAddress), length) != 0) {
            // A full queue: a bus that takes no connections, and a blocking connect would wait.
            if (errno == EAGAIN)
                return TBusAnswer::Silent;
            continue; // the library tries the next address too
        }
        return AskBus(fd.Get(), deadline);
    }
    return TBusAnswer::NotProbed;
}

bool DropSilentSessionBus(int timeoutMs)
{
    std::string address;
    if (const char* set = std::getenv("DBUS_SESSION_BUS_ADDRESS"); set != nullptr && *set != 0) {
        address = set;
    } else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
               runtime != nullptr && *runtime == '/') {
        // The bus library's own choice when no address is set.
        address = std::string("unix:path=") + runtime + "/bus";
    }
    if (address.empty() || ProbeSessionBus(address, timeoutMs) != TBusAnswer::Silent)
        return false;
    std::fprintf(stderr,
                 "Quillet: the session bus (%s) does not answer; going on without it, so no "
                 "desktop notifications\n",
                 address.c_str());
    // Not unset: the bus library would then try the default socket or start a bus of its own.
    // An address of an unknown kind fails at once.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    return true;
}
