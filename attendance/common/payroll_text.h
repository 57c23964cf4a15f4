// The payroll system writes its texts (the employees' names) in its OEM code page, 850; the
// program shows text in Windows-1252. The payroll's files keep their own bytes: only what is
// shown is converted.
#pragma once

#include "platform/ui/use.h"

namespace data {
class Record;
}

namespace attendance {

// Field `field` of a payroll record as a list, combo or entry shows it. Nothing goes back
// through it: a control or a combo's pick that hands a value back leaves the record's bytes
// as the file holds them (a combo carries the field itself as a further, hidden field).
ui::Use shownPayrollText(const data::Record& record, int field);

}  // namespace attendance
