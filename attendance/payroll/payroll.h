// The bridge to the payroll system's files: the copy of its employee file into EMPLEADOS, the
// card codes written back into it, and the read-only browse of its employees. Each is started
// by name on a program thread of its own.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/datetime.h"

namespace attendance {

// Copies every record of Emplea into EMPLEADOS behind the progress window " Pasar datos EMPLEA".
void Pasar_Datos_Emplea();
// Writes the first three cards of each active employee back into Emplea's three card slots
// behind the progress window " Exportando datos tarjetas".
void Exportar_Datos_Tarjetas();

// The payroll's employee file as a read-only list "  DATOS EMPLEA.DAT" in five orders, handed
// whole to the export library by its button.
void Browse_Emplea();

// Registers the procedures above under the names the card browse and the frame start them by.
void registerPayrollProcedures();

namespace payroll {

// A payroll number text read as a number: blanks around it allowed, a fraction dropped, a text
// that is no number reads as 0.
long long numberFromText(std::string_view text);
// A payroll ddmmyy date; 0 (no date) for a blank, all-zero or impossible date (310299),
// `currentYear` placing the two-digit year.
core::Date dateFromPayroll(std::string_view ddmmyy, int currentYear);
// The payroll's active flag as EMPLEADOS keeps it: blank or "N" (either case) gives "N",
// anything else "S".
std::string activeFlag(std::string_view payrollFlag);

}  // namespace payroll

}  // namespace attendance
