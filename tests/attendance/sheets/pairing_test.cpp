// Pairing a sheet's rows into separators and lines, case by case, in the order the rows come.
#include "attendance/sheets/pairing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using attendance::SheetLine;
using attendance::SheetPairing;
using attendance::SheetRow;

// "-" for a separator; a line as "legajo|nombre|hora1|hora2|observaciones" (legajo 0 blank).
std::vector<std::string> pair(const std::vector<SheetRow>& rows) {
    // Collects one string per callback, in the order SheetPairing calls them, so each case
    // compares both the content and the sequence of what it prints.
    std::vector<std::string> out;
    // The first callback receives each finished line and the second each separator; the pairing
    // decides when to call either.
    SheetPairing p(
        [&out](const SheetLine& l) {
            // A legajo of 0 prints as an empty field, so a continuation line reads like
            // "||13:02|17:05|".
            out.push_back((l.legajo ? std::to_string(l.legajo) : std::string()) + "|" + l.nombre + "|" + l.hora1 + "|" +
                          l.hora2 + "|" + l.observaciones);
        },
        [&out] { out.push_back("-"); });
    // Rows are fed one at a time in the order given; the "absences last" case checks that the
    // pairing does not depend on absences coming first.
    for (const SheetRow& r : rows) p.take(r);
    // Runs after the last row. The cases expect a pending single punch, such as
    // "2015|ANA|07:58|00:00|", and the closing separator to be printed by then.
    p.finish();
    return out;
}

// The card code is set to the legajo, so it is non-zero for every legajo used here; the fifth
// field is left to its default.
SheetRow punch(int legajo, const char* name, const char* time) { return {legajo, time, name, legajo}; }
// An absence has an empty time, card 0 and false in the fifth field. The card-0 cases pass true
// there and still count as punches.
SheetRow none(int legajo, const char* name) { return {legajo, "", name, 0, false}; }

TEST(SheetPairing, PairsPunchesAndMarksAbsences) {
    struct Case {
        const char* what;
        std::vector<SheetRow> rows;
        std::vector<std::string> printed;
    };
    const Case cases[] = {
        {"four punches: two lines, the second without number and name",
         {punch(2015, "ANA", "07:58"), punch(2015, "ANA", "12:01"), punch(2015, "ANA", "13:02"), punch(2015, "ANA", "17:05")},
         {"-", "2015|ANA|07:58|12:01|", "||13:02|17:05|", "-"}},
        {"one punch, printed when the next employee starts",
         {punch(2015, "ANA", "07:58"), punch(2016, "BETO", "08:00"), punch(2016, "BETO", "16:00")},
         {"-", "2015|ANA|07:58|00:00|", "-", "2016|BETO|08:00|16:00|", "-"}},
        {"one punch, printed when the rows end", {punch(2015, "ANA", "07:58")}, {"-", "2015|ANA|07:58|00:00|", "-"}},
        {"three punches: the odd one closes with 00:00",
         {punch(2015, "ANA", "07:58"), punch(2015, "ANA", "12:01"), punch(2015, "ANA", "13:02")},
         {"-", "2015|ANA|07:58|12:01|", "||13:02|00:00|", "-"}},
        {"absences first, each in a block of its own",
         {none(1001, "CARLA"), none(1002, "DARIO"), punch(2015, "ANA", "07:58"), punch(2015, "ANA", "12:01")},
         {"-", "1001|CARLA|||AUSENTE", "-", "1002|DARIO|||AUSENTE", "-", "2015|ANA|07:58|12:01|", "-"}},
        {"a place without staff", {}, {"-"}},
        {"a place without punches", {none(1001, "CARLA"), none(1002, "DARIO")},
         {"-", "1001|CARLA|||AUSENTE", "-", "1002|DARIO|||AUSENTE", "-"}},
        // A card coded 0 is a punch all the same: C is no absence, and B's punches print
        // under B.
        {"a punch whose card code is 0",
         {punch(1001, "A", "07:58"), {1003, "10:00", "C", 0, true}, punch(1005, "B", "08:00"), punch(1005, "B", "16:00")},
         {"-", "1001|A|07:58|00:00|", "-", "1003|C|10:00|00:00|", "-", "1005|B|08:00|16:00|", "-"}},
        {"an entry and an exit with card 0",
         {{1003, "08:00", "C", 0, true}, {1003, "16:00", "C", 0, true}},
         {"-", "1003|C|08:00|16:00|", "-"}},
        // A database that sorts the rows without a punch last.
        {"absences last",
         {punch(2015, "ANA", "07:58"), punch(2015, "ANA", "12:01"), punch(2015, "ANA", "13:02"), none(1001, "CARLA")},
         {"-", "2015|ANA|07:58|12:01|", "||13:02|00:00|", "-", "1001|CARLA|||AUSENTE", "-"}},
        {"a name keeps no trailing blanks", {none(1001, "CARLA     ")}, {"-", "1001|CARLA|||AUSENTE", "-"}},
    };
    for (const Case& c : cases) {
        // Tags any failure with the case's description, since all cases share one test.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pair(c.rows), c.printed);
    }
}

}  // namespace
