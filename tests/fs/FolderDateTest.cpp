// SPDX-License-Identifier: MIT
#include "platform/fs/FolderDate.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

namespace {

// Sets the process time zone for one test and puts the old one back, even on a failure.
class TZoneGuard
{
public:
    // tzset makes the C library take up the new TZ, which localtime_r need not do by itself. The
    // environment belongs to the whole process, so guards that overlap must end in the reverse
    // order of their making.
    explicit TZoneGuard(const char* zone)
    {
        // Copied before setenv runs, because the pointer from getenv may no longer be valid once
        // the variable changes.
        if (const char* old = std::getenv("TZ"))
            FOld = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TZoneGuard()
    {
        // An unset TZ and an empty one mean different things, so a variable that was absent is
        // removed, not set to an empty text.
        if (FOld)
            ::setenv("TZ", FOld->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    // A copy would put the old zone back a second time, at the end of its own life.
    TZoneGuard(const TZoneGuard&) = delete;
    TZoneGuard& operator=(const TZoneGuard&) = delete;

private:
    std::optional<std::string> FOld;
};

std::string Format(std::int64_t unixSeconds)
{
    // A date such as 01/01/1980 takes ten characters, which leaves one over.
    char buffer[11];
    return std::string(platform::FormatFolderDate(unixSeconds, buffer));
}

// Reads the fields as wall-clock time in the zone in force, so the TZoneGuard must be in place
// before the call. Years count from 1900 and months from 0 in std::tm: 2000-02-29 becomes tm_year
// 100, tm_mon 1, tm_mday 29.
std::int64_t LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative value leaves it to mktime to find out whether daylight saving applied; a fixed 0
    // would put summer times an hour off in zones that have it.
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm));
}

class FolderDateInZone : public testing::TestWithParam<const char*>
{
protected:
    // GoogleTest builds a new fixture for each test, so the zone is set before the body runs and
    // put back after it.
    TZoneGuard FZone{GetParam()};
};

TEST_P(FolderDateInZone, GivesTheLocalDateWithinTheHeldRange)
{
    // The edges are tried in the zone's own time: 1979-12-31 23:59:59 gives an empty text, and one
    // second later the date is 01/01/1980.
    const struct
    {
        int FY, FM, FD, FHour, FMin, FSec;
        const char* FExpected;
    } cases[] = {
        {1979, 12, 31, 12, 0, 0, ""},
        {1979, 12, 31, 23, 59, 59, ""},
        {1980, 1, 1, 0, 0, 0, "01/01/1980"},
        {1999, 12, 31, 23, 59, 59, "12/31/1999"},
        {2000, 2, 29, 12, 0, 0, "02/29/2000"},
        {2001, 9, 9, 8, 5, 0, "09/09/2001"},
        {2038, 1, 19, 12, 0, 0, "01/19/2038"},
        {2107, 12, 31, 23, 59, 59, "12/31/2107"},
        {2108, 1, 1, 0, 0, 0, ""},
        {2108, 6, 1, 0, 0, 0, ""},
    };
    for (const auto& c : cases) {
        const std::int64_t t = LocalTime(c.FY, c.FM, c.FD, c.FHour, c.FMin, c.FSec);
        EXPECT_EQ(Format(t), c.FExpected) << c.FY << '-' << c.FM << '-' << c.FD << ' ' << c.FHour
                                          << ':' << c.FMin << ':' << c.FSec;
    }
}

TEST_P(FolderDateInZone, MatchesTheCalendarAcrossTheWholeRange)
{
    // A step that is not a whole number of days lands on every hour of the day in turn.
    const std::int64_t first = LocalTime(1980, 1, 1, 0, 0, 0);
    const std::int64_t last = LocalTime(2107, 12, 31, 23, 59, 59);
    int checked = 0;
    // The step is 262,807 seconds: three days, one hour and seven seconds.
    for (std::int64_t t = first; t <= last; t += 86400 * 3 + 3607) {
        const std::time_t tt = static_cast<std::time_t>(t);
        std::tm local{};
        ASSERT_NE(::localtime_r(&tt, &local), nullptr);
        char expected[32];
        // strftime returns the number of characters written without the terminator, so 10 means a
        // complete date.
        ASSERT_EQ(std::strftime(expected, sizeof expected, "%m/%d/%Y", &local), 10u);
        const std::string got = Format(t);
        ASSERT_EQ(got, expected) << "at " << t;
        ++checked;
    }
    // The range holds 46,751 days, which makes about 15,370 steps. The floor catches a loop that
    // hardly ran, as when mktime fails and gives -1 for the last instant.
    EXPECT_GT(checked, 10000);
}

INSTANTIATE_TEST_SUITE_P(Zones, FolderDateInZone,
                         testing::Values("UTC", "America/New_York", "Asia/Kolkata",
                                         "Pacific/Kiritimati", "Pacific/Pago_Pago"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // A test name may not hold a slash, so America/New_York becomes
                             // America_New_York.
                             std::string name = info.param;
                             for (char& ch : name)
                                 if (ch == '/')
                                     ch = '_';
                             return name;
                         });

TEST(FolderDate, UsesLocalTimeNotUtc)
{
    // Instants whose date differs between UTC and the zone, including both range edges.
    const struct
    {
        const char* FZone;
        std::int64_t FUnix;
        const char* FExpected;
    } cases[] = {
        {"UTC", 1709604000, "03/05/2024"},              // 2024-03-05 02:00 UTC
        {"America/New_York", 1709604000, "03/04/2024"}, // 21:00 the evening before
        {"Asia/Kolkata", 1709604000, "03/05/2024"},
        {"UTC", 1709582400, "03/04/2024"},          // 2024-03-04 20:00 UTC
        {"Asia/Kolkata", 1709582400, "03/05/2024"}, // 01:30 the next morning
        {"America/New_York", 1709582400, "03/04/2024"},
        {"UTC", 315532800, "01/01/1980"},    // 1980-01-01 00:00 UTC
        {"America/New_York", 315532800, ""}, // still 1979 there
        {"UTC", 315532799, ""},
        {"Asia/Kolkata", 315532799, "01/01/1980"}, // already 1980 there
        {"UTC", 4354819199, "12/31/2107"},         // 2107-12-31 23:59:59 UTC
        {"Asia/Kolkata", 4354819199, ""},          // already 2108 there
        {"UTC", 4354819200, ""},
        {"America/New_York", 4354819200, "12/31/2107"}, // still 2107 there
    };
    for (const auto& c : cases) {
        // Made anew for each row, so the zone from before the test is back in place when the next
        // row sets its own.
        TZoneGuard zone(c.FZone);
        EXPECT_EQ(Format(c.FUnix), c.FExpected) << c.FZone << " at " << c.FUnix;
    }
}

// Zones whose offset is not a whole number of quarter hours, and whose changes fall on odd
// minutes: a cache of conversions that trusts the span must give what a fresh conversion gives.
class FolderDaySpan : public testing::TestWithParam<const char*>
{
protected:
    TZoneGuard FZone{GetParam()};
};

TEST_P(FolderDaySpan, EverySecondOfTheSpanHasTheSameDate)
{
    // Three weeks around a late-March change, sampled every 7 minutes and at each span's edges.
    const std::int64_t from = 1711065600; // 2024-03-22 00:00 UTC
    // Belongs to the span held in day; the two must change together, since later seconds of the
    // span are compared with this text.
    std::string cached;
    // Must not cover the first sample as it stands, or that sample would be compared with a text
    // not yet filled.
    platform::TFolderDay day;
    // The extra second makes the step 421 seconds, so the samples do not stay on whole minutes.
    for (std::int64_t t = from; t < from + 21 * 86400; t += 7 * 60 + 1) {
        if (!day.Covers(t)) {
            day = platform::FolderDayOf(t);
            ASSERT_TRUE(day.Covers(t)) << t;
            cached = Format(t);
            ASSERT_EQ(Format(day.FFrom), cached) << "span start of " << t;
            // FTo is the first second past the span, so the last one inside is FTo - 1.
            ASSERT_EQ(Format(day.FTo - 1), cached) << "span end of " << t;
        }
        ASSERT_EQ(cached, Format(t)) << "at " << t;
    }
}

// POSIX zone texts count offsets westward, so ODD-0:07 is seven minutes ahead of UTC. The text
// with a rule changes its clock on the last Sunday of March at 02:03, which in 2024 is the 31st
// and so falls inside the sampled weeks.
INSTANTIATE_TEST_SUITE_P(Zones, FolderDaySpan,
                         testing::Values("UTC0", "ODD-0:07", "ODD+5:53",
                                         "ODD-0:07SUM-1:07,M3.5.0/2:03,M10.5.0/3:03",
                                         "Europe/Berlin", "Australia/Lord_Howe"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name;
                             // isalnum is undefined for a negative char, hence the cast. ODD-0:07
                             // turns into ODD_0_07.
                             for (char ch : std::string(info.param))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

TEST(FolderDate, TimesNoCalendarHoldsGiveNothing)
{
    TZoneGuard zone("UTC");
    // 0 and -1 fall in 1970 and 1969, before the held range. The limits of the type lie so far out
    // that their year does not fit the int in std::tm, so a failing conversion is tried as well.
    for (const std::int64_t t :
         {std::int64_t{0}, std::int64_t{-1}, std::int64_t{-86400LL * 365 * 3000},
          std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()})
        EXPECT_EQ(Format(t), "") << t;
}

} // namespace
