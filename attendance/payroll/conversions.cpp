/*
 * Converts payroll text fields into attendance values: a signed number, a day-month-year date and
 * an active flag of "S" or "N". Each converter returns a neutral value rather than failing: 0 for
 * a number or date that cannot be read, and "S" for any flag that is not a no.
 */
#include <cctype>

#include "attendance/payroll/payroll.h"
#include "platform/core/text.h"

namespace attendance::payroll {

// Reads an optional sign, whole digits and an optional fraction, with spaces trimmed at both ends.
// The fraction is dropped rather than rounded, so " -12.75 " gives -12. Blank text, a bare sign or
// dot ("-", "."), and any other character ("12a", "1.2.3") all give 0.
long long numberFromText(std::string_view text) {
    std::size_t i = 0, n = text.size();
    while (i < n && text[i] == ' ') ++i;
    while (n > i && text[n - 1] == ' ') --n;
    if (i == n) return 0;
    bool negative = false;
    if (text[i] == '-' || text[i] == '+') negative = text[i++] == '-';
    long long value = 0;
    bool digits = false;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) {
        // Digits after the value reaches 10^17 are skipped, so the value never exceeds 10^18 - 1
        // and never overflows a long long. A longer number is cut short instead, for example
        // twenty nines give eighteen nines.
        if (value < 100000000000000000LL) value = value * 10 + (text[i] - '0');
        ++i;
        digits = true;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, digits = true;
    }
    if (!digits || i != n) return 0;
    return negative ? -value : value;
}

// Only the first six characters are read, as DDMMYY. The two-digit year and currentYear go to
// core::makeDate, which places the year in a century. Text that is too short, holds a non-digit,
// or has day 0, month 0 or a month over 12 gives 0.
core::Date dateFromPayroll(std::string_view ddmmyy, int currentYear) {
    if (ddmmyy.size() < 6) return 0;
    for (std::size_t i = 0; i < 6; ++i)
        if (!std::isdigit(static_cast<unsigned char>(ddmmyy[i]))) return 0;
    const int day = (ddmmyy[0] - '0') * 10 + (ddmmyy[1] - '0');
    const int month = (ddmmyy[2] - '0') * 10 + (ddmmyy[3] - '0');
    const int year = (ddmmyy[4] - '0') * 10 + (ddmmyy[5] - '0');
    // There is no upper bound on the day here; the round trip below rejects "310299", because 31
    // February rolls into March.
    if (day < 1 || month < 1 || month > 12) return 0;
    const core::Date d = core::makeDate(month, day, year, currentYear);
    // A day past the month's end would roll into the next month: that is no payroll date.
    const core::CivilDate c = core::civilFromDate(d);
    if (c.day != day || c.month != month) return 0;
    return d;
}

// After core::clip, empty text, "N" or "n" means inactive. Anything else counts as active, so "X"
// or "no" gives "S".
std::string activeFlag(std::string_view payrollFlag) {
    const std::string_view flag = core::clip(payrollFlag);
    if (flag.empty() || flag == "N" || flag == "n") return "N";
    return "S";
}

}  // namespace attendance::payroll
