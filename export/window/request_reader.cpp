/*
 * Turns a request into one export's state. startContext loads the carried-over options, then
 * readParameters overwrites whichever positional rows the parameter queue holds, and buildColumns
 * turns the row-1 column list and the descriptor rows into the column table and the chosen
 * columns. Texts are cut to their target's length and numbers narrowed through core conversions.
 * sortData later reorders the caller's data queue and reports a failure through the application
 * error manager.
 */
#include "export/window/request_reader.h"

#include <algorithm>
#include <mutex>

#include "export/window/trace.h"
#include "platform/core/errors.h"
#include "platform/core/numbers.h"
#include "platform/core/text.h"

namespace listexport {

namespace {

// Texts keep at most their target's length.
std::string cut(std::string_view text, std::size_t length) { return std::string(text.substr(0, length)); }

std::int64_t number(std::string_view text) { return core::textToInteger(text); }

// Rows 1, 8, 9 and 10 set this export's context; the other read rows set the carried options. A
// 40-character font name keeps its first 20.
void readRow(int row, const std::string& text, ExportContext& c) {
    CarriedOptions& o = c.options;
    switch (row) {
    case kRowCampos: c.campos = cut(text, 500); break;
    case kRowSeparator: o.separator = cut(text, 1); break;
    case kRowLenguaje: o.lenguaje = cut(text, 20); break;
    case kRowPathOutput: o.pathOutput = cut(text, 2000); break;
    case kRowPreview: o.preview = core::toByte(number(text)); break;
    case kRowFileName: o.fileName = cut(text, 500); break;
    case kRowSalidaFiles: c.salidaFiles = cut(text, 30); break;
    case kRowSalidaDirecta: c.salidaDirecta = cut(text, 15); break;
    case kRowConOrden: c.conOrden = core::toLong(number(text)); break;
    case kRowExcelInicio: o.excelInicio = core::toShort(number(text)); break;
    case kRowCreateExcel: o.createExcel = core::toByte(number(text)); break;
    case kRowPathImagen: o.pathImagen = cut(text, 4999); break;
    case kRowHeader1: o.header1 = cut(text, 4999); break;
    case kRowHeader2: o.header2 = cut(text, 4999); break;
    case kRowAutoformato: o.autoformato = core::toLong(number(text)); break;
    case kRowTTextColor: o.tTextColor = core::toShort(number(text)); break;
    case kRowTTextBack: o.tTextBack = core::toShort(number(text)); break;
    case kRowTTextFont: o.tTextFont = cut(text, 20); break;
    case kRowTTextFontSize: o.tTextFontSize = core::toShort(number(text)); break;
    case kRowNroPagina: o.nroPagina = core::toLong(number(text)); break;
    case kRowEncodingXml: o.encodingXml = cut(text, 30); break;
    case kRowOO: o.oo = core::toByte(number(text)); break;
    default: break;  // rows 7 and 21 are accepted and ignored
    }
}

// The message the operator sees when the list cannot be put in the chosen order.
constexpr int kSortErrorMessage = 1301;

// call_once defines the message a single time per process, at the first sort failure, even when
// several threads fail at once.
void defineSortMessage() {
    static std::once_flag once;
    std::call_once(once, [] {
        core::appErrors().define(kSortErrorMessage, core::Level::Notify, "Ordenamiento",
                                 "Error: (%ErrorText) al ordenar la lista por %Message. No se genera la salida.");
    });
}

}  // namespace

std::vector<int> parseColumnList(std::string_view campos, int& last) {
    std::vector<int> listed;
    last = 0;
    campos = campos.substr(0, 500);
    int value = 0;
    int digits = 0;
    for (char ch : campos) {
        // A blank ends the list: "1,2, 3," yields 1 and 2.
        if (ch == ' ') break;
        if (ch >= '0' && ch <= '9') {
            // Digits past the third are counted but add nothing: "12345," yields 123.
            if (digits < 3) value = value * 10 + (ch - '0');
            ++digits;
        } else if (ch == ',') {
            // A comma without digits pushes 0: ",5," gives 0 and 5, with last = 5. "1,2,3" without
            // a final comma gives only 1 and 2.
            listed.push_back(value);
            last = value;
            value = 0;
            digits = 0;
        }
    }
    return listed;
}

void readParameters(core::Queue& parameters, ExportContext& context) {
    DebugTrace("RECORDS(Qparametros) =" + std::to_string(parameters.records()));
    // Rows past 24 are never read; if the queue has fewer rows, the missing rows' targets keep
    // what loadCarriedOptions left.
    const std::size_t rows = std::min<std::size_t>(parameters.records(), kLastParameterRow);
    for (std::size_t row = 1; row <= rows; ++row) {
        parameters.get(row);
        readRow(static_cast<int>(row), parameters.text(1), context);
    }
    const CarriedOptions& o = context.options;
    DebugTrace("Parametro Glo:Header1= " + o.header1);
    DebugTrace("Parametro Glo:Header2= " + o.header2);
    DebugTrace("Parametro Campos= " + context.campos);
    DebugTrace("Parametro Lenguaje= " + o.lenguaje);
    DebugTrace("Parametro Glo:PathOutput= " + o.pathOutput);
    DebugTrace("Parametro GLO:Preview= " + std::to_string(o.preview));
    DebugTrace("Parametro GLO:fileName= " + o.fileName);
    DebugTrace("Parametro Loc:SalidaFiles= " + context.salidaFiles);
    DebugTrace("Glo:PathImagen = " + o.pathImagen);
}

void buildColumns(ExportContext& context) {
    context.columns.clear();
    context.chosen.clear();
    int last = 0;
    context.listed = parseColumnList(context.campos, last);
    // Indexed by column number, with entry 0 unused. Listed numbers above last are dropped by the
    // range check: in "5,2," the 5 gets no row.
    std::vector<bool> isListed(static_cast<std::size_t>(std::max(last, 0)) + 1, false);
    for (int n : context.listed)
        if (n >= 1 && n <= last) isListed[static_cast<std::size_t>(n)] = true;

    core::Queue* d = context.descriptors;
    std::size_t k = 0;
    for (int n = 1; n <= last; ++n) {
        ColumnRow row;
        // k advances only for listed numbers, so descriptors are consumed in order, not by column
        // number: with "2,4," column 2 reads descriptor 1 and column 4 reads descriptor 2.
        if (isListed[static_cast<std::size_t>(n)] && d && ++k <= d->records()) {
            d->get(k);
            const std::string title(core::clip(d->text(kDescNombre)));
            row.id = n;
            row.nombre = cut(title, 100);
            row.longitud = core::toShort(d->integer(kDescLongitud));
            row.pict = cut(d->text(kDescPict), 50);
            // An ECNOEXPORT column keeps its place in the column table but is left out of the
            // chosen columns.
            if (title != "ECNOEXPORT") {
                ChosenColumn c;
                c.heading = cut(title, 1023);
                // A total flag of 0 or 1 becomes icon 1 or 2.
                c.icon = static_cast<int>(d->integer(kDescTot)) + 1;
                c.id = n;
                c.hTextColor = core::toShort(d->integer(kDescHTextColor));
                c.hTextBack = core::toShort(d->integer(kDescHTextBack));
                c.hTextFont = cut(d->text(kDescHTextFont), 20);
                c.hTextFontSize = core::toShort(d->integer(kDescHTextFontSize));
                c.fTextColor = core::toShort(d->integer(kDescFTextColor));
                c.fTextBack = core::toShort(d->integer(kDescFTextBack));
                c.fTextFont = cut(d->text(kDescFTextFont), 20);
                c.fTextFontSize = core::toShort(d->integer(kDescFTextFontSize));
                context.chosen.push_back(std::move(c));
            }
        } else {
            // A number the list leaves out, or a listed column the caller gave no descriptor:
            // a placeholder keeps the later rows at their column numbers.
            row.nombre = "x_x_";
        }
        context.columns.push_back(std::move(row));
    }
}

bool sortData(ExportContext& context) {
    // No sort keys or no data queue counts as success and leaves the queue untouched.
    if (context.order.empty() || !context.data) return true;
    std::vector<core::QueueSortKey> keys;
    std::string text;
    for (const SortKey& key : context.order) {
        // Alongside the keys, the loop builds a comma-joined text of each key's order character
        // and clipped field name, used in the trace and the error message.
        keys.push_back({key.column, key.orden == '-'});
        if (!text.empty()) text += ',';
        text += key.orden;
        text += core::clip(key.campo);
    }
    DebugTrace("Ec_AUX:filtro " + text);
    const int result = context.data->sort(keys);
    if (result == 0) return true;
    defineSortMessage();
    // The sort's nonzero result is recorded as the current error before the message is raised.
    core::setError(result);
    core::appErrors().throwMessage(kSortErrorMessage, text);
    return false;
}

void startContext(ExportRequest& request, ExportContext& context) {
    context.options = loadCarriedOptions();
    context.descriptors = request.columns;
    context.data = request.data;
    context.landscape = request.landscape;
    context.title = request.title;
    if (request.parameters) readParameters(*request.parameters, context);
    // Only the carried title is cut to 300; context.title keeps the full text.
    context.options.titulo = cut(request.title, 300);
    // Built last, because it needs campos from row 1 and the descriptors set above.
    buildColumns(context);
}

}  // namespace listexport
