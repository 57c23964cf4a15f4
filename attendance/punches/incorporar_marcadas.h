// The two procedures of the punch import: RelojIncorporarMarcadas, the import of the current
// clock's punch file behind a progress window, and SeleccionarReloj, the dialog that picks a
// site's clock and runs the import for it.
#pragma once

#include <chrono>

#include "attendance/punches/punch_import.h"

namespace attendance {

// The import of the current clock's file (GLO:Reloj and GLO:ArchivoReloj, both taken when it
// starts) behind the progress window " Incorporando marcadas ...". Runs on the calling thread
// and leaves 1 (completed) or 2 (cancelled, also when nothing could be imported) in its
// GLO:Response. When lines were refused it ends with a box that counts them.
void RelojIncorporarMarcadas();

// What one run behind the progress window did.
struct ImportWindowRun {
    ImportOutcome outcome = ImportOutcome::NotStarted;
    int response = 0;
    ImportCounts counts;
    // The longest time the window's thread spent on one event: how long the window stayed
    // without answering the operator.
    std::chrono::steady_clock::duration longestEvent{};
};

// The same with the clock and file given; for tools and tests.
ImportWindowRun importWithProgressWindow(const ImportSettings& settings);

// The dialog " Seleccionar Reloj a Procesar". Runs on the calling thread until it is closed.
void SeleccionarReloj();

// The read-only list "Marcadas Solo Vista" of the payroll's punch file, sortable by its column
// headers. Runs on the calling thread until it is closed.
void VerMarcadas();

// Registers the three procedures under the frame's procedure names.
void registerPunchProcedures();

}  // namespace attendance
