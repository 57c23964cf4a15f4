#include "attendance/common/payroll_text.h"

#include "platform/core/codepage.h"
#include "platform/data/layout.h"

namespace attendance {

ui::Use shownPayrollText(const data::Record& record, int field) {
    return ui::Use([&record, field] { return core::Value{core::cp850ToCp1252(record.text(field))}; },
                   [](const core::Value&) {});
}

}  // namespace attendance
