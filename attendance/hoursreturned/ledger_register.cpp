/*
 * Registers Browse_HoraDev as the procedure the frame starts under proc::Browse_HoraDev.
 */
#include "attendance/common/procedures.h"
#include "attendance/hoursreturned/ledger.h"

namespace attendance {

void registerLedgerProcedures() { registerProcedure(proc::Browse_HoraDev, Browse_HoraDev); }

}  // namespace attendance
