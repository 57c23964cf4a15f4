// One line of a clock punch file, and the two records a punch becomes.
//
// The clock's software writes one punch per line in 28 fixed columns:
//
//     01234 05/03/2011 07:58
//     ^card ^day/month/year ^hh:mm
//
// A line is taken as a punch only when its card, day, month, year, hour and minute hold
// digits (after optional leading blanks), its date exists in the calendar and its time of day
// does. Anything else (an empty line, a trailer, a garbled line) is no punch: storing it would
// give some employee a punch that nobody made.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/data/file_manager.h"
#include "platform/data/layout.h"

namespace attendance {

// Why a line is no punch.
enum class LineFault {
    None,
    Empty,   // nothing but blanks
    Card,    // the card number is not a number
    Day,     // day, month or year not a number
    Month,
    Year,
    Date,    // no such day in the calendar (31/02, month 13, a year before 1801)
    Hour,    // hour not a number or past 23
    Minute,  // minute not a number or past 59
};

std::string_view lineFaultName(LineFault fault);

struct ClockPunch {
    std::int64_t card = 0;
    int day = 0;
    int month = 0;
    int year = 0;
    int hour = 0;
    int minute = 0;
    std::string date;  // day, month and year with leading zeros and the clock's separators ("05/03/2011")
    std::string time;  // hour and minute with leading zeros and the clock's separator ("07:58")
};

// Reads a line (the record's text; a shorter text counts as blank-padded).
LineFault readClockLine(std::string_view line, ClockPunch& punch);

// Payroll records hold a card of four digits, a year of the 2000s as two digits and a clock of
// one digit: a punch outside these has no payroll record.
bool fitsPayroll(const ClockPunch& punch, int clock);

// HISRELOJ's row for a punch: the buffer is cleared and filled (HIS:HIS_id is left 0 for the
// file manager to number).
void fillPunchRow(const ClockPunch& punch, int clock, int employee, data::Record& his);

// The payroll punch record; false (buffer untouched) when the punch does not fit it.
bool fillPayrollPunch(const ClockPunch& punch, int clock, data::Record& rel);

// The card look-up through TAR:IX_Reloj_Tarjeta.
//
// Card codes are kept in a 16-bit field: the card form stores codes 32768 to 65535 in those 16
// bits, so such a code is matched as the stored bits read without sign. A card number above
// 65535 cannot be stored at all and belongs to nobody: it must not match whichever card shares
// its low 16 bits.
enum class CardLookup { Found, NoCard, Failed };
CardLookup findCardHolder(data::FileManager& tarjeta, int clock, std::int64_t card, int& employee);

}  // namespace attendance
