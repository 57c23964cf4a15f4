/*
 * Keeps one process-wide table mapping each output to its procedure. The table is seeded with the
 * built-in exporters on first use, and one mutex guards both replacing and looking up entries.
 */
#include "export/window/outputs.h"

#include <map>
#include <mutex>

#include "export/office/office.h"
#include "export/print/imprimir_queue.h"
#include "export/writers/writers.h"

namespace listexport {

namespace {

std::mutex outputsMutex;

// A function-local static, so the table is built on the first call; both callers hold outputsMutex
// around every use.
std::map<Output, OutputProcedure>& procedures() {
    static std::map<Output, OutputProcedure> table = {
        {Output::Ascii, Queue_Csv},
        {Output::Html, Queue_Html},
        {Output::Xml, Queue_XML},
        {Output::Excel, Queue_Excel},
        {Output::Word, Queue_Word},
        {Output::Print, ImprimirQueue},
        {Output::Calc, Queue_Calc},
    };
    return table;
}

}  // namespace

void setOutputProcedure(Output output, OutputProcedure procedure) {
    std::lock_guard lock(outputsMutex);
    procedures()[output] = std::move(procedure);
}

OutputProcedure outputProcedure(Output output) {
    std::lock_guard lock(outputsMutex);
    const auto it = procedures().find(output);
    // Returns the stored function by value, so a later setOutputProcedure does not change one
    // already fetched; an output with no entry yields an empty function.
    return it == procedures().end() ? OutputProcedure{} : it->second;
}

}  // namespace listexport
