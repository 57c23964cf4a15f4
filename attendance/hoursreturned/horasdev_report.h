// The hours-returned report and its options.
//
// HorasDevPRT asks the database's stored procedure HORASDEV for the ledger rows of a place, of
// an employee or of everybody between two dates, and prints them grouped by place and
// employee, each row's hours and the employee's running balance, through the previewer.
// Informes_HorasDev is the dialog " INFORME HORAS DEVOLUCIÓN" in which the operator picks the
// place or employee, the period and the date up to which the data are current (GLO:FECHA).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/datetime.h"
#include "platform/data/sql_dialect.h"

namespace attendance {

// The report; runs on the caller's thread. `place` and `employee` 0 for none; `general` 1 when
// the general print (with its grand total) was enabled.
void HorasDevPRT(std::int32_t place, std::int32_t employee, core::Date from, core::Date to, std::uint8_t general);

// The options dialog; its response is left in the thread's GLO:Response.
void Informes_HorasDev();

// The statement the report sends: "CALL PERSONAL..HORASDEV(pppp,eeee,fffff,ttttt)".
std::string horasDevStatement(std::int32_t place, std::int32_t employee, core::Date from, core::Date to);

// HORASDEV for SQLite: arguments place, employee, from and to (0 for none of each); one row
// per ledger row, COL01..COL09 = place description, employee number, name, date, start, end,
// type, minutes, observation, grouped by place and employee in date and start order.
// Its statement for SQLite, the values for its '?' in `params`.
std::string horasDevSql(std::int64_t place, std::int64_t employee, std::int64_t from, std::int64_t to,
                        std::vector<data::SqlValue>& params);
int horasDevProcedure(data::SqlSession& session, const std::vector<std::string>& arguments,
                      std::vector<data::SqlRow>& rows, std::string& error);
// Registers it under the name HORASDEV.
void registerHorasDevProcedure();

// Registers the options dialog with the frame's procedure name, and HORASDEV.
void registerHoursReportProcedures();

}  // namespace attendance
