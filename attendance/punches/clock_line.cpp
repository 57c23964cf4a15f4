#include "attendance/punches/clock_line.h"

#include <cstdio>

#include "attendance/dictionary/tables.h"
#include "platform/core/datetime.h"
#include "platform/core/errors.h"

namespace attendance {

namespace {

constexpr std::size_t kLineWidth = 28;

// A numeric column: optional leading blanks, then at least one digit and nothing else.
bool readNumber(std::string_view column, std::int64_t& value) {
    std::size_t i = 0;
    while (i < column.size() && column[i] == ' ') ++i;
    if (i == column.size()) return false;
    value = 0;
    for (; i < column.size(); ++i) {
        const char c = column[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

bool readNumber(std::string_view column, int& value) {
    std::int64_t v = 0;
    if (!readNumber(column, v)) return false;
    value = static_cast<int>(v);
    return true;
}

std::string twoDigits(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

}  // namespace

std::string_view lineFaultName(LineFault fault) {
    switch (fault) {
    case LineFault::None: return "punch";
    case LineFault::Empty: return "empty line";
    case LineFault::Card: return "card";
    case LineFault::Day: return "day";
    case LineFault::Month: return "month";
    case LineFault::Year: return "year";
    case LineFault::Date: return "date";
    case LineFault::Hour: return "hour";
    case LineFault::Minute: return "minute";
    }
    return "?";
}

LineFault readClockLine(std::string_view text, ClockPunch& punch) {
    // The record is 28 characters; a short line is blank-padded, as the file driver reads it.
    std::string line(text.substr(0, std::min(text.size(), kLineWidth)));
    line.resize(kLineWidth, ' ');
    const std::string_view l(line);

    if (l.find_first_not_of(' ') == std::string_view::npos) return LineFault::Empty;
    ClockPunch p;
    if (!readNumber(l.substr(0, 5), p.card)) return LineFault::Card;
    if (!readNumber(l.substr(6, 2), p.day)) return LineFault::Day;
    if (!readNumber(l.substr(9, 2), p.month)) return LineFault::Month;
    if (!readNumber(l.substr(12, 4), p.year)) return LineFault::Year;
    // The runtime's calendar starts in 1801; a date before it cannot be stored as a date.
    if (p.month < 1 || p.month > 12 || p.year < 1801 || p.day < 1 || p.day > core::daysInMonth(p.year, p.month))
        return LineFault::Date;
    if (!readNumber(l.substr(17, 2), p.hour) || p.hour > 23) return LineFault::Hour;
    if (!readNumber(l.substr(20, 2), p.minute) || p.minute > 59) return LineFault::Minute;
    // The texts are written from the numbers read, with their leading zeros, and the clock's
    // own separators: " 7:58" and "07:58" are one punch, stored once, and " 5/03/2011" is the
    // date the sheets look for as "05/03/2011".
    char year[16];
    std::snprintf(year, sizeof year, "%04d", p.year);
    p.date = twoDigits(p.day) + l[8] + twoDigits(p.month) + l[11] + year;
    p.time = twoDigits(p.hour) + l[19] + twoDigits(p.minute);
    punch = std::move(p);
    return LineFault::None;
}

bool fitsPayroll(const ClockPunch& punch, int clock) {
    return punch.card <= 9999 && punch.year >= 2000 && punch.year <= 2099 && clock >= 0 && clock <= 9;
}

void fillPunchRow(const ClockPunch& punch, int clock, int employee, data::Record& his) {
    his.clear();
    his.setInteger(HIS::HIS_Reloj, clock);
    his.setInteger(HIS::HIS_Tarjeta, punch.card);
    his.setText(HIS::HIS_Fecha, punch.date);
    his.setText(HIS::HIS_Hora, punch.time);
    his.setInteger(HIS::HIS_Legajo, employee);
    his.setInteger(HIS::HIS_FECHA_DATE_DATE, core::makeDate(punch.month, punch.day, punch.year));
    his.setInteger(HIS::HIS_FECHA_DATE_TIME, core::makeTime(punch.hour, punch.minute));
}

bool fillPayrollPunch(const ClockPunch& punch, int clock, data::Record& rel) {
    if (!fitsPayroll(punch, clock)) return false;
    char card[16];
    std::snprintf(card, sizeof card, "%04d", static_cast<int>(punch.card));
    rel.clear();
    rel.setText(REL::FECHA, twoDigits(punch.year - 2000) + twoDigits(punch.month) + twoDigits(punch.day));
    // Hours and minutes without the separator.
    rel.setText(REL::HORA, twoDigits(punch.hour) + twoDigits(punch.minute));
    rel.setText(REL::NRO_RELOJ, std::to_string(clock));
    rel.setText(REL::NRO_TARJETA, card);
    return true;
}

CardLookup findCardHolder(data::FileManager& tarjeta, int clock, std::int64_t card, int& employee) {
    employee = 0;
    if (card < 0 || card > 0xFFFF) return CardLookup::NoCard;
    data::Record& r = tarjeta.record();
    r.setInteger(TAR::TAR_Reloj, clock);
    // Keeps the low 16 bits: a code of 32768 to 65535 is stored the same way.
    r.setInteger(TAR::TAR_Codigo, card);
    if (tarjeta.tryFetch(TAR::IX_Reloj_Tarjeta) == data::Level::Benign) {
        employee = static_cast<int>(r.integer(TAR::TAR_Legajo));
        return CardLookup::Found;
    }
    const int rc = core::errorCode();
    if (rc == core::errc::kRecordNotFound || rc == core::errc::kRecordNotAvailable) return CardLookup::NoCard;
    return CardLookup::Failed;
}

}  // namespace attendance
