// What a spreadsheet makes of a text typed into a cell under the US English locale (1033):
// numbers (decimal point, thousands commas, a percent sign, a leading minus or parentheses),
// month/day/year dates, times, TRUE and FALSE, each with the display format it brings along;
// any other text stays text. A formula is never made here.
#pragma once

#include <string>
#include <string_view>

namespace automation {

struct TypedInput {
    enum Kind { Empty, Number, Bool, Text } kind = Empty;
    double number = 0;          // Number: the value (dates and times as serial days since 1899-12-30)
    bool flag = false;          // Bool
    std::string_view format;    // Number: the display format it brings ("" for General)
};

// `currentYear` places a date typed without its year and two-digit years (00-29 is 20xx).
TypedInput interpretTypedInput(std::string_view text, int currentYear);

// The spreadsheet's serial day of a calendar date (1900 date system); 0 when out of range.
double serialDay(int year, int month, int day);
// The calendar date of a serial day (whole part).
void dateOfSerial(double serial, int& year, int& month, int& day);

}  // namespace automation
