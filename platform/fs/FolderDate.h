// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// Formats a Unix time as the local calendar date "mm/dd/yyyy" into `out` and returns its text.
// Dates that the packed two-second file date cannot hold (before 1980 or after 2107) give an
// empty text. Thread-safe.
std::string_view FormatFolderDate(std::int64_t unixSeconds, char (&out)[11]);

} // namespace platform
