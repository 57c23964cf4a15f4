// The export request: what a program showing a list hands to the export library in one call of
// `Export001`.
//
// The caller keeps ownership of the three queues. The library reads the column descriptors and
// the data rows by field position, never by name (but for the data queue's field names when the
// operator chooses a sort order), may re-sort the data queue in place, and empties the parameter
// queue before it returns.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/queue.h"

namespace listexport {

// Positional parameter rows of `Qparametros` (one text field per row, the callers declare it
// CSTRING(800)). Rows after `kLastParameterRow` are ignored; a row the queue lacks keeps the
// value the previous export in this process left.
enum ParameterRow : int {
    kRowCampos = 1,            // column numbers to offer, each followed by a comma: "1,2,3,"
    kRowSeparator = 2,         // delimited-text separator; blank means ";"
    kRowLenguaje = 3,          // "Holland", "German", "English", "Portuguese"; else Spanish
    kRowPathOutput = 4,        // folder of the output file
    kRowPreview = 5,           // number: 1 opens the result when it is written
    kRowFileName = 6,          // output file name; empty asks the operator
    kRowUnused7 = 7,           // accepted and ignored
    kRowSalidaFiles = 8,       // offered outputs: "HTML|EXCEL|WORD|ASCII|XML|PRT|"
    kRowSalidaDirecta = 9,     // direct output: "Excel", "Csv", "Html", "XML", "Word", "Print"
    kRowConOrden = 10,         // number: 0 hides the sort-order choice
    kRowExcelInicio = 11,      // number: first sheet row; 0 means row 2
    kRowCreateExcel = 12,      // number: 1 new workbook, 0 write into the named file
    kRowPathImagen = 13,       // logo picture file
    kRowHeader1 = 14,          // first heading line
    kRowHeader2 = 15,          // second heading line
    kRowAutoformato = 16,      // number: spreadsheet table format, 16 none
    kRowTTextColor = 17,       // number: title text colour
    kRowTTextBack = 18,        // number: title background colour
    kRowTTextFont = 19,        // title font name
    kRowTTextFontSize = 20,    // number: title font size
    kRowUnused21 = 21,         // accepted and ignored
    kRowNroPagina = 22,        // number: first page number of the printed list, 0 the report's
    kRowEncodingXml = 23,      // encoding of the XML declaration; empty means UTF-8
    kRowOO = 24,               // number: 1 sends spreadsheets to Calc instead of Excel
};
constexpr int kLastParameterRow = 24;

// Column-descriptor fields by position. Callers usually have positions 1 to 5 only; a position
// their record lacks reads as 0 or empty text.
enum DescriptorField : int {
    kDescId = 1,             // column number (not read: the row order gives the column)
    kDescNombre = 2,         // title, or "ECNOEXPORT" to keep the column out of the offer
    kDescLongitud = 3,       // width
    kDescPict = 4,           // display picture of the values
    kDescTot = 5,            // total flag: 0 plain, 1 totalled
    kDescHTextColor = 6,
    kDescHTextBack = 7,
    kDescHTextFont = 8,
    kDescHTextFontSize = 9,
    kDescFTextColor = 10,
    kDescFTextBack = 11,
    kDescFTextFont = 12,
    kDescFTextFontSize = 13,
};

// The caller group: passed by address, accepted and never read by the library.
struct CallerGroup {
    std::string procedure;     // STRING(100)
    std::string app;           // STRING(100)
    std::int32_t nroPage = 0;  // LONG
};

struct ExportRequest {
    std::string title;                  // window caption and document title, any length
    core::Queue* columns = nullptr;     // column descriptors, one row per listed column
    core::Queue* data = nullptr;        // the caller's list queue, loaded whole
    core::Queue* parameters = nullptr;  // `Qparametros`, rows 1 to 24
    int landscape = 0;                  // handed to list printing unchanged
    CallerGroup* caller = nullptr;      // never read
};

// A parameter queue of the callers' shape: one CSTRING(800) text field per row.
core::Queue makeParameterQueue(const char* fieldName = "Q2:FIELDPAR");
// Appends one row holding `text` to a parameter queue.
void addParameter(core::Queue& parameters, const std::string& text);

}  // namespace listexport
