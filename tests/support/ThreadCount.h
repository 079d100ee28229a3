// SPDX-License-Identifier: MIT
#pragma once

#include <dirent.h>

// The threads this process runs now (an ended one may take a moment to leave the count).
inline int ThreadCount()
{
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (const dirent* e = ::readdir(d))
            n += e->d_name[0] != '.';
        ::closedir(d);
    }
    return n;
}
