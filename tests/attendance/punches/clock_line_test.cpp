// Clock lines: which lines are punches, and the rows a punch becomes.
#include "attendance/punches/clock_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "attendance/dictionary/tables.h"
#include "platform/core/datetime.h"
#include "platform/core/text.h"

namespace attendance {
namespace {

// One expected reading of a clock line: the fault readClockLine reports and, for a punch, its
// card, date and time. Refused cases give only line and fault, so the rest keep their defaults.
struct LineCase {
    const char* line;
    LineFault fault;
    std::int64_t card = 0;
    const char* date = "";
    const char* time = "";
};

TEST(ClockLine, LineForms) {
    // From the cases, the card sits in the first five columns, the date in the next ten after a
    // blank, and the time in five more after another blank. So "1234  05/03/2011" reads the card
    // as "1234 ", and "7:58" reads the hour as "7:".
    const std::vector<LineCase> cases = {
        // Punches.
        {"01234 05/03/2011 07:58", LineFault::None, 1234, "05/03/2011", "07:58"},
        {"01234 05/03/2011 07:58 XXXXX", LineFault::None, 1234, "05/03/2011", "07:58"},  // filler not read
        {"01234 05/03/2011 07:58XYYYYYYYYYY", LineFault::None, 1234, "05/03/2011", "07:58"},  // past the record
        {"  123 05-03-2011 07:58", LineFault::None, 123, "05-03-2011", "07:58"},  // blanks before digits
        // Leading blanks: stored with leading zeros, so that a punch has one form.
        {"99999  5/03/2011  7:05", LineFault::None, 99999, "05/03/2011", "07:05"},
        {"   77 05/ 3/2011 07: 5", LineFault::None, 77, "05/03/2011", "07:05"},
        {"00000 29/02/2024 23:59", LineFault::None, 0, "29/02/2024", "23:59"},  // leap day, last minute
        {"00001 31/12/1801 00:00", LineFault::None, 1, "31/12/1801", "00:00"},
        {"00001 01/01/2100 00:00", LineFault::None, 1, "01/01/2100", "00:00"},  // no payroll year, still a punch
        // Lines that are no punch.
        {"", LineFault::Empty},
        {"                            ", LineFault::Empty},
        {"TOTAL DE REGISTROS: 00012", LineFault::Card},
        {"FIN", LineFault::Card},
        {"     05/03/2011 07:58", LineFault::Card},   // no card at all
        {"012 4 05/03/2011 07:58", LineFault::Card},  // blank inside the card
        {"1234  05/03/2011 07:58", LineFault::Card},  // card shifted: a blank after its digits
        {"-1234 05/03/2011 07:58", LineFault::Card},
        {"01234 0a/03/2011 07:58", LineFault::Day},
        {"01234 5 /03/2011 07:58", LineFault::Day},
        {"01234 05/0x/2011 07:58", LineFault::Month},
        {"01234 05/03/20l1 07:58", LineFault::Year},
        {"01234 05/03/  11 07:58", LineFault::Date},  // year 11 is no four-digit year of the calendar
        {"01234 31/02/2011 07:58", LineFault::Date},
        {"01234 29/02/2023 07:58", LineFault::Date},
        {"01234 29/02/1900 07:58", LineFault::Date},
        {"01234 00/03/2011 07:58", LineFault::Date},
        {"01234 05/13/2011 07:58", LineFault::Date},
        {"01234 05/00/2011 07:58", LineFault::Date},
        {"01234 05/03/0000 07:58", LineFault::Date},
        {"01234 05/03/2011 24:00", LineFault::Hour},
        {"01234 05/03/2011 7:58", LineFault::Hour},  // time shifted left: the hour reads "7:"
        {"01234 05/03/2011 07:60", LineFault::Minute},
        {"01234 05/03/2011 07:5", LineFault::Minute},
        {"01234 05/03/2011 07:", LineFault::Minute},
        {"01234 05/03/2011", LineFault::Hour},
        {"01234 05/03/2011 ab:cd", LineFault::Hour},
    };
    for (const LineCase& c : cases) {
        ClockPunch p;
        // A negative card is refused as a line, so -7 can never come from a reading. It still
        // being there proves that a refused line wrote nothing into the punch.
        p.card = -7;
        const LineFault fault = readClockLine(c.line, p);
        // Comparing fault names rather than enum values makes a failure print readable names. The
        // quoted line shows any leading or trailing blanks.
        EXPECT_EQ(lineFaultName(fault), lineFaultName(c.fault)) << '"' << c.line << '"';
        if (c.fault != LineFault::None) {
            EXPECT_EQ(p.card, -7) << "a refused line leaves the punch alone: " << c.line;
            continue;
        }
        EXPECT_EQ(p.card, c.card) << c.line;
        // Date and time come back in one form, with blanks before digits turned into zeros: "
        // 5/03/2011  7:05" gives "05/03/2011" and "07:05".
        EXPECT_EQ(p.date, c.date) << c.line;
        EXPECT_EQ(p.time, c.time) << c.line;
    }
}

TEST(ClockLine, WorkedExampleRows) {
    ClockPunch p;
    ASSERT_EQ(readClockLine("01234 05/03/2011 07:58", p), LineFault::None);

    data::Record his(&hisrelojDecl().layout);
    // "ZZ" written beforehand shows that fillPunchRow starts from a cleared record. Afterwards
    // Reloj1 holds two blanks, not what was there.
    his.setText(HIS::HIS_Reloj1, "ZZ");  // filling starts from a clear buffer
    // The arguments are the clock (2) and the employee (2015), as the Reloj and Legajo checks
    // below confirm.
    fillPunchRow(p, 2, 2015, his);
    // fillPunchRow leaves the id at zero.
    EXPECT_EQ(his.integer(HIS::HIS_id), 0);
    EXPECT_EQ(his.integer(HIS::HIS_Reloj), 2);
    EXPECT_EQ(his.integer(HIS::HIS_Tarjeta), 1234);
    EXPECT_EQ(his.text(HIS::HIS_Fecha), "05/03/2011");
    EXPECT_EQ(his.text(HIS::HIS_Hora), "07:58");
    EXPECT_EQ(his.text(HIS::HIS_Reloj1), "  ");
    EXPECT_EQ(his.text(HIS::HIS_Reloj2), "  ");
    EXPECT_EQ(his.integer(HIS::HIS_Legajo), 2015);
    // The text date is day/month/year, while makeDate takes month, day, year: "05/03/2011" gives
    // makeDate(3, 5, 2011).
    EXPECT_EQ(his.integer(HIS::HIS_FECHA_DATE_DATE), core::makeDate(3, 5, 2011));
    EXPECT_EQ(his.integer(HIS::HIS_FECHA_DATE_TIME), core::makeTime(7, 58));

    data::Record rel(&relojDecl().layout);
    ASSERT_TRUE(fillPayrollPunch(p, 2, rel));
    // The 15 bytes are built as YYMMDD "110305", then HHMM "0758", then one clock digit "2", then
    // a four-digit card "1234", giving 6+4+1+4.
    EXPECT_EQ(std::string(rel.bytes().data(), rel.bytes().size()), "110305075821234");
    EXPECT_EQ(rel.text(REL::FECHA), "110305");
    EXPECT_EQ(rel.text(REL::HORA), "0758");
    EXPECT_EQ(rel.text(REL::NRO_RELOJ), "2");
    EXPECT_EQ(rel.text(REL::NRO_TARJETA), "1234");
}

// The cases bound what fits a payroll record. The card must be at most 9999 (10000 is refused),
// the year 2000 to 2099 (1999 and 2100 are refused), and the clock 0 to 9 (10 and -1 are refused).
TEST(ClockLine, PayrollRecordsOnlyForWhatFits) {
    struct Case {
        const char* line;
        int clock;
        bool fits;
        const char* record;
    };
    const std::vector<Case> cases = {
        {"09999 01/01/2000 00:00", 0, true, "000101000009999"},
        {"00007 31/12/2099 23:59", 9, true, "991231235990007"},
        {"00007  1/02/2030  7:05", 3, true, "300201070530007"},  // leading zeros, not blanks
        {"10000 05/03/2011 07:58", 2, false, ""},                 // card of five digits
        {"00007 31/12/1999 07:58", 2, false, ""},
        {"00007 01/01/2100 07:58", 2, false, ""},
        {"00007 05/03/2011 07:58", 10, false, ""},                // clock of two digits
        {"00007 05/03/2011 07:58", -1, false, ""},
    };
    for (const Case& c : cases) {
        ClockPunch p;
        ASSERT_EQ(readClockLine(c.line, p), LineFault::None) << c.line;
        EXPECT_EQ(fitsPayroll(p, c.clock), c.fits) << c.line << " clock " << c.clock;
        data::Record rel(&relojDecl().layout);
        // A refused fill must leave the record as it was, so the check after it expects the bytes
        // of "untouched" padded to the record's 15.
        rel.setText(REL::KGENERAL, "untouched");
        // fillPayrollPunch returns the same answer as fitsPayroll for every case.
        EXPECT_EQ(fillPayrollPunch(p, c.clock, rel), c.fits) << c.line;
        const std::string bytes(rel.bytes().data(), rel.bytes().size());
        // For example, "00007  1/02/2030  7:05" on clock 3 gives "300201", "0705", "3" and "0007".
        // The blanks in the line become zeros here as well.
        EXPECT_EQ(bytes, c.fits ? std::string(c.record) : core::padTo("untouched", 15)) << c.line;
    }
}

}  // namespace
}  // namespace attendance
