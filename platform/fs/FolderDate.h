// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// Formats a Unix time as the local calendar date "mm/dd/yyyy" into `out` and returns its text.
// Dates that the packed two-second file date cannot hold (before 1980 or after 2107) give an
// empty text. Thread-safe.
std::string_view FormatFolderDate(std::int64_t unixSeconds, char (&out)[11]);

// The span of Unix times around a given one that FormatFolderDate gives the same text for: the
// local calendar day under the offset in force at that time, checked to hold at both ends (an
// offset change inside the day gives a span of that one second only).
struct TFolderDay
{
    std::int64_t FFrom = 0; // first second of the span
    std::int64_t FTo = 0;   // one past the last
    bool Covers(std::int64_t unixSeconds) const
    {
        return unixSeconds >= FFrom && unixSeconds < FTo;
    }
};
TFolderDay FolderDayOf(std::int64_t unixSeconds);

} // namespace platform
