// The office exporters: the chosen columns of the list written into a spreadsheet workbook
// (Queue_Excel) or a word-processor document (Queue_Word) through the automation container and
// our own servers. Each runs on the caller's thread and returns when its file is saved, the
// operator cancelled, or one message has said why the export did not complete.
#pragma once

#include <cstdint>
#include <string>

#include "export/frame/frame.h"
#include "export/office/office_automation.h"
#include "export/window/context.h"

namespace listexport {

void Queue_Excel(ExportContext& context);
void Queue_Word(ExportContext& context);
// The list as a Calc spreadsheet written by the office suite (platform/automation/office.h).
void Queue_Calc(ExportContext& context);

ExporterLook excelLook();
ExporterLook wordLook();
ExporterLook calcLook();

// The end of a spreadsheet or word-processor export (`name` for the trace): a document that
// could not be written is said once and nothing is shown; a saved one says which side parts it
// was saved without, and is shown as the request asks.
void finishOfficeExport(ExportFrame& frame, const OfficeAutomation& automation, std::string_view name);

// The letters of the k-th exported column (1: "A", 27: "AA", 131: "EA", up to 16384: "XFD").
std::string columnLetters(int k);
// The single letter the title is merged to, from the number of chosen columns: 1 to 25 give
// "A" to "Y", any other number "Z".
std::string titleMergeLetter(std::size_t chosen);
// A day number as the spreadsheet's typed date, month first with the whole year
// ("12/31/1925"); empty for 0 or no valid date; days past 31 December 9999 count as that day.
std::string excelDateText(double day);
// A colour value: one whose top bit is set names a system colour (its low 16 bits), which
// becomes that colour's RGB value in the classic desktop scheme (red + 256 green + 65536
// blue); any other value is returned as it is.
std::int64_t SystemColorToRgb(std::int64_t value);

}  // namespace listexport
