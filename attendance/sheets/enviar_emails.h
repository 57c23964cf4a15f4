// The e-mail dialog "  Enviar Partes Diarios por eMail": for the chosen date it writes the
// daily sheet of a place as a PDF file and mails it to the place's address; with no place
// chosen, it does so for every place that has an address (the general send).
//
// Each sheet goes only when this run of the report wrote its file; when mail is off at the
// workstation or the logon fails the operator is told once, and a general send still writes
// the remaining files. The place last chosen stays in GLO:LugarComando for every thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/datetime.h"

namespace attendance {

// The dialog, run on the calling thread until "Enviar eMail" or "&Cancelar"; its response is
// left in the thread's GLO:Response.
void RelojEnviarEmails();

// "Parte dd/mm/yy - <description>", cut or blank-padded to 40 characters.
std::string sheetSubject(core::Date date, std::string_view description);

}  // namespace attendance
