// Dates and times of the runtime's calendar.
//
// A date is a day number: day 4 is 1 January 1801 and day 36161 is 30 December 1899, so that
// day % 7 is 0 on a Sunday and 1 on a Monday. Day 0 (and below) is no date.
// A time is hundredths of a second since midnight plus one: 1 is 00:00:00.00, 0 is no time,
// 8640001 is the end of the day (24:00).
#pragma once

#include <cstdint>
#include <string>

namespace core {

using Date = std::int32_t;
using Time = std::int32_t;

constexpr Time kEndOfDay = 8640001;
// The last date with a four-digit year, 31 December 9999.
constexpr Date kLastDate = 2994626;

struct CivilDate {
    int year = 0;
    int month = 0;
    int day = 0;
};

// The proleptic Gregorian calendar, which every date of the program counts in.
constexpr bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
// The days of `month` (1..12) in `year`.
int daysInMonth(int year, int month);
// Days since 1 January 1970 of a date (month 1..12, day 1..31), and the date of such a count.
constexpr std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yoe = year - era * 400;
    const std::int64_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}
CivilDate civilFromDays(std::int64_t days);

// DATE(month, day, year): months and days outside their range roll over into the next or
// previous month or year (DATE(13,1,2020) is 1 January 2021, DATE(3,0,2020) is 29 February
// 2020). A year below 100 is placed in the window from the current year minus 80 to the
// current year plus 19. DATE(0,0,0) is 0. A result before 1 January 1801 is 0.
Date makeDate(int month, int day, int year);
// The same with an explicit current year for the two-digit window (for tests and for callers
// that must not depend on the clock).
Date makeDate(int month, int day, int year, int currentYear);

// The calendar date of a day number; {0,0,0} for day numbers below 4 (no date).
CivilDate civilFromDate(Date d);
int yearOf(Date d);
int monthOf(Date d);
int dayOf(Date d);
// 0 Sunday .. 6 Saturday.
int weekdayOf(Date d);

// A two-digit year placed in the window current-80 .. current+19; four-digit years unchanged.
int expandYear(int year, int currentYear);

// Time from its parts; hours 0..24.
Time makeTime(int hours, int minutes, int seconds = 0, int hundredths = 0);
int hourOf(Time t);
int minuteOf(Time t);
int secondOf(Time t);

// The workstation's clock.
Date today();
Time clockTime();

// The hours-and-minutes text of a signed number of minutes: 90 gives "1:30", -5 gives
// "-0:05", 0 gives "0:00".
std::string hoursMinutesText(int minutes);

// A span of time whose end lies before its start keeps a marker as its minutes: 9999, or
// -9999 for a span counted negative. It is no length: it counts 0 in any total or balance
// and reads as seven question marks.
inline constexpr int kReversedSpanMinutes = 9999;
inline constexpr const char* kReversedSpanText = "???????";
bool reversedSpan(int minutes);
// What a span's minutes count in a total: 0 for the marker, otherwise the minutes.
int countedMinutes(int minutes);
// The marker's text for the marker, otherwise hoursMinutesText().
std::string spanText(int minutes);

}  // namespace core
