/*
 * Tests writeParameters and the queue it fills: each row holds one text field, which is read with
 * get(i) and then text(1), counting from 1. writeParameters replaces whatever the queue held. It
 * writes each given field at its fixed position, leaves empty rows for fields skipped before the
 * last one given, and can stop at a row count. A default RequestParameters writes no rows at all.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/window/export001.h"

namespace listexport {
namespace {

TEST(ExportRequest, ParameterQueueHoldsOneTextRowPerParameter) {
    core::Queue parameters = makeParameterQueue();
    addParameter(parameters, "1,2,3,");
    addParameter(parameters, ";");
    ASSERT_EQ(parameters.records(), 2u);
    parameters.get(1);
    EXPECT_EQ(parameters.text(1), "1,2,3,");
    parameters.get(2);
    EXPECT_EQ(parameters.text(1), ";");
}

// Loads every record in turn and keeps its only text field.
std::vector<std::string> rowsOf(core::Queue& parameters) {
    std::vector<std::string> rows;
    for (std::size_t i = 1; i <= parameters.records(); ++i) {
        parameters.get(i);
        rows.push_back(parameters.text(1));
    }
    return rows;
}

// The last field given is createExcel, at row 12, so twelve rows are written and "left over" is
// gone. RowNumber(7, 3) becomes "  7", which is 7 padded to three characters.
TEST(ExportRequest, NamedRowsAreWrittenInTheirPlacesUpToTheLastOneGiven) {
    core::Queue parameters = makeParameterQueue();
    addParameter(parameters, "left over");
    RequestParameters rows{.campos = "1,3,", .lenguaje = "German", .preview = 1, .conOrden = RowNumber(7, 3),
                           .createExcel = -1};
    writeParameters(rows, parameters);
    // Rows left out before a given one are empty; none follows the last one given.
    EXPECT_EQ(rowsOf(parameters),
              (std::vector<std::string>{"1,3,", "", "German", "", "1", "", "", "", "", "  7", "", "-1"}));

    // oo is row 24, the last field, so setting it writes all 24 rows, including nroPagina at row
    // 22 and encodingXml at row 23.
    rows.oo = 1;
    rows.encodingXml = "ISO-8859-1";
    rows.nroPagina = 123456;
    writeParameters(rows, parameters);
    const std::vector<std::string> all = rowsOf(parameters);
    ASSERT_EQ(all.size(), 24u);
    EXPECT_EQ(all[21], "123456");
    EXPECT_EQ(all[22], "ISO-8859-1");
    EXPECT_EQ(all[23], "1");

    // A request of fewer rows stops where it is told to.
    writeParameters(rows, parameters, 5);
    EXPECT_EQ(rowsOf(parameters), (std::vector<std::string>{"1,3,", "", "German", "", "1"}));
    writeParameters(RequestParameters{}, parameters);
    EXPECT_EQ(parameters.records(), 0u);
}

}  // namespace
}  // namespace listexport
