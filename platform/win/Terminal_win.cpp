// SPDX-License-Identifier: MIT
#include "platform/Terminal.h"

#include "platform/fs/win/WinHandles.h"

#include <io.h>

namespace platform {

bool IsTerminal(std::FILE* file)
{
    return file != nullptr && ::_isatty(::_fileno(file)) != 0;
}

// Returns 0 when there is no width to report.
int TerminalColumns(std::FILE* file)
{
    if (!IsTerminal(file))
        return 0;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
    if (!::GetConsoleScreenBufferInfo(h, &info))
        return 0;
    // Both edges are inclusive: columns 0 to 119 give 119 - 0 + 1 = 120.
    return info.srWindow.Right - info.srWindow.Left + 1;
}

void CloseStandardStreams()
{
    // Flush first: text still buffered has nowhere to go once descriptors 1 and 2 are closed.
    std::fflush(stdout);
    std::fflush(stderr);
    ::_close(1);
    ::_close(2);
}

} // namespace platform
