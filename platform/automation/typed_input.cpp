/*
 * Decides what a typed cell entry means, and converts between calendar dates and 1900-system
 * serial day numbers. interpretTypedInput trims the text and tries a fixed order of readings. It
 * tries plain digits, then TRUE/FALSE, then a number that may have a sign, parentheses, a percent
 * sign, thousands commas, decimals or an exponent. After that it tries a month/day date with an
 * optional year and time, then a bare time. The first reading that matches sets the kind, the
 * value and the display format; anything else stays Text. Dates and times come back as serial
 * days, with the time of day as a fraction of a day.
 */
#include "platform/automation/typed_input.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <strings.h>

#include "platform/core/datetime.h"

namespace automation {
namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// An unsigned whole number of 1 to `maxDigits` digits at `s[i]`.
bool readUnsigned(std::string_view s, std::size_t& i, int maxDigits, int& out) {
    const std::size_t start = i;
    out = 0;
    while (i < s.size() && digit(s[i]) && static_cast<int>(i - start) < maxDigits) out = out * 10 + (s[i++] - '0');
    // The read fails if another digit follows the limit, so with a limit of 2 the text "123" is
    // rejected and not read as 12.
    return i > start && !(i < s.size() && digit(s[i]));
}

// A plain number: digits with optional thousands commas (groups of three), a decimal point,
// an exponent. Sets the format it brings.
bool readNumber(std::string_view t, double& value, std::string_view& format) {
    std::size_t i = 0;
    bool grouped = false, decimals = false, exponent = false;
    std::string digits;
    digits.reserve(t.size());
    int groupLen = -1;  // digits since the last comma (-1: no comma yet)
    int leading = 0;
    while (i < t.size() && (digit(t[i]) || t[i] == ',')) {
        if (t[i] == ',') {
            // A comma needs digits before it, exactly three digits since any earlier comma, and at
            // most three digits before the first comma. "1,234,567" passes, while ",123",
            // "1234,567" and "12,34,567" fail.
            if (leading == 0 || (groupLen >= 0 && groupLen != 3) || (groupLen < 0 && leading > 3)) return false;
            grouped = true;
            groupLen = 0;
        } else {
            digits += t[i];
            ++leading;
            if (groupLen >= 0) ++groupLen;
        }
        ++i;
    }
    // The last group must also have three digits, so "12,34" fails here.
    if (grouped && groupLen != 3) return false;
    if (i < t.size() && t[i] == '.') {
        digits += '.';
        ++i;
        while (i < t.size() && digit(t[i])) {
            digits += t[i++];
            decimals = true;
        }
    }
    // An empty body or a lone point is not a number; other forms such as "5." or ".5" go on to
    // from_chars.
    if (digits.empty() || digits == ".") return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        std::size_t j = i + 1;
        std::string e = "e";
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) e += t[j++];
        const std::size_t ds = j;
        while (j < t.size() && digit(t[j])) e += t[j++];
        // An exponent needs at least one digit and is refused after thousands commas.
        if (j == ds || grouped) return false;
        digits += e;
        exponent = true;
        i = j;
    }
    if (i != t.size()) return false;
    auto r = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (r.ec != std::errc() || !std::isfinite(value)) return false;
    // For example, "1,234.5" gives 1234.5 with "#,##0.00", while plain "12.5" leaves the format
    // empty.
    format = exponent ? "0.00E+00" : grouped ? (decimals ? "#,##0.00" : "#,##0") : "";
    return true;
}

bool readTime(std::string_view t, double& fraction, std::string_view& format) {
    std::size_t i = 0;
    int h, m, s = 0;
    if (!readUnsigned(t, i, 2, h) || i >= t.size() || t[i] != ':') return false;
    ++i;
    if (!readUnsigned(t, i, 2, m) || m > 59) return false;
    bool seconds = false;
    if (i < t.size() && t[i] == ':') {
        ++i;
        if (!readUnsigned(t, i, 2, s) || s > 59) return false;
        seconds = true;
    }
    std::string_view rest = trim(t.substr(i));
    bool ampm = false;
    if (!rest.empty()) {
        // The match is case-insensitive and then requires exactly two characters, so "am" and "PM"
        // pass while "A" and "AMX" fail.
        if (strncasecmp(rest.data(), "AM", rest.size()) == 0 && rest.size() == 2) {
            // With AM or PM the hour must be 1 to 12; 12 AM becomes hour 0 and 12 PM stays 12.
            if (h == 0 || h > 12) return false;
            if (h == 12) h = 0;
            ampm = true;
        } else if (strncasecmp(rest.data(), "PM", rest.size()) == 0 && rest.size() == 2) {
            if (h == 0 || h > 12) return false;
            if (h != 12) h += 12;
            ampm = true;
        } else {
            return false;
        }
    }
    if (h > 23) return false;
    // For example, "9:05 pm" gives hour 21 and a fraction of 75900/86400, about 0.8785, with the
    // format "h:mm AM/PM".
    fraction = (h * 3600 + m * 60 + s) / 86400.0;
    format = ampm ? (seconds ? "h:mm:ss AM/PM" : "h:mm AM/PM") : (seconds ? "h:mm:ss" : "h:mm");
    return true;
}

bool readDate(std::string_view t, int currentYear, double& serial, std::string_view& format) {
    std::size_t i = 0;
    int m, d, y = currentYear;
    if (!readUnsigned(t, i, 2, m) || i >= t.size() || (t[i] != '/' && t[i] != '-')) return false;
    const char sep = t[i++];
    if (!readUnsigned(t, i, 2, d)) return false;
    bool withYear = false;
    if (i < t.size() && t[i] == sep) {
        ++i;
        const std::size_t ys = i;
        if (!readUnsigned(t, i, 4, y)) return false;
        const std::size_t len = i - ys;
        // One- and two-digit years below 30 go to the 2000s and the rest to the 1900s: "3/4/29" is
        // 2029 and "3/4/30" is 1930. A three-digit year fails.
        if (len == 2 || len == 1) y += y < 30 ? 2000 : 1900;
        else if (len != 4) return false;
        withYear = true;
    }
    if (m < 1 || m > 12 || y < 1900 || y > 9999 || d < 1 || d > core::daysInMonth(y, m)) return false;
    double time = 0;
    std::string_view timeFormat;
    std::string_view rest = trim(t.substr(i));
    if (!rest.empty()) {
        // Only a space may come directly after the last date field.
        if (i < t.size() && t[i] != ' ') return false;
        if (!readTime(rest, time, timeFormat)) return false;
    }
    serial = serialDay(y, m, d) + time;
    if (serial <= 0) return false;
    // A date without a year takes currentYear and shows as "d-mmm". Any time of day forces
    // "m/d/yyyy h:mm", even when seconds or AM/PM were typed.
    format = !rest.empty() ? std::string_view("m/d/yyyy h:mm") : withYear ? std::string_view("m/d/yyyy")
                                                                         : std::string_view("d-mmm");
    return true;
}

}  // namespace

double serialDay(int year, int month, int day) {
    // For example, 1 January 1900 is 2 days after the base, minus one gives serial 1. 1 March 1900
    // is 61 with no correction, which leaves 60 for the nonexistent day.
    const std::int64_t days = core::daysFromCivil(year, month, day) - core::daysFromCivil(1899, 12, 30);
    // The 1900 system counts a 29 February 1900 that never was: days before March 1900 are one less.
    if (year == 1900 && month <= 2) return static_cast<double>(days - 1);
    return static_cast<double>(days);
}

void dateOfSerial(double serial, int& year, int& month, int& day) {
    std::int64_t z = static_cast<std::int64_t>(std::floor(serial));
    // This undoes serialDay's shift: serial 1 is 1 January 1900, serial 59 is 28 February, and
    // serial 60 (the nonexistent 29 February) comes out as 1 March.
    if (z < 61) ++z;  // before the phantom leap day
    const core::CivilDate date = core::civilFromDays(z + core::daysFromCivil(1899, 12, 30));
    year = date.year;
    month = date.month;
    day = date.day;
}

TypedInput interpretTypedInput(std::string_view text, int currentYear) {
    TypedInput r;
    const std::string_view t = trim(text);
    // An empty string returns the default result, while whitespace alone counts as Text.
    if (text.empty()) return r;
    r.kind = TypedInput::Text;
    if (t.empty()) return r;
    // The commonest input, plain digits ("0012" too): the whole number itself, in General.
    // Fifteen digits at the most stay exact as a double.
    if (t.size() <= 15 && std::all_of(t.begin(), t.end(), digit)) {
        std::int64_t n = 0;
        for (char c : t) n = n * 10 + (c - '0');
        r.kind = TypedInput::Number;
        r.number = static_cast<double>(n);
        return r;
    }
    if (t.size() == 4 && strncasecmp(t.data(), "TRUE", 4) == 0) {
        r.kind = TypedInput::Bool;
        r.flag = true;
        return r;
    }
    if (t.size() == 5 && strncasecmp(t.data(), "FALSE", 5) == 0) {
        r.kind = TypedInput::Bool;
        return r;
    }
    // A number: sign or parentheses, an optional percent sign.
    std::string_view body = t;
    bool negative = false;
    // Parentheses mean a negative number: "(12)" gives -12. Requiring more than two characters
    // keeps "()" out.
    if (body.size() > 2 && body.front() == '(' && body.back() == ')') {
        negative = true;
        body = body.substr(1, body.size() - 2);
    } else if (!body.empty() && (body.front() == '-' || body.front() == '+')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    bool percent = false;
    // The percent sign is removed inside any sign or parentheses, so "(5%)" gives -0.05.
    if (!body.empty() && body.back() == '%') {
        percent = true;
        body.remove_suffix(1);
    }
    double v;
    std::string_view format;
    if (readNumber(body, v, format)) {
        r.kind = TypedInput::Number;
        r.number = (negative ? -v : v) / (percent ? 100.0 : 1.0);
        // The percent format keeps two decimals only when the text had a point: "12.5%" gives
        // 0.125 with "0.00%".
        r.format = percent ? (body.find('.') != std::string_view::npos ? "0.00%" : "0%") : format;
        return r;
    }
    // Dates and times read the whole trimmed text. "3-4", which fails as a number, becomes 4 March
    // of currentYear with "d-mmm". "12:30" fails as a date because ':' is not a date separator,
    // and is then read as a time.
    if (readDate(t, currentYear, v, format) || readTime(t, v, format)) {
        r.kind = TypedInput::Number;
        r.number = v;
        r.format = format;
        return r;
    }
    // Text that no reader accepts keeps the kind Text and no number.
    return r;
}

}  // namespace automation
