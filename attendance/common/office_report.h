// What the office's printed reports share: their page, their page footer and the way a report
// sends its statement to the database.
//
//     void layout() {
//         const report::Font bold = officePage(report_);
//         ... the report's own bands ...
//         pageNumberFooter(report_);
//     }
#pragma once

#include <string>

#include "platform/data/table.h"
#include "platform/report/report.h"

namespace attendance {

// Sets the office's page on `report`: A4 portrait, half an inch left and right, 0.4 inch top
// and bottom, Arial 9 for the body. Returns the bold face of the headings.
report::Font officePage(report::Report& report);

// The page footer of the office's reports: "Página" and the page number, at the right.
void pageNumberFooter(report::Report& report);

// Runs a report's `statement` on `table` (the multi-use work table). A statement the database
// refuses shows its reason in a Stop box: Abort ends the program, Ignore goes on, and the
// table then has no rows to give.
void runReportStatement(data::Table& table, const std::string& statement);

}  // namespace attendance
