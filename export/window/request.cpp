/*
 * Builds and fills parameter queues of the callers' shape. Each request row becomes one text row,
 * and number rows are written as padded decimal text. writeParameters lays the named rows out in
 * positional order, up to the last one given.
 */
#include "export/window/request.h"

#include <algorithm>
#include <array>

namespace listexport {

core::Queue makeParameterQueue(const char* fieldName) {
    return core::Queue({{fieldName, core::FieldType::CString, 800}});
}

void addParameter(core::Queue& parameters, const std::string& text) {
    // The row is assembled in the queue's buffer and then appended, so the buffer is cleared first
    // to start each row blank.
    parameters.clearBuffer();
    parameters.set(1, text);
    parameters.add();
}

std::string RowNumber::text() const {
    std::string digits = std::to_string(value);
    // Pads on the left and never cuts: value 0 with width 2 gives " 0", while 123 with width 2
    // stays "123".
    if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), ' ');
    return digits;
}

namespace {

std::optional<std::string> textOf(const std::optional<std::string>& row) { return row; }
std::optional<std::string> textOf(const std::optional<RowNumber>& row) {
    if (!row) return std::nullopt;
    return row->text();
}

}  // namespace

void writeParameters(const RequestParameters& p, core::Queue& parameters, int lastRow) {
    const std::array<std::optional<std::string>, kLastParameterRow> rows = {
        textOf(p.campos),      textOf(p.separator),     textOf(p.lenguaje),    textOf(p.pathOutput),
        textOf(p.preview),     textOf(p.fileName),      textOf(p.ignored7),    textOf(p.salidaFiles),
        textOf(p.salidaDirecta), textOf(p.conOrden),    textOf(p.excelInicio), textOf(p.createExcel),
        textOf(p.pathImagen),  textOf(p.header1),       textOf(p.header2),     textOf(p.autoformato),
        textOf(p.tTextColor),  textOf(p.tTextBack),     textOf(p.tTextFont),   textOf(p.tTextFontSize),
        textOf(p.ignored21),   textOf(p.nroPagina),     textOf(p.encodingXml), textOf(p.oo),
    };
    int last = 0;
    // Finds the last row given, capped at lastRow and at 24. For example, with only campos and
    // conOrden given, last = 10: rows 2 to 9 are written empty and rows 11 on are not written, so
    // they keep what the previous export left.
    for (int row = 1; row <= std::min(lastRow, kLastParameterRow); ++row)
        if (rows[static_cast<std::size_t>(row) - 1]) last = row;
    parameters.free();
    for (int row = 1; row <= last; ++row) addParameter(parameters, rows[static_cast<std::size_t>(row) - 1].value_or(""));
}

}  // namespace listexport
