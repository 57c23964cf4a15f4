/*
 * Binds each payroll procedure to the name it is started by: the employee copy, the card export
 * and the browse.
 */
#include "attendance/common/procedures.h"
#include "attendance/payroll/payroll.h"

namespace attendance {

void registerPayrollProcedures() {
    registerProcedure("Pasar_Datos_Emplea", Pasar_Datos_Emplea);
    registerProcedure("Exportar_Datos_Tarjetas", Exportar_Datos_Tarjetas);
    // Unlike the two above, the browse's name comes from the shared proc constants.
    registerProcedure(proc::Browse_Emplea, Browse_Emplea);
}

}  // namespace attendance
