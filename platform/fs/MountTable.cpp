// SPDX-License-Identifier: MIT
#include "platform/fs/MountTable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/sysmacros.h>

namespace platform {

// Scans the mount table line by line, compares the device numbers, and on the first match splits
// out type, source and options.
bool FindMount(std::uint64_t device, TMountEntry& entry, const char* mountInfo)
{
    std::FILE* table = std::fopen(mountInfo, "re");
    if (table == nullptr)
        return false;
    bool found = false;
    char* line = nullptr;
    std::size_t capacity = 0;
    while (!found && ::getline(&line, &capacity, table) > 0) {
        unsigned major = 0;
        unsigned minor = 0;
        if (std::sscanf(line, "%*u %*u %u:%u", &major, &minor) != 2 ||
            makedev(major, minor) != device)
            continue;
        // The number of optional fields before the separator varies, so it is searched for, not
        // counted to.
        const char* rest = std::strstr(line, " - ");
        if (rest == nullptr)
            break;
        // Type, source and options, each without blanks (the table escapes them as \040).
        std::string fields[3];
        const char* at = rest + 3;
        for (std::string& field : fields) {
            while (*at == ' ')
                ++at;
            // Stopping at the newline too leaves later fields empty on a short line.
            while (*at != 0 && *at != ' ' && *at != '\n')
                field += *at++;
        }
        entry = {fields[0], fields[1], fields[2]};
        found = true;
    }
    // getline() reuses and grows one buffer, which must be freed even when nothing was read.
    std::free(line);
    std::fclose(table);
    return found;
}

} // namespace platform
