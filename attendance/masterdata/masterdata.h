// The master data: sites with their settings, places, staff-to-place assignments and card
// codes, each a browse started by the frame on a thread of its own and the update form that
// browse calls on its thread.
#pragma once

namespace attendance {

void PersonalSedes();
void upPersonalSedes();
void PersonalLugar();
void upPersonalLugar();
void PersonalUbicacionPersonal();
void upPersonalUbicacionPersonal();
void PersonalTarjetas();
void upPersonalTarjetas();

// Registers the four browses under the names the frame starts them by.
void registerMasterDataProcedures();

}  // namespace attendance
