// The daily attendance sheet ("Parte Diario Personal"): for one place of one site and one
// date, every employee assigned to the place with that day's punches paired into entry and
// exit times, and every employee without a punch marked "AUSENTE".
//
// RelojArmarPartesPRT puts the sheet on paper (previewed first, or straight to the printer);
// RelojArmarPartesPDF writes it to "c:\pdf\parte" + the place in three digits + ".pdf". Both
// run on the caller's thread behind the progress window "Imprimiendo..." and leave the run's
// response in the thread's GLO:Response.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/datetime.h"
#include "platform/ui/managers/report_manager.h"

namespace attendance {

// `copies` 0 previews the sheet (printed from the previewer when the operator asks); any other
// value prints one copy without preview.
void RelojArmarPartesPRT(core::Date date, std::int16_t place, std::int16_t site, std::uint8_t copies);

// `noPreview` 0 previews the sheet first (written when the operator prints it from the
// previewer); any other value writes the file at once. The statement, as built, is left on the
// clipboard. Returns what became of the pages: only Written means that this call wrote the
// file (a cancelled run or a place without a row writes nothing, and an older file of the
// same name may still lie there).
ui::ReportOutcome RelojArmarPartesPDF(core::Date date, std::int16_t place, std::int16_t site, std::uint8_t noPreview);

// "c:\pdf\parte007.pdf" for place 7: the sheet's PDF file as the program names it.
std::string parteFileName(std::int16_t place);

// The sheet's statement as it is built, before it is upper-cased for the database.
std::string parteStatement(core::Date date, std::int16_t place, std::int16_t site);

// The texts of the sheet, for the procedures that mail it.
inline constexpr const char* kParteTitle = "Parte Diario Personal";
inline constexpr const char* kParteAuthor = "Oficina Personal";

}  // namespace attendance
