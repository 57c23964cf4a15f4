// The outputs the export window offers, and the procedure behind each.
//
// Every output is built in: delimited text, HTML, XML, the spreadsheet, Calc and word-processor
// exporters, and list printing. An output's procedure can still be set anew or taken away (before
// any export starts): until an output has its procedure, its button stays hidden and a direct
// request for it opens the window instead.
#pragma once

#include <functional>

#include "export/window/context.h"

namespace listexport {

enum class Output { Print, Excel, Calc, Ascii, Html, Xml, Word };

using OutputProcedure = std::function<void(ExportContext&)>;

void setOutputProcedure(Output output, OutputProcedure procedure);
// The procedure of an output; empty when none is plugged in.
OutputProcedure outputProcedure(Output output);

}  // namespace listexport
