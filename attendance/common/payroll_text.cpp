/*
 * Builds a display-only binding that converts a payroll field from code page 850 on every read.
 */
#include "attendance/common/payroll_text.h"

#include <string>
#include <utility>

#include "platform/core/codepage.h"
#include "platform/data/layout.h"

namespace attendance {

ui::Use shownPayrollText(const data::Record& record, int field) {
    return ui::Use(
        [&record, field] {
            std::string text = record.text(field);
            core::cp850ToCp1252InPlace(text);
            return core::Value{std::move(text)};
        },
        [](const core::Value&) {});
}

}  // namespace attendance
