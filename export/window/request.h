// The export request: what a program showing a list hands to the export library in one call of
// `Export001`.
//
// The caller keeps ownership of the three queues. The library reads the column descriptors and
// the data rows by field position, never by name (but for the data queue's field names when the
// operator chooses a sort order), may re-sort the data queue in place, and empties the parameter
// queue before it returns.
#pragma once

#include <cstdint>
#include <optional>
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

// A number row's value, written in decimal digits, right-aligned in `width` characters when that
// is wider (the library reads a number row with its leading blanks, so " 0" and "0" are alike).
struct RowNumber {
    std::int64_t value = 0;
    int width = 0;
    // A plain number is a row's value as it is.
    RowNumber(std::int64_t v, int w = 0) : value(v), width(w) {}
    std::string text() const;
};

// The parameter rows of a request by their names, in row order: text rows are texts, number rows
// numbers. A caller gives the rows it means and writes them with `writeParameters`; a row left
// out is not written when no later row is given, so that it keeps what the previous export left.
struct RequestParameters {
    std::optional<std::string> campos{};         // 1: column numbers to offer, each followed by a comma
    std::optional<std::string> separator{};      // 2: delimited-text separator; blank means ";"
    std::optional<std::string> lenguaje{};       // 3: "Holland", "German", "English", "Portuguese"; else Spanish
    std::optional<std::string> pathOutput{};     // 4: folder of the output file
    std::optional<RowNumber> preview{};          // 5: 1 opens the result when it is written
    std::optional<std::string> fileName{};       // 6: output file name; empty asks the operator
    std::optional<RowNumber> ignored7{};         // 7: accepted and ignored
    std::optional<std::string> salidaFiles{};    // 8: offered outputs, "HTML|EXCEL|WORD|ASCII|XML|PRT|"
    std::optional<std::string> salidaDirecta{};  // 9: direct output: "Excel", "Csv", "Html", "XML", "Word", "Print"
    std::optional<RowNumber> conOrden{};         // 10: 0 hides the sort-order choice
    std::optional<RowNumber> excelInicio{};      // 11: first sheet row; 0 means row 2
    std::optional<RowNumber> createExcel{};      // 12: 1 new workbook, 0 write into the named file
    std::optional<std::string> pathImagen{};     // 13: logo picture file
    std::optional<std::string> header1{};        // 14: first heading line
    std::optional<std::string> header2{};        // 15: second heading line
    std::optional<RowNumber> autoformato{};      // 16: spreadsheet table format, 16 none
    std::optional<RowNumber> tTextColor{};       // 17: title text colour
    std::optional<RowNumber> tTextBack{};        // 18: title background colour
    std::optional<std::string> tTextFont{};      // 19: title font name
    std::optional<RowNumber> tTextFontSize{};    // 20: title font size
    std::optional<RowNumber> ignored21{};        // 21: accepted and ignored
    std::optional<RowNumber> nroPagina{};        // 22: first page number of the printed list, 0 the report's
    std::optional<std::string> encodingXml{};    // 23: encoding of the XML declaration; empty means UTF-8
    std::optional<RowNumber> oo{};               // 24: 1 sends spreadsheets to Calc instead of Excel
};

// Empties `parameters` and writes rows 1 to the last row given, no further than `lastRow` (a
// request of fewer rows). A row left out before a given one is written empty: a text row then
// reads as empty, a number row as 0.
void writeParameters(const RequestParameters& rows, core::Queue& parameters, int lastRow = kLastParameterRow);

}  // namespace listexport
