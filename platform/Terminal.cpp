// SPDX-License-Identifier: MIT
#include "platform/Terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

bool IsTerminal(std::FILE* file)
{
    return ::isatty(::fileno(file)) == 1;
}

int TerminalColumns(std::FILE* file)
{
    winsize size{};
    if (::ioctl(::fileno(file), TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

void CloseStandardStreams()
{
    // Flushing comes first: text still in the stdio buffers would have no open descriptor to go to
    // once the two below are closed.
    std::fflush(stdout);
    std::fflush(stderr);
    ::close(STDOUT_FILENO);
    ::close(STDERR_FILENO);
}

} // namespace platform
