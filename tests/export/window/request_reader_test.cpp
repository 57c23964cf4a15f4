/*
 * Tests the request reader in four parts: parseColumnList turns the campos text into the listed
 * numbers and the last one, buildColumns fills the column table and the chosen list from a
 * descriptor queue, readParameters narrows each parameter row to the width of its target, and
 * sortData reorders the data queue or reports a failure. The RequestReading fixture resets the
 * carried options before and after each test, so a test cannot inherit options from an earlier
 * one. Its build helper sets only campos and descriptors on a fresh ExportContext before calling
 * buildColumns.
 */
#include <gtest/gtest.h>

#include "export/window/request_reader.h"
#include "platform/core/errors.h"
#include "tests/export/export_support.h"

namespace listexport {
namespace {

using core::FieldType;

// The descriptor record of the staff lists (positions 1 to 5) and its rows.
using exporttest::addDescriptor;
using exporttest::descriptorQueue;

// Keeps the chosen order, so a comparison also checks the order in which columns were chosen.
std::vector<int> ids(const std::vector<ChosenColumn>& chosen) {
    std::vector<int> out;
    for (const auto& c : chosen) out.push_back(c.id);
    return out;
}

// Placeholder rows are included as "x_x_", so the vector's length equals the table's length.
std::vector<std::string> names(const std::vector<ColumnRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.nombre);
    return out;
}

// Each case checks both the returned list and the last number written through the out parameter.
TEST(ColumnList, ParsesAsTheRequestRulesSay) {
    struct Case {
        std::string text;
        std::vector<int> listed;
        int last;
    };
    const std::vector<Case> cases = {
        {"1,2,3,4,5,6,", {1, 2, 3, 4, 5, 6}, 6},
        {"1,3,", {1, 3}, 3},
        {"1,2,3", {1, 2}, 2},          // digits after the last comma are ignored
        {"5,2,", {5, 2}, 2},           // the last listed number, not the largest
        {",4,", {0, 4}, 4},            // a comma without digits lists 0
        {"1234,7,", {123, 7}, 7},      // only the first three digits count
        {"1|2,x3,", {12, 3}, 3},       // other characters are skipped
        {"1,2, 3,4,", {1, 2}, 2},      // reading stops at the first blank
        {"", {}, 0},
    };
    for (const Case& c : cases) {
        // Starting at -1 shows that the empty text still writes 0, instead of leaving the value
        // untouched.
        int last = -1;
        EXPECT_EQ(parseColumnList(c.text, last), c.listed) << c.text;
        EXPECT_EQ(last, c.last) << c.text;
    }
}

// Every test gets a fresh fixture, and the reset in TearDown also covers the tests that run after
// this suite.
class RequestReading : public ::testing::Test {
protected:
    void SetUp() override { resetCarriedOptions(); }
    void TearDown() override { resetCarriedOptions(); }

    // All other ExportContext fields keep their defaults, so only campos and descriptors can
    // affect the result.
    ExportContext build(const std::string& campos, core::Queue& descriptors) {
        ExportContext c;
        c.campos = campos;
        c.descriptors = &descriptors;
        buildColumns(c);
        return c;
    }
};

// The table is indexed by column number. "1,3," gives three rows, and row 2 becomes a placeholder
// with id 0 because no descriptor row fills it. A descriptor whose last argument is 1 gets icon 2,
// while 0 gets icon 1.
TEST_F(RequestReading, ColumnTableKeepsRowNAtColumnN) {
    core::Queue d = descriptorQueue();
    addDescriptor(d, 1, "Sede", 20, "@n_3", 0);
    addDescriptor(d, 3, "Lugar", 25, "@s30", 1);
    ExportContext c = build("1,3,", d);
    EXPECT_EQ(names(c.columns), (std::vector<std::string>{"Sede", "x_x_", "Lugar"}));
    EXPECT_EQ(c.columns[1].id, 0);
    EXPECT_EQ(c.columns[2].id, 3);
    EXPECT_EQ(c.columns[2].longitud, 25);
    EXPECT_EQ(c.columns[2].pict.substr(0, 4), "@s30");
    EXPECT_EQ(ids(c.chosen), (std::vector<int>{1, 3}));
    EXPECT_EQ(c.chosen[1].icon, 2);  // totalled
    EXPECT_EQ(c.chosen[0].icon, 1);
    // Positions 6 to 13 are missing from the caller's record: no style.
    EXPECT_EQ(c.chosen[1].hTextColor, 0);
    EXPECT_EQ(c.chosen[1].fTextFont, "");
    EXPECT_EQ(c.columnPosition(3), 3);
    EXPECT_EQ(c.columnPosition(2), 0);  // placeholders are never matched
}

// Without the final comma, the 3 in "1,2,3" is dropped. In "5,2," the last number is 2, so the
// table has two rows: column 5 lies beyond the table and is not chosen, and column 1 becomes a
// placeholder.
TEST_F(RequestReading, ListsOutOfOrderOrWithoutFinalCommaLoseColumns) {
    core::Queue d = descriptorQueue();
    for (int i = 1; i <= 5; ++i) addDescriptor(d, i, "Col" + std::to_string(i), 10, "@s10", 0);
    EXPECT_EQ(ids(build("1,2,3", d).chosen), (std::vector<int>{1, 2}));
    // "5,2," walks columns 1 and 2: column 2 takes the first descriptor row.
    ExportContext c = build("5,2,", d);
    EXPECT_EQ(names(c.columns), (std::vector<std::string>{"x_x_", "Col1"}));
    EXPECT_EQ(ids(c.chosen), (std::vector<int>{2}));
}

// ECNOEXPORT rows keep their places in the table, so later columns keep their positions:
// columnPosition(4) is still 4. Such rows are left out of the chosen list.
TEST_F(RequestReading, EcnoexportKeepsTheTableRowButIsNotOffered) {
    core::Queue d = descriptorQueue();
    addDescriptor(d, 1, "ECNOEXPORT", 10, "@n_3", 0);
    addDescriptor(d, 2, "Sede", 10, "@s30", 0);
    addDescriptor(d, 3, "ECNOEXPORT", 10, "@n_3", 0);
    addDescriptor(d, 4, "Lugar", 10, "@s30", 0);
    ExportContext c = build("1,2,3,4,", d);
    EXPECT_EQ(ids(c.chosen), (std::vector<int>{2, 4}));
    EXPECT_EQ(names(c.columns), (std::vector<std::string>{"ECNOEXPORT", "Sede", "ECNOEXPORT", "Lugar"}));
    EXPECT_EQ(c.columnPosition(4), 4);
}

// Column 2 is listed but has no descriptor row, so it gets a placeholder and is not chosen.
TEST_F(RequestReading, AListedColumnWithoutDescriptorGetsAPlaceholder) {
    core::Queue d = descriptorQueue();
    addDescriptor(d, 1, "Uno", 10, "@s10", 0);
    ExportContext c = build("1,2,", d);
    EXPECT_EQ(names(c.columns), (std::vector<std::string>{"Uno", "x_x_"}));
    EXPECT_EQ(ids(c.chosen), (std::vector<int>{1}));
}

// Rows map by position: 2 is the separator, 3 the language, 5 preview, 10 conOrden, 11
// excelInicio, 12 createExcel and 16 autoformato. For example, 65543 is 65536 + 7, so the
// sixteen-bit field keeps 7.
TEST_F(RequestReading, NumberRowsKeepTheBitsOfTheirTarget) {
    core::Queue p = makeParameterQueue();
    const std::vector<std::string> rows = {"1,", "ab", std::string(30, 'L'), "", "  257", "", "", "", "", "x1",
                                           "65543", "-1", "", "", "", "3.9"};
    for (const auto& t : rows) addParameter(p, t);
    ExportContext c;
    readParameters(p, c);
    EXPECT_EQ(c.options.separator, "a");          // text cut to one character
    EXPECT_EQ(c.options.lenguaje, std::string(20, 'L'));
    EXPECT_EQ(c.options.preview, 1);              // BYTE keeps the low eight bits of 257
    EXPECT_EQ(c.conOrden, 0);                     // not a number
    EXPECT_EQ(c.options.excelInicio, 7);          // SHORT
    EXPECT_EQ(c.options.createExcel, 255);        // BYTE of -1
    EXPECT_EQ(c.options.autoformato, 3);          // fraction dropped
}

// The order is Sede descending, then Nombre ascending. Sede 2 comes first, with GOMEZ (20) before
// PEREZ (30), followed by ALVAREZ (10), which gives 20, 30, 10.
TEST_F(RequestReading, SortsByColumnNumbersAndReportsAFailure) {
    core::Queue data({{"Q:Sede", FieldType::Long}, {"Q:Nombre", FieldType::String, 20}, {"Q:Lugar", FieldType::Long}});
    const std::vector<std::tuple<int, std::string, int>> rows = {{2, "PEREZ", 30}, {1, "ALVAREZ", 10}, {2, "GOMEZ", 20}};
    for (const auto& [s, n, l] : rows) {
        data.set(1, std::int64_t{s});
        data.set(2, n);
        data.set(3, std::int64_t{l});
        data.add();
    }
    ExportContext c;
    c.data = &data;
    c.order = {{'-', "Sede", "Q:Sede", 1}, {'+', "Nombre", "Q:Nombre", 2}};
    ASSERT_TRUE(sortData(c));
    std::vector<std::int64_t> lugares;
    // Records are numbered from 1, and get(i) loads one of them before integer(3) reads its third
    // field.
    for (std::size_t i = 1; i <= data.records(); ++i) {
        data.get(i);
        lugares.push_back(data.integer(3));
    }
    EXPECT_EQ(lugares, (std::vector<std::int64_t>{20, 30, 10}));

    std::vector<core::ShownMessage> shown;
    core::appErrors().setDisplayHook([&](const core::ShownMessage& m) {
        shown.push_back(m);
        return m.level;
    });
    // An order on a field that cannot be found has to fail, show exactly one message through the
    // hook, and leave the rows in the order the first sort gave them.
    c.order = {{'+', "Fantasma", "", 9}};
    EXPECT_FALSE(sortData(c));
    // The hook is cleared before the ASSERT below. If that ASSERT fails and returns early, no hook
    // is left that still refers to the local vector.
    core::appErrors().setDisplayHook(nullptr);
    ASSERT_EQ(shown.size(), 1u);
    data.get(1);
    EXPECT_EQ(data.integer(3), 20);  // unchanged
}

}  // namespace
}  // namespace listexport
