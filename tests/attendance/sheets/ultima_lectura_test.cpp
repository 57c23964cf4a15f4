// The last clock read and the text the dialogs make of it.
#include "attendance/punches/ultima_lectura.h"

#include <cstdio>

#include "tests/attendance/sheets/sheets_support.h"

namespace {

using namespace sheetstest;

std::string iso(core::Date d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", core::yearOf(d), core::monthOf(d), core::dayOf(d));
    return buf;
}

using LastRead = SheetTest;

// By clock, or by place through its site's clock; blank when the clock was never read.
TEST_F(LastRead, ReadsTheLatestLogRowOfTheClock) {
    struct Case {
        int clock;
        int place;
        std::string starts;  // the date and time callers rely on (characters 1-16)
    };
    const Case cases[] = {
        {2, 0, iso(core::today()) + " 08:15"},
        {0, 3, iso(core::today()) + " 08:15"},  // place 3 lies in site 2
        {5, 0, "2011-03-02 18:40"},
        {0, 17, "2011-03-02 18:40"},
        {0, 12345, "2011-03-02 18:40"},  // a code of five digits
        {150, 0, "2011-03-01 07:05"},    // a clock of three
        {6, 0, ""},
        {0, 18, ""},
        {0, 99, ""},  // no such place
    };
    std::vector<std::string> got;
    std::thread worker([&] {
        ThreadDataDictionary managers;
        for (const Case& c : cases)
            got.push_back(RelojUltimaLectura(static_cast<std::int16_t>(c.clock), static_cast<std::int16_t>(c.place)));
    });
    worker.join();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("clock " + std::to_string(cases[i].clock) + " place " + std::to_string(cases[i].place));
        EXPECT_EQ(core::sub(got[i], 1, 16), cases[i].starts) << got[i];
        if (!cases[i].starts.empty()) {
            EXPECT_EQ(got[i].substr(16, 3), ":00") << "with seconds and fractions";
        }
    }
}

TEST(LastReadText, ShowsTodaysReadByItsTime) {
    const core::Date today = core::makeDate(3, 5, 2011);
    struct Case {
        std::string read;
        std::string shown;
    };
    const Case cases[] = {
        {"2011-03-05 08:15:00.000", "  =Hoy=  08:15"},
        {"2011-03-02 18:40:00.000", "2011-03-02 18:40"},
        {"2011-03-04 23:59:59.990", "2011-03-04 23:59"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(attendance::lastReadText(c.read, today), c.shown) << c.read;
}

}  // namespace
