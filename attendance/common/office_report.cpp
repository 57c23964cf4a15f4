/*
 * Shared page set-up, page footer and statement handling for the office's reports.
 */
#include "attendance/common/office_report.h"

#include "platform/core/codepage.h"
#include "platform/core/errors.h"
#include "platform/ui/message_box.h"

namespace attendance {

report::Font officePage(report::Report& report) {
    report::PageSetup& setup = report.setup();
    setup.paper = report::Paper::A4;
    setup.orientation = report::Orientation::Portrait;
    setup.left = 500;
    setup.right = 500;
    setup.top = 400;
    setup.bottom = 400;
    // The plain face becomes the report's body font. The bold face is only returned, for the
    // caller's headings.
    report.font() = report::Font{"Arial", 9};
    return report::Font{"Arial", 9, true};
}

void pageNumberFooter(report::Report& report) {
    report::Band& footer = report.pageFooter();
    // The source text is UTF-8 and reports print Windows-1252, so the accented caption is
    // converted.
    footer.text({5900, 40, 700, 200}, core::utf8ToCp1252("Página"));
    footer.string({6650, 40, 400, 200}, "@n02", report.pageNumberValue());
    // The band is 260 high, so the 200-high items placed at 40 end at 240, inside it.
    footer.setHeight(260);
}

void runReportStatement(data::Table& table, const std::string& statement) {
    if (table.setSql(statement) == 0) return;
    std::string why = core::threadErrors().fileText;
    // The thread's file error text is preferred. The general error text is used when it is empty.
    if (why.empty()) why = core::errorText();
    const ui::Button answer =
        ui::message(why, "Stop", ui::Icon::Stop, ui::Button::Abort | ui::Button::Ignore, ui::Button::Ignore);
    // Abort halts with no text and code 0. Ignore returns, leaving the table with no rows.
    if (answer == ui::Button::Abort) ui::halt({}, 0);
}

}  // namespace attendance
