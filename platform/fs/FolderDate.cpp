// SPDX-License-Identifier: MIT
#include "platform/fs/FolderDate.h"

#include <ctime>

namespace platform {

std::string_view FormatFolderDate(std::int64_t unixSeconds, char (&out)[11])
{
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    if (::localtime_r(&t, &local) == nullptr)
        return {};
    const int year = local.tm_year + 1900;
    if (year < 1980 || year > 2107)
        return {};
    const int month = local.tm_mon + 1;
    const int day = local.tm_mday;
    const char digits[] = "0123456789";
    out[0] = digits[month / 10];
    out[1] = digits[month % 10];
    out[2] = '/';
    out[3] = digits[day / 10];
    out[4] = digits[day % 10];
    out[5] = '/';
    out[6] = digits[year / 1000];
    out[7] = digits[year / 100 % 10];
    out[8] = digits[year / 10 % 10];
    out[9] = digits[year % 10];
    out[10] = 0;
    return std::string_view(out, 10);
}

} // namespace platform
