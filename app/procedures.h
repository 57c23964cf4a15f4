// Every procedure the frame's menu and toolbar start by name, registered as the program does it:
// the program itself and the tests that drive its frame register the same list.
#pragma once

#include "attendance/hoursreturned/horasdev_report.h"
#include "attendance/hoursreturned/ledger.h"
#include "attendance/masterdata/masterdata.h"
#include "attendance/payroll/payroll.h"
#include "attendance/punches/incorporar_marcadas.h"
#include "attendance/sheets/armar_partes.h"

namespace app {

inline void registerProgramProcedures() {
    attendance::registerSheetProcedures();
    attendance::registerPunchProcedures();
    attendance::registerMasterDataProcedures();
    attendance::registerPayrollProcedures();
    attendance::registerLedgerProcedures();
    attendance::registerHoursReportProcedures();
}

}  // namespace app
