/*
 * Registers the four master-data browses under their proc names; the update forms are not
 * registered here, because each browse calls its own.
 */
#include "attendance/common/procedures.h"
#include "attendance/masterdata/masterdata.h"

namespace attendance {

void registerMasterDataProcedures() {
    registerProcedure(proc::PersonalSedes, PersonalSedes);
    registerProcedure(proc::PersonalLugar, PersonalLugar);
    registerProcedure(proc::PersonalUbicacionPersonal, PersonalUbicacionPersonal);
    registerProcedure(proc::PersonalTarjetas, PersonalTarjetas);
}

}  // namespace attendance
