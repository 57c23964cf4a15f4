// The export window: the operator chooses and orders the columns, edits their headings, marks
// totals, chooses a sort order and presses one output button after another.
#pragma once

#include "export/window/context.h"

namespace listexport {

// Runs the window over a context already built from its request; returns when the operator
// leaves it.
void runExportWindow(ExportContext& context);

// Control ids of the window, for the outputs and for tests.
inline constexpr const char* kExportWindowCaption = "Exportar";

}  // namespace listexport
