/*
 * Checks the day-number calendar and the time-of-day encoding. Dates are day counts in which 1
 * January 1801 is day 4 and 0 means no date. makeDate rolls months and days that are out of range
 * into neighbouring months and years, and it widens two-digit years through a window that moves
 * with the current year. Times count hundredths of a second plus one, up to kEndOfDay. The last
 * test checks today() and clockTime() against two readings of the local clock taken around them.
 */
#include "platform/core/datetime.h"

#include <chrono>

#include <gtest/gtest.h>

#include <climits>
#include <ctime>
#include <string>

namespace core {
namespace {

// One calendar fact: a day number and the year, month, day of month and weekday it must decode to.
struct CalendarCase {
    Date day;
    int year, month, dayOfMonth;
    int weekday;  // 0 Sunday
};

TEST(DateTest, DayNumbersMatchTheCalendarBothWays) {
    // Because day 4 is a Thursday, the day number mod 7 is the weekday itself. For example, 61730
    // = 7 × 8818 + 4 gives Thursday for 1 January 1970.
    const CalendarCase cases[] = {
        {4, 1801, 1, 1, 4},           // first day, a Thursday
        {36161, 1899, 12, 30, 6},     // Saturday
        {36221, 1900, 2, 28, 3},      // 1900 is no leap year: 28 Feb is followed by 1 March
        {36222, 1900, 3, 1, 4},
        {61730, 1970, 1, 1, 4},
        {72687, 2000, 1, 1, 6},
        {81483, 2024, 1, 31, 3},
        {81512, 2024, 2, 29, 4},
        {kLastDate, 9999, 12, 31, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        // Every year here has four digits, so the current year of 2024 passed in never changes the
        // result.
        EXPECT_EQ(makeDate(c.month, c.dayOfMonth, c.year, 2024), c.day);
        const CivilDate civil = civilFromDate(c.day);
        EXPECT_EQ(civil.year, c.year);
        EXPECT_EQ(civil.month, c.month);
        EXPECT_EQ(civil.day, c.dayOfMonth);
        EXPECT_EQ(yearOf(c.day), c.year);
        EXPECT_EQ(monthOf(c.day), c.month);
        EXPECT_EQ(dayOf(c.day), c.dayOfMonth);
        EXPECT_EQ(weekdayOf(c.day), c.weekday);
        // This ties weekdayOf to the raw number, so the weekday needs no table.
        EXPECT_EQ(c.day % 7, c.weekday);
    }
}

TEST(DateTest, EveryDayFollowsItsPredecessor) {
    // Walk two centuries day by day: the calendar must advance by exactly one day each time.
    Date d = makeDate(1, 1, 1890, 2024);
    CivilDate prev = civilFromDate(d);
    // The walk covers 1900 and 2100, which are not leap years, and 2000, which is.
    for (++d; d < makeDate(1, 1, 2110, 2024); ++d) {
        const CivilDate c = civilFromDate(d);
        // A day may only follow the one before it in three ways: the next day of the month, the
        // first of the next month, or 1 January after 31 December.
        const bool nextDay = c.year == prev.year && c.month == prev.month && c.day == prev.day + 1;
        const bool nextMonth = c.year == prev.year && c.month == prev.month + 1 && c.day == 1;
        const bool nextYear = c.year == prev.year + 1 && c.month == 1 && c.day == 1 && prev.month == 12 &&
                              prev.day == 31;
        ASSERT_TRUE(nextDay || nextMonth || nextYear) << d;
        // Each decoded date must also encode back to the same number.
        ASSERT_EQ(makeDate(c.month, c.day, c.year, 2024), d);
        prev = c;
    }
}

// One makeDate call, given with the current year that places the two-digit window, together with
// the parts it must decode to.
struct DateRuleCase {
    const char* what;
    int month, day, year, currentYear;
    int expectYear, expectMonth, expectDay;  // 0,0,0 for no date
};

TEST(DateTest, DateRules) {
    // Worked examples: month 13 of 2020 becomes January 2021, and day 0 of March 2020 becomes 29
    // February. With 2024 as the current year, two-digit years fall in 1944..2043. With 2050 they
    // fall in 1970..2069.
    const DateRuleCase cases[] = {
        {"month 13 is January of the next year", 13, 1, 2020, 2024, 2021, 1, 1},
        {"month 25 two years on", 25, 1, 2020, 2024, 2022, 1, 1},
        {"month 0 is December before", 0, 1, 2021, 2024, 2020, 12, 1},
        {"month -1 is November before", -1, 1, 2021, 2024, 2020, 11, 1},
        {"day 0 is the last day of the month before", 3, 0, 2020, 2024, 2020, 2, 29},
        {"day 0 of March 1900 (not a leap year)", 3, 0, 1900, 2024, 1900, 2, 28},
        {"day 0 of March 2000 (leap year)", 3, 0, 2000, 2024, 2000, 2, 29},
        {"day 0 of January", 1, 0, 2021, 2024, 2020, 12, 31},
        {"negative day", 1, -1, 2021, 2024, 2020, 12, 30},
        {"30 February rolls into March", 2, 30, 2021, 2024, 2021, 3, 2},
        {"29 February 1900 is 1 March", 2, 29, 1900, 2024, 1900, 3, 1},
        {"29 February 2000 exists", 2, 29, 2000, 2024, 2000, 2, 29},
        {"day 366 of a leap year", 1, 366, 2020, 2024, 2020, 12, 31},
        {"two-digit year at the top of the window", 1, 1, 43, 2024, 2043, 1, 1},
        {"two-digit year at the bottom of the window", 1, 1, 44, 2024, 1944, 1, 1},
        {"year 0 is 2000", 1, 1, 0, 2024, 2000, 1, 1},
        {"year 99", 1, 1, 99, 2024, 1999, 1, 1},
        {"window moves with the current year (top)", 6, 15, 69, 2050, 2069, 6, 15},
        {"window moves with the current year (bottom)", 6, 15, 70, 2050, 1970, 6, 15},
        {"four-digit years stay", 1, 1, 1944, 2050, 1944, 1, 1},
        {"DATE(0,0,0) is no date", 0, 0, 0, 2024, 0, 0, 0},
        {"before 1 January 1801 is no date", 12, 31, 1800, 2024, 0, 0, 0},
        {"first day", 1, 1, 1801, 2024, 1801, 1, 1},
        {"after 9999 is no date", 1, 1, 10000, 2024, 0, 0, 0},
        {"huge month does not overflow", INT_MAX, 1, 2020, 2024, 0, 0, 0},
        {"huge negative day", 1, INT_MIN, 2020, 2024, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Date d = makeDate(c.month, c.day, c.year, c.currentYear);
        // An expected year of 0 marks rows in which makeDate must return 0, the no-date value.
        if (c.expectYear == 0) {
            EXPECT_EQ(d, 0);
            continue;
        }
        const CivilDate civil = civilFromDate(d);
        EXPECT_EQ(civil.year, c.expectYear);
        EXPECT_EQ(civil.month, c.expectMonth);
        EXPECT_EQ(civil.day, c.expectDay);
    }
}

// February's length is checked three ways: the gap between 1 March and 1 February, daysInMonth,
// and isLeapYear. The rows cover the century and 400-year rules.
TEST(DateTest, LeapYears) {
    const struct {
        int year;
        int februaryDays;
    } cases[] = {{1900, 28}, {2000, 29}, {2004, 29}, {2023, 28}, {2100, 28}, {2400, 29}};
    for (const auto& c : cases) {
        EXPECT_EQ(makeDate(3, 1, c.year, 2024) - makeDate(2, 1, c.year, 2024), c.februaryDays) << c.year;
        EXPECT_EQ(daysInMonth(c.year, 2), c.februaryDays) << c.year;
        EXPECT_EQ(isLeapYear(c.year), c.februaryDays == 29) << c.year;
    }
}

TEST(DateTest, MonthLengthsAndDayCountsAgreeWithTheDayNumbers) {
    // The last year is 9998 so that December's month + 1 stays in range. Year 10000 gives no date.
    for (int year : {1801, 1900, 1969, 1970, 2000, 2023, 2024, 2100, 9998}) {
        for (int month = 1; month <= 12; ++month) {
            SCOPED_TRACE(std::to_string(year) + "-" + std::to_string(month));
            const Date first = makeDate(month, 1, year, 2024);
            EXPECT_EQ(daysInMonth(year, month), makeDate(month + 1, 1, year, 2024) - first);
            // Days since 1970 step with the day numbers and come back as the same date.
            const std::int64_t days = daysFromCivil(year, month, 1);
            // Days since 1970 and Date numbers must differ by a constant, so their differences
            // match. daysFromCivil(1970, 1, 1) is 0.
            EXPECT_EQ(days - daysFromCivil(1970, 1, 1), first - makeDate(1, 1, 1970, 2024));
            // This lands on the last day of the month and must decode back into the same month.
            const CivilDate back = civilFromDays(days + daysInMonth(year, month) - 1);
            EXPECT_EQ(back.year, year);
            EXPECT_EQ(back.month, month);
            EXPECT_EQ(back.day, daysInMonth(year, month));
        }
    }
    EXPECT_EQ(daysFromCivil(1970, 1, 1), 0);
    EXPECT_EQ(daysFromCivil(1969, 12, 31), -1);
}

TEST(DateTest, NoDateHasNoCalendarParts) {
    // Numbers below day 4 and negative numbers are not dates and decode to all-zero parts.
    for (Date d : {0, 3, -5}) {
        const CivilDate c = civilFromDate(d);
        EXPECT_EQ(c.year, 0);
        EXPECT_EQ(c.month, 0);
        EXPECT_EQ(c.day, 0);
    }
}

TEST(DateTest, ExpandYearWindow) {
    EXPECT_EQ(expandYear(24, 2024), 2024);
    EXPECT_EQ(expandYear(43, 2024), 2043);
    EXPECT_EQ(expandYear(44, 2024), 1944);
    EXPECT_EQ(expandYear(1850, 2024), 1850);
    // With 1999 as the current year the window is 1919..2018, so 5 becomes 2005 and 19 becomes
    // 1919.
    EXPECT_EQ(expandYear(5, 1999), 2005);   // 1919 .. 2018
    EXPECT_EQ(expandYear(19, 1999), 1919);
}

TEST(TimeTest, PartsAndAnchors) {
    // The plus-one shift leaves 0 free. Midnight itself encodes as 1.
    EXPECT_EQ(makeTime(0, 0), 1);
    EXPECT_EQ(makeTime(24, 0), kEndOfDay);
    const Time t = makeTime(13, 45, 30, 50);
    // 13:45:30.50 is 4680000 + 270000 + 3000 + 50 + 1 = 4953051.
    EXPECT_EQ(t, 13 * 360000 + 45 * 6000 + 30 * 100 + 50 + 1);
    EXPECT_EQ(hourOf(t), 13);
    EXPECT_EQ(minuteOf(t), 45);
    EXPECT_EQ(secondOf(t), 30);
    EXPECT_EQ(hourOf(kEndOfDay), 24);
    EXPECT_EQ(minuteOf(kEndOfDay), 0);
    EXPECT_EQ(hourOf(0), 0);
    EXPECT_EQ(hourOf(makeTime(23, 59, 59, 99)), 23);
    EXPECT_EQ(secondOf(makeTime(23, 59, 59, 99)), 59);
}

TEST(TimeTest, HoursMinutesText) {
    const struct {
        int minutes;
        const char* text;
    } cases[] = {
        {90, "1:30"},   {-5, "-0:05"},  {-65, "-1:05"},   {0, "0:00"},     {60, "1:00"},
        {-60, "-1:00"}, {59, "0:59"},   {1439, "23:59"},  {6000, "100:00"},
        {INT_MIN, "-35791394:08"},      {INT_MAX, "35791394:07"},
    };
    // Negative values get a sign in front of the magnitude. INT_MIN does not overflow: 2147483648
    // minutes is 35791394 hours and 8 minutes.
    for (const auto& c : cases) EXPECT_EQ(hoursMinutesText(c.minutes), c.text) << c.minutes;
}

// Exactly ±9999 prints as question marks and counts as 0 minutes. The neighbouring values, such as
// 9998 (166:38) and -10000, print and count as they are.
TEST(TimeTest, AReversedSpanReadsAsQuestionMarksAndCountsNothing) {
    const struct {
        int minutes;
        const char* text;
        int counted;
    } cases[] = {
        {9999, "???????", 0}, {-9999, "???????", 0}, {9998, "166:38", 9998}, {-10000, "-166:40", -10000},
        {-61000, "-1016:40", -61000}, {-61, "-1:01", -61}, {0, "0:00", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(spanText(c.minutes), c.text) << c.minutes;
        EXPECT_EQ(countedMinutes(c.minutes), c.counted) << c.minutes;
    }
}

TEST(ClockTest, TodayAndClockTimeFollowTheLocalClock) {
    // std::time() reads a coarse clock that can lag the precise one by a tick, so the test
    // reads the same clock as the program does.
    auto localDate = [] {
        const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
        std::tm tm{};
        localtime_r(&now, &tm);
        return tm;
    };
    // The two readings bracket the calls, so midnight may pass between them. The date must then
    // match one of the two days.
    const std::tm before = localDate();
    const Date d = today();
    const Time t = clockTime();
    const std::tm after = localDate();

    const Date dayBefore = makeDate(before.tm_mon + 1, before.tm_mday, before.tm_year + 1900);
    const Date dayAfter = makeDate(after.tm_mon + 1, after.tm_mday, after.tm_year + 1900);
    EXPECT_TRUE(d == dayBefore || d == dayAfter);

    const int secBefore = before.tm_hour * 3600 + before.tm_min * 60 + before.tm_sec;
    const int secAfter = after.tm_hour * 3600 + after.tm_min * 60 + after.tm_sec;
    // Undoing the plus-one shift and dividing by 100 gives whole seconds since midnight.
    const int sec = (t - 1) / 100;
    ASSERT_GE(t, 1);
    ASSERT_LT(t, kEndOfDay);
    // Across midnight, secAfter is below secBefore and no range could hold, so the check is
    // skipped.
    if (secBefore <= secAfter) {  // not across midnight
        EXPECT_GE(sec, secBefore);
        EXPECT_LE(sec, secAfter);
    }
}

}  // namespace
}  // namespace core
