/*
 * Runs one export. It builds a fresh context from the request, then either writes the output the
 * request names directly, when that output's procedure is plugged in, or opens the export window.
 * Afterwards it writes the options back for the next call and frees the parameter queue.
 */
#include "export/window/export001.h"

#include "export/window/context.h"
#include "export/window/export_window.h"
#include "export/window/outputs.h"
#include "export/window/request_reader.h"
#include "platform/core/text.h"

namespace listexport {

namespace {

// The direct output a request names (written exactly so), if its procedure is plugged in.
OutputProcedure directOutput(const ExportContext& context) {
    const std::string& d = context.salidaDirecta;
    const std::string name(core::clip(d));
    Output output;
    // Names are matched case-sensitively after clip, so "excel" or "CSV" fall through to the
    // window; with the OO option set, "Excel" writes Calc instead.
    if (name == "Excel") output = context.options.oo != 0 ? Output::Calc : Output::Excel;
    else if (name == "Csv") output = Output::Ascii;
    else if (name == "Html") output = Output::Html;
    else if (name == "XML") output = Output::Xml;
    else if (name == "Word") output = Output::Word;
    else if (name == "Print") output = Output::Print;
    else return {};
    return outputProcedure(output);
}

}  // namespace

void Export001(ExportRequest& request) {
    ExportContext context;
    startContext(request, context);
    if (const OutputProcedure direct = directOutput(context)) direct(context);
    else runExportWindow(context);
    context.listed.clear();
    // Stored only after the output or window is done, so whatever this export changed carries to
    // the next call.
    storeCarriedOptions(context.options);
    if (request.parameters) request.parameters->free();
}

}  // namespace listexport
