/*
 * Converts day numbers and times to and from calendar dates, clock readings and text. makeDate
 * rolls month overflow into the year, widens two-digit years and shifts daysFromCivil's count by
 * kEpochOffset, and civilFromDate reverses that shift before calling civilFromDays. Times are
 * hundredths of a second plus one, and the ±9999 span marker counts as zero.
 */
#include "platform/core/datetime.h"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <ctime>

namespace core {

namespace {

// Day number 4 is 1 January 1801.
constexpr std::int64_t kEpochOffset = 4 - daysFromCivil(1801, 1, 1);
// These compile-time checks tie the offset to the header's reference dates, so a change to
// kEpochOffset or daysFromCivil that moves either date fails the build.
static_assert(daysFromCivil(1899, 12, 30) + kEpochOffset == 36161);
static_assert(daysFromCivil(9999, 12, 31) + kEpochOffset == kLastDate);

// Division rounding toward minus infinity: floorDiv(-1, 12) is -1 where plain division gives 0,
// which makeDate needs for months below 1.
constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// When `when` is given, it receives the same instant the broken-down fields come from, so
// clockTime's hundredths belong to the same second.
std::tm localNow(std::chrono::system_clock::time_point* when = nullptr) {
    const auto now = std::chrono::system_clock::now();
    if (when) *when = now;
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

}  // namespace

// month must be 1..12 because it indexes kDays directly.
int daysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

CivilDate civilFromDays(std::int64_t z) {
    // Shifts the count so that day 0 is 1 March of year 0, which puts each leap day at the end of
    // its year; 1 January 1970 traces as z 719468, era 4, doe 135080, yoe 369, doy 306, mp 10,
    // which gives day 1, month 1, year 1970.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March-based year before, hence the extra one.
    const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    return CivilDate{static_cast<int>(y), m, d};
}

int expandYear(int year, int currentYear) {
    if (year < 0 || year >= 100) return year;
    const int low = currentYear - 80;
    const int lowMod = static_cast<int>(((low % 100) + 100) % 100);
    // For expandYear(25, 2024): low is 1944, lowMod is 44 and y is 1925, which is below low, so
    // the result is 2025; year 50 gives 1950.
    int y = low - lowMod + year;
    if (y < low) y += 100;
    return y;
}

Date makeDate(int month, int day, int year, int currentYear) {
    if (month == 0 && day == 0 && year == 0) return 0;
    const std::int64_t fullYear = expandYear(year, currentYear);
    const std::int64_t m0 = static_cast<std::int64_t>(month) - 1;
    // Month overflow moves into the year: month 13 gives m0 12, one year on and m 1, while month 0
    // gives m0 -1, the year before and m 12.
    const std::int64_t y = fullYear + floorDiv(m0, 12);
    // Years far outside the calendar cannot give a valid day number; stop before the
    // arithmetic could overflow.
    if (y < 1700 || y > 10100) return 0;
    const int m = static_cast<int>(m0 - floorDiv(m0, 12) * 12) + 1;
    // Day overflow needs no extra handling: day 0 of March 2020 lands on 29 February.
    const std::int64_t result = daysFromCivil(y, m, 1) + kEpochOffset + (static_cast<std::int64_t>(day) - 1);
    // A result below day 4 (before 1801) or after 31 December 9999 is no date.
    if (result < 4 || result > kLastDate) return 0;
    return static_cast<Date>(result);
}

Date makeDate(int month, int day, int year) {
    return makeDate(month, day, year, localNow().tm_year + 1900);
}

CivilDate civilFromDate(Date d) {
    if (d < 4) return CivilDate{};
    return civilFromDays(static_cast<std::int64_t>(d) - kEpochOffset);
}

int yearOf(Date d) { return civilFromDate(d).year; }
int monthOf(Date d) { return civilFromDate(d).month; }
int dayOf(Date d) { return civilFromDate(d).day; }

int weekdayOf(Date d) {
    // The double modulo keeps negative day numbers in 0..6.
    return static_cast<int>(((d % 7) + 7) % 7);
}

Time makeTime(int hours, int minutes, int seconds, int hundredths) {
    // The +1 keeps 0 free for no time: 1:30 is 540001, and hourOf gives (540001-1)/360000 = 1.
    return hours * 360000 + minutes * 6000 + seconds * 100 + hundredths + 1;
}

int hourOf(Time t) { return t <= 0 ? 0 : (t - 1) / 360000; }
int minuteOf(Time t) { return t <= 0 ? 0 : ((t - 1) / 6000) % 60; }
int secondOf(Time t) { return t <= 0 ? 0 : ((t - 1) / 100) % 60; }

Date today() {
    const std::tm tm = localNow();
    return makeDate(tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
}

Time clockTime() {
    std::chrono::system_clock::time_point now;
    const std::tm tm = localNow(&now);
    const auto sinceEpoch = now.time_since_epoch();
    const auto hundredths =
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count() % 1000 / 10;
    // A leap second (tm_sec 60) is counted as the last second of its minute.
    const int sec = tm.tm_sec > 59 ? 59 : tm.tm_sec;
    return makeTime(tm.tm_hour, tm.tm_min, sec, static_cast<int>(hundredths));
}

std::string hoursMinutesText(int minutes) {
    const std::int64_t m = minutes;
    const std::int64_t h = m / 60;  // truncates toward zero
    const std::int64_t r = m - 60 * h;
    const std::int64_t absH = h < 0 ? -h : h;
    const std::int64_t absR = r < 0 ? -r : r;
    // Written in one buffer: a list of hours shows one in every row.
    char buffer[32];
    char* at = buffer;
    // The sign comes from m, not h, because h is 0 for -1..-59: -5 gives h 0 and r -5, so the text
    // is "-0:05".
    if (m < 0) *at++ = '-';
    at = std::to_chars(at, buffer + sizeof buffer, absH).ptr;
    *at++ = ':';
    *at++ = static_cast<char>('0' + absR / 10);
    *at++ = static_cast<char>('0' + absR % 10);
    return std::string(buffer, static_cast<std::size_t>(at - buffer));
}

bool reversedSpan(int minutes) { return minutes == kReversedSpanMinutes || minutes == -kReversedSpanMinutes; }

int countedMinutes(int minutes) { return reversedSpan(minutes) ? 0 : minutes; }

std::string spanText(int minutes) { return reversedSpan(minutes) ? kReversedSpanText : hoursMinutesText(minutes); }

}  // namespace core
