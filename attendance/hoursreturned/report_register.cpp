/*
 * Registers the report's options dialog under proc::Informes_HorasDev, together with the HORASDEV
 * stored procedure.
 */
#include "attendance/common/procedures.h"
#include "attendance/hoursreturned/horasdev_report.h"

namespace attendance {

void registerHoursReportProcedures() {
    registerProcedure(proc::Informes_HorasDev, Informes_HorasDev);
    registerHorasDevProcedure();
}

}  // namespace attendance
