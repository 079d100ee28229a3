// SPDX-License-Identifier: MIT
#include "platform/fs/FolderDate.h"

#include <ctime>

namespace platform {

namespace {

bool ToLocal(std::time_t t, std::tm& local)
{
#ifdef _WIN32
    return ::localtime_s(&local, &t) == 0;
#else
    return ::localtime_r(&t, &local) != nullptr;
#endif
}

// Which offset from UTC a local time is under; Windows only says whether it is summer time.
long OffsetOf(const std::tm& local)
{
#ifdef _WIN32
    return local.tm_isdst;
#else
    return local.tm_gmtoff;
#endif
}

} // namespace

std::string_view FormatFolderDate(std::int64_t unixSeconds, char (&out)[11])
{
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    if (!ToLocal(t, local))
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

TFolderDay FolderDayOf(std::int64_t unixSeconds)
{
    const TFolderDay single{unixSeconds, unixSeconds + 1};
    const auto offsetAt = [](std::int64_t t, std::tm& local) {
        const std::time_t tt = static_cast<std::time_t>(t);
        return ToLocal(tt, local);
    };
    std::tm local{};
    if (!offsetAt(unixSeconds, local))
        return single;
    const std::int64_t intoDay = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    const TFolderDay day{unixSeconds - intoDay, unixSeconds - intoDay + 86400};
    // Only a day whose two ends see the same offset (and calendar date) is one span: an offset
    // change inside it moves midnight.
    std::tm first{}, last{};
    if (!offsetAt(day.FFrom, first) || !offsetAt(day.FTo - 1, last))
        return single;
    const auto sameDay = [&](const std::tm& t) {
        return OffsetOf(t) == OffsetOf(local) && t.tm_yday == local.tm_yday &&
               t.tm_year == local.tm_year;
    };
    if (!sameDay(first) || !sameDay(last) || first.tm_hour != 0 || first.tm_min != 0 ||
        first.tm_sec != 0)
        return single;
    return day;
}

} // namespace platform
