// The column plan of one export: which columns, in which order, where each value lies, what
// its picture says, and the three ways a value becomes text.
#include "export/frame/column_plan.h"

#include <gtest/gtest.h>

#include "export/window/request_reader.h"
#include "platform/core/datetime.h"
#include "tests/export/export_support.h"

namespace exporttest {
namespace {

using namespace listexport;

// Six columns whose pictures differ wherever the plan could mix them up; column 3 is left out
// of the list (a placeholder in the column table), column 6 is kept out of the offer, and the
// field two places after column 2 names a background colour.
struct PlanFixture {
    // Each descriptor id added below equals the position of the field it covers, which is why
    // every expected field number in the first test matches its id. Field 3 has no descriptor row
    // at all.
    core::Queue data{{{"A:NUMERO", FieldType::Long},
                      {"A:CODIGO", FieldType::String, 10},
                      {"A:HUECO", FieldType::Long},
                      {"A:FECHA_NORMALBG", FieldType::Long},
                      {"A:CRUDO", FieldType::String, 10},
                      {"A:OCULTO", FieldType::String, 10}}};
    core::Queue descriptors = descriptorQueue();
    ExportContext context;

    PlanFixture() {
        // The trailing blank of "@n05 " is expected gone from the plan's pict. The total flag 1
        // makes Numero the one totalled column.
        addDescriptor(descriptors, 1, "Numero", 11, "@n05 ", 1);
        addDescriptor(descriptors, 2, "Codigo", 22, "@s6");
        addDescriptor(descriptors, 4, "Fecha", 44, "@d6");
        addDescriptor(descriptors, 5, "Crudo", 55, "@s255");
        // Though campos lists 6, every plan built from this fixture holds four columns.
        addDescriptor(descriptors, 6, "ECNOEXPORT", 66, "@p##-##p");
        context.data = &data;
        context.descriptors = &descriptors;
        context.campos = "1,2,4,5,6,";
        buildColumns(context);
    }
};

TEST(ColumnPlan, EachChosenColumnInOrderWithItsFieldPictureWidthAndTotal) {
    PlanFixture f;
    // The operator put Fecha first and renamed it.
    std::swap(f.context.chosen[0], f.context.chosen[2]);
    f.context.chosen[0].heading = "Dia";
    const ColumnPlan plan(f.context);
    struct Expected {
        std::string heading;
        int position, field, width;
        std::string pict;
        bool unformatted, numeric, date, textPicture, totalled;
        int background;
    };
    const std::vector<Expected> expected = {
        {"Dia", 1, 4, 44, "@d6", false, false, true, false, false, 0},
        {"Codigo", 2, 2, 22, "@s6", false, false, false, true, false, 4},
        {"Numero", 3, 1, 11, "@n05", false, true, false, false, true, 0},
        {"Crudo", 4, 5, 55, "@s255", true, false, false, true, false, 0},
    };
    ASSERT_EQ(plan.columns().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const PlannedColumn& c = plan.columns()[i];
        const Expected& e = expected[i];
        EXPECT_EQ(c.chosen->heading, e.heading) << i;
        EXPECT_EQ(c.position, e.position) << i;
        EXPECT_EQ(c.field, e.field) << i;
        EXPECT_EQ(c.width, e.width) << i;
        EXPECT_EQ(c.pict, e.pict) << i;
        EXPECT_EQ(c.unformatted, e.unformatted) << i;
        EXPECT_EQ(c.numeric, e.numeric) << i;
        EXPECT_EQ(c.date, e.date) << i;
        EXPECT_EQ(c.textPicture, e.textPicture) << i;
        EXPECT_EQ(c.totalled(), e.totalled) << i;
        EXPECT_EQ(c.backgroundField, e.background) << i;
        // Only the unformatted column, Crudo under "@s255", carries no parsed picture.
        EXPECT_EQ(c.picture.has_value(), !e.unformatted) << i;
    }
    EXPECT_EQ(plan.found().size(), 4u);
}

TEST(ColumnPlan, AColumnWithoutARowInTheTableIsPlannedButNotFound) {
    PlanFixture f;
    ChosenColumn stray;
    stray.heading = "Suelta";
    stray.id = 3;  // a placeholder row: never matched
    f.context.chosen.insert(f.context.chosen.begin() + 1, stray);
    const ColumnPlan plan(f.context);
    ASSERT_EQ(plan.columns().size(), 5u);
    // The stray row still takes position 2, so Codigo moves to 3. found() skips it and holds the
    // same four columns as before.
    EXPECT_FALSE(plan.columns()[1].found());
    EXPECT_EQ(plan.columns()[1].position, 2);
    ASSERT_EQ(plan.found().size(), 4u);
    EXPECT_EQ(plan.found()[1]->chosen->heading, "Codigo");
    EXPECT_EQ(plan.found()[1]->position, 3);
}

TEST(ColumnPlan, TheOfficeWalkIsBoundByTheDescriptorsAndTheLimit) {
    PlanFixture f;
    const ColumnPlan plan(f.context);
    // officeWalk() takes the smaller of the four chosen columns and the five descriptor rows; a
    // limit of 3 cuts it further.
    EXPECT_EQ(plan.descriptorRows(), 5u);
    EXPECT_EQ(plan.officeWalk(), 4u);  // the chosen columns
    EXPECT_EQ(plan.officeWalk(3), 3u);
    // Rows are removed from the back, 5 then 4 then 3, so each get still reaches the row it
    // reached before the removals. The two rows left bound the walk to 2.
    f.descriptors.get(5);
    f.descriptors.remove();
    f.descriptors.get(4);
    f.descriptors.remove();
    f.descriptors.get(3);
    f.descriptors.remove();
    const ColumnPlan fewer(f.context);
    EXPECT_EQ(fewer.officeWalk(), 2u);  // the descriptors left
}

TEST(ColumnPlan, AValueAsTheListShowsItAsNumbersPlainAndAsItsOwnText) {
    PlanFixture f;
    const ColumnPlan plan(f.context);
    struct Case {
        std::size_t column;
        core::Value value;
        std::string shown, numbersPlain, plain;
    };
    const std::vector<Case> cases = {
        {0, core::Value{std::int64_t{12}}, "00012", "12", "12"},
        {1, core::Value{std::string("ABCDEFGH")}, "ABCDEF", "ABCDEF", "ABCDEFGH"},
        {2, core::Value{std::int64_t{core::makeDate(3, 4, 2025)}}, "04/03/2025", "04/03/2025", std::to_string(core::makeDate(3, 4, 2025))},
        {3, core::Value{std::string("  sin formato ")}, "  sin formato ", "  sin formato ", "  sin formato "},
    };
    // Each text is appended after "<" to check that appendText adds to what the string holds.
    // Worked: 12 under "@n05" shows as 00012 while NumbersPlain gives 12. "ABCDEFGH" is cut to six
    // by "@s6" in both formatted modes. The date March 4, 2025 (month first to makeDate) shows day
    // first under "@d6", and Plain gives its serial number.
    for (const Case& c : cases) {
        const PlannedColumn& column = plan.columns()[c.column];
        std::string shown = "<", numbersPlain = "<", plain = "<";
        column.appendText(shown, c.value, CellText::Shown);
        column.appendText(numbersPlain, c.value, CellText::NumbersPlain);
        column.appendText(plain, c.value, CellText::Plain);
        EXPECT_EQ(shown, "<" + c.shown) << c.column;
        EXPECT_EQ(numbersPlain, "<" + c.numbersPlain) << c.column;
        EXPECT_EQ(plain, "<" + c.plain) << c.column;
    }
}

}  // namespace
}  // namespace exporttest
