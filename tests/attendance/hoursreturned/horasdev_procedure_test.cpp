// HORASDEV on SQLite, called as the report calls it: the statement through the pass-through
// table, the rows read back from its columns.
#include "tests/attendance/hoursreturned/hours_report_support.h"

namespace {

using namespace hourstest;

// rc holds setSql's return code, or -1 when the table would not open. error holds the thread's
// file error text only when setSql fails. rows holds one vector of nine clipped column texts per
// row read.
struct Result {
    int rc = 0;
    std::string error;
    std::vector<std::vector<std::string>> rows;  // COL01..COL09, blanks removed
};

// Sends `statement` through TMPUsosMultiples on a thread of its own.
Result call(const std::string& statement) {
    Result out;
    // The worker captures out by reference, so the join below must come before the return.
    std::thread worker([&] {
        // The managers object lives only for the worker's body, so the dictionary table is opened,
        // used and closed within its lifetime.
        ThreadDataDictionary managers;
        DictionaryTable& tum = dictionary().tmpUsosMultiples;
        // Any level other than Benign counts as failure: rc becomes -1 with no error text and the
        // statement is never sent.
        if (tum.file().open() != core::Level::Benign) {
            out.rc = -1;
            return;
        }
        out.rc = tum.table().setSql(statement);
        if (out.rc != 0) {
            out.error = core::threadErrors().fileText;
        } else {
            // Rows are read while next() returns 0; any other value ends the reading.
            while (tum.table().next() == 0) {
                std::vector<std::string> row;
                // The loop counts from COL01 to COL09, so it relies on the nine column constants
                // being consecutive numbers.
                for (int c = TUM::COL01; c <= TUM::COL09; ++c) row.emplace_back(core::clip(tum.record().text(c)));
                out.rows.push_back(std::move(row));
            }
        }
        // The table is closed after both a refused and an accepted statement.
        tum.file().close();
    });
    worker.join();
    return out;
}

// Each row as "place|employee|date|minutes" in the order returned.
std::vector<std::string> brief(const Result& r) {
    std::vector<std::string> out;
    // Only columns 0, 1, 3 and 7 are kept, for example "Taller|5101|<day>|90", so the other
    // columns are compared only in ColumnsOfARow.
    for (const auto& row : r.rows) out.push_back(row[0] + "|" + row[1] + "|" + row[3] + "|" + row[7]);
    return out;
}

// The date appears as the text of the 2021 day number, matching how the procedure returns it in
// its date column.
std::string d(int month, int day) { return std::to_string(day2021(month, day)); }

using HorasDevProcedure = HoursTest;

TEST_F(HorasDevProcedure, StatementTextOfTheCall) {
    // Place and employee are padded to four digits and both bounds to five, so place 21 becomes
    // 0021 and bound 12 becomes 00012.
    EXPECT_EQ(horasDevStatement(0, 1234, 0, 77000), "CALL PERSONAL..HORASDEV(0000,1234,00000,77000)");
    EXPECT_EQ(horasDevStatement(21, 0, 12, 80123), "CALL PERSONAL..HORASDEV(0021,0000,00012,80123)");
}

TEST_F(HorasDevProcedure, RowsByPlaceEmployeeAndBounds) {
    const std::string from = d(1, 1), to = d(12, 31);
    struct Case {
        const char* what;
        int place, employee;
        core::Date from, to;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"everybody in 2021: no place first, then by place name; each employee under the lowest place code",
         0, 0, day2021(1, 1), day2021(12, 31),
         {"|5104|" + d(5, 1) + "|30", "Oficina|5103|" + d(4, 1) + "|-32000", "Oficina|5103|" + d(4, 2) + "|-29000",
          "Taller|5101|" + d(3, 1) + "|90", "Taller|5101|" + d(3, 2) + "|-30", "Taller|5101|" + d(3, 3) + "|-90",
          "Taller|5102|" + d(3, 1) + "|60", "Taller|5102|" + d(3, 2) + "|9999", "Taller|5102|" + d(3, 3) + "|-9999",
          "Taller|5102|" + d(3, 4) + "|-76"}},
        {"a place: its staff's rows once, though 5101 is assigned to it at two sites", 21, 0, 0, 0,
         {"Taller|5101|" + d(3, 1) + "|90", "Taller|5101|" + d(3, 2) + "|-30", "Taller|5101|" + d(3, 3) + "|-90",
          "Taller|5102|" + d(3, 1) + "|60", "Taller|5102|" + d(3, 2) + "|9999", "Taller|5102|" + d(3, 3) + "|-9999",
          "Taller|5102|" + d(3, 4) + "|-76"}},
        {"an employee of two places under the place asked for", 23, 5102, 0, 0,
         {"Archivo|5102|" + d(3, 1) + "|60", "Archivo|5102|" + d(3, 2) + "|9999", "Archivo|5102|" + d(3, 3) + "|-9999",
          "Archivo|5102|" + d(3, 4) + "|-76"}},
        {"an employee alone, both bounds included", 0, 5101, day2021(3, 2), day2021(3, 3),
         {"Taller|5101|" + d(3, 2) + "|-30", "Taller|5101|" + d(3, 3) + "|-90"}},
        {"no lower bound", 0, 5101, 0, day2021(3, 2), {"Taller|5101|" + d(3, 1) + "|90", "Taller|5101|" + d(3, 2) + "|-30"}},
        {"no upper bound", 0, 5101, day2021(3, 2), 0, {"Taller|5101|" + d(3, 2) + "|-30", "Taller|5101|" + d(3, 3) + "|-90"}},
        {"an employee without a place", 0, 5104, 0, 0, {"|5104|" + d(5, 1) + "|30"}},
        {"an employee of another place", 21, 5103, 0, 0, {}},
        {"the stored date 99999 as it stands", 0, 5105, 0, 0, {"Oficina|5105|99999|15"}},
    };
    // brief(r) is compared as a vector, so both the rows and their order must match each case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = call(horasDevStatement(c.place, c.employee, c.from, c.to));
        ASSERT_EQ(r.rc, 0) << r.error;
        EXPECT_EQ(brief(r), c.rows);
    }
}

// Every column of one row, the name from EMPLEADOS and an empty one where it has no row.
TEST_F(HorasDevProcedure, ColumnsOfARow) {
    // Both bounds are the same day, so exactly that one row of 5101's is expected.
    Result r = call(horasDevStatement(0, 5101, day2021(3, 1), day2021(3, 1)));
    ASSERT_EQ(r.rc, 0) << r.error;
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0], (std::vector<std::string>{"Taller", "5101", "PEREZ, PABLO", d(3, 1),
                                                   std::to_string(core::makeTime(8, 0)),
                                                   std::to_string(core::makeTime(9, 30)), "T", "90", "Inventario"}));
    r = call(horasDevStatement(22, 5105, 0, 0));
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][2], "") << "5105 has no row in EMPLEADOS";
}

TEST_F(HorasDevProcedure, RefusesAWrongCallWithItsReason) {
    struct Case {
        const char* statement;
        const char* reason;
    };
    // Each malformed call must fail with a nonzero rc, an error text naming its reason, and no
    // rows left behind.
    for (const Case c : {Case{"CALL PERSONAL..HORASDEV(0000,1234,00000)", "4 arguments"},
                         Case{"CALL PERSONAL..HORASDEV(0000,12x4,00000,77000)", "'12x4' is not a number"},
                         Case{"CALL PERSONAL..HORASDEV(0000,1234,00000,77000,1)", "not 5"}}) {
        SCOPED_TRACE(c.statement);
        const Result r = call(c.statement);
        EXPECT_NE(r.rc, 0);
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
        EXPECT_TRUE(r.rows.empty());
    }
}

}  // namespace
