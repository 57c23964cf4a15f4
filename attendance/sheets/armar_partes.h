// The daily-sheet dialog "  Imprimir Parte Diario": the operator picks the date, the place and
// the number of copies, and prints (copies 0: previews) the place's daily attendance sheet.
//
// It shows the place's mail address and when the clock of the place's site was last read. In
// the single-place form (GLO:LugarComando not 0 when it opens) the place is preset and cannot
// be changed. The place last chosen stays in GLO:LugarComando for every thread.
#pragma once

namespace attendance {

// The dialog, run on the calling thread until "Imprimir" or "&Cancelar"; its response is left
// in the thread's GLO:Response.
void RelojArmarPartes();

// Registers the sheet's procedures with the frame's procedure names.
void registerSheetProcedures();

}  // namespace attendance
