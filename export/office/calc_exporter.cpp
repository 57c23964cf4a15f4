// Queue_Calc: the list as a Calc spreadsheet (.ods) written by the office itself. From the top:
// the title, the heading lines and the extra lines, each merged across the list's width; an
// empty merged row; the column headings in bold with borders; one row per list row with
// borders, fitted columns and the office's date format on date columns.
//
// Every chosen column and every value is written whole. Texts stay texts: the title block, the
// headings and the columns of text pictures are sent as text (a code 0012 stays 0012), each
// heading or line in a cell of its own whatever characters it holds. The rows go in blocks of
// up to a thousand, one range and one data array per block. The sheet is stored under a new
// name beside the target and renamed over it, so a failed store (or an office lost half-way)
// keeps the old file; the document is closed afterwards, and opened for the operator when the
// request asks for a preview. An office lost during the export is reported once.
#include <string>

#include "export/office/calc_automation.h"
#include "export/office/office.h"
#include "export/window/trace.h"
#include "platform/automation/files.h"
#include "platform/core/codepage.h"
#include "platform/core/text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/message_box.h"

namespace listexport {

namespace {

constexpr std::int32_t kJustifyCentre = 2;

// The title row's background by GLO:TTextBack, as a Windows colour; -1 for none.
std::int32_t titleBackground(int index) {
    auto rgb = [](int r, int g, int b) { return static_cast<std::int32_t>(r + 256 * g + 65536 * b); };
    switch (index) {
        case 1: return rgb(0, 0, 0);
        case 2: return rgb(255, 255, 255);
        case 3: return rgb(255, 0, 0);
        case 4: return rgb(0, 128, 0);
        case 5: return rgb(0, 0, 255);
        case 6: return rgb(255, 255, 0);
        case 7: return rgb(255, 0, 255);
        case 8: return rgb(0, 255, 255);
        default: return -1;
    }
}

std::string joinNumbers(const std::vector<int>& numbers) {
    std::string out;
    for (int n : numbers) {
        if (!out.empty()) out += ",";
        out += std::to_string(n);
    }
    return out;
}

// One line of the title block in row `row`, as text in one cell, merged over `width` columns.
void writeMergedLine(CalcAutomation& calc, int row, std::string_view text, int width) {
    if (!calc.CC) return;
    calc.CC->VARCL->ClearVector();
    calc.CC->VARCL->AddToVector(std::string(core::clip(text)), VT_BSTR, false);
    calc.WriteList(row, 1, "", "", true, false, true, false);
    calc.SelectCellRange(row, 1, row, false, width);
    calc.MergeRange(true, kJustifyCentre, false, true, false, kJustifyCentre, false);
}

}  // namespace

ExporterLook calcLook() {
    ExporterLook look;
    look.name = "Calc";
    look.extension = ".Ods";
    look.barColour = {0, 255, 0};
    look.waitCursor = false;  // shown once the file's name is settled
    look.caption = "Exportacion de Datos a Calc (Open Office)";
    look.strWait = "Espere mientras se procesa la exportacion de datos";
    look.icon = "ec_calc.ico";
    look.strExp = "Exportando Datos";
    look.captionAndExp = {"Exportando a Calc (Open Office)....", "Exporteren naar Calc .....", "", "Export To Calc.....",
                          "Exportando para Calc (Open Office)...."};
    look.wait = {"", "Wacht tot alle gegevens verzameld zijn...", "", "Wait while the export of data is processed",
                 "Wait while the export of data is processed"};
    look.filters = {"Archivos Ods (Calc - Open Office)|*.Ods|Archivos Ods|*.Ods|Todos los Archivos|*.*",
                    "Ods bestand|*.ods|Ods|*.Ods|Alles|*.*",
                    "Ods-Dateien|*.Ods|Calc-Dokument|*.Ods|Alle Dateien|*.*",
                    "Files Ods|*.ods|Ods|*.Ods|All Files|*.*",
                    "Archivos de Ods|*.Ods|Archivos Ods|*.Ods|Todos los Archivos|*.*"};
    look.extensionOnGivenName = false;
    look.storedName = [](std::string_view name) { return CalcAutomation::ForceExtension(name, "ods"); };
    return look;
}

void Queue_Calc(ExportContext& context) {
    DebugTrace(" entro  a Calc");
    CarriedOptions& o = context.options;
    ExportFrame frame(context, calcLook());
    // The progress window comes before the file's name.
    frame.openProgress();
    ui::Window& progress = *frame.progressWindow();
    if (frame.language() == Language::Holland) progress["?STREXP"].text("Exporteren naar Calc ....");
    setTraceOn(true);
    if (!frame.chooseFile()) return;

    // The file: folder and name as the request gives them (one "\" between), or the name chosen.
    const std::string folder(core::clip(o.pathOutput));
    const std::string given(core::clip(o.fileName));
    std::string nombreFile;
    if (!folder.empty() && !given.empty())
        nombreFile = folder + (folder.back() == '\\' ? "" : "\\") + given;
    else
        nombreFile = std::string(core::clip(frame.serverName()));
    ui::WaitCursor wait;
    DebugTrace("Calc: archivo " + nombreFile + " crear " + std::to_string(o.createExcel) + " inicio " +
               std::to_string(o.excelInicio) + " preview " + std::to_string(o.preview));

    const int columnsOfList = context.descriptors ? static_cast<int>(context.descriptors->records()) : 0;  // L
    const int chosenCount = static_cast<int>(context.chosen.size());                                      // m

    CalcAutomation calc;
    calc.Init(true);
    // The office runs headless: the document is always loaded hidden.
    if (o.createExcel != 0) calc.NewDocument(true);
    else calc.OpenDocument(nombreFile, "", true);

    // The title block.
    if (o.excelInicio == 0) o.excelInicio = 2;
    int& ei = o.excelInicio;
    writeMergedLine(calc, ei, o.titulo, columnsOfList);
    ei += 3;
    const std::int32_t back = titleBackground(o.tTextBack);
    if (back != -1) calc.SetBackColor(back);
    if (!core::clip(o.header1).empty()) {
        calc.SetFont("", 14);
        writeMergedLine(calc, ei, o.header1, columnsOfList);
        ei += 1;
    }
    if (!core::clip(o.header2).empty()) {
        calc.SetFont("", 14);
        writeMergedLine(calc, ei, o.header2, columnsOfList);
        ei += 2;
    }
    for (const std::string& line : context.headerLines) {
        calc.SetFont("", 14);
        writeMergedLine(calc, ei, line, columnsOfList);
        ei += 2;
    }
    if (!context.headerLines.empty()) ei += 1;
    if (!core::clip(o.tTextFont).empty()) calc.SetFont(core::clip(o.tTextFont), 0);
    if (o.tTextFontSize != 0) calc.SetFont("", o.tTextFontSize);
    calc.SelectCellRange(ei, 1, ei, false, chosenCount);
    calc.MergeRange(true, kJustifyCentre, false, true, false, kJustifyCentre, false);
    ei += 1;

    // The column headings, one cell each, as text.
    const int headingRow = ei;
    if (calc.CC) {
        calc.CC->VARCL->ClearVector();
        for (const ChosenColumn& c : context.chosen) calc.CC->VARCL->AddToVector(std::string(core::clip(c.heading)), VT_BSTR, false);
    }
    calc.WriteList(headingRow, 1, "", ",", true, false, true, false);
    calc.SetTableBorder(63, 0, 2, -1, 0);
    calc.SetFont("", 12);
    calc.SetCharStyle(150, 0, -1, -1);
    const int firstDataRow = headingRow + 1;

    // The columns: every chosen one, its number in the row buffer; dates and texts by picture.
    std::vector<int> exported, dates, texts, fields;
    for (int j = 1; j <= columnsOfList && j <= chosenCount; ++j) {
        const ChosenColumn& c = context.chosen[static_cast<std::size_t>(j - 1)];
        const int field = context.columnPosition(c.id);
        exported.push_back(j);
        fields.push_back(field);
        const std::string pict = field > 0 ? core::upper(core::clip(context.columns[static_cast<std::size_t>(field - 1)].pict)) : "";
        if (pict.find("@D") != std::string::npos) {
            dates.push_back(j);
            DebugTrace("Calc: columna fecha " + std::to_string(j) + " " + pict + " posicion " + std::to_string(field));
        } else {
            if (pict.find("@S") != std::string::npos) texts.push_back(j);
            DebugTrace("Calc: columna " + std::to_string(j) + " " + pict);
        }
    }
    const std::string exportedList = joinNumbers(exported), dateList = joinNumbers(dates), textList = joinNumbers(texts);
    DebugTrace("Calc: filas " + std::to_string(context.data ? context.data->records() : 0) + " columnas " + exportedList +
               " fechas " + dateList + " textos " + textList);

    // The rows, each value's plain text whole.
    std::vector<core::QueueField> rowFields;
    for (std::size_t j = 1; j <= exported.size(); ++j)
        rowFields.push_back({"QDAT:COL" + std::to_string(j), core::FieldType::CString, 0, 0});
    core::Queue rows(rowFields);
    const std::size_t dataRows = context.data ? context.data->records() : 0;
    const bool spanish = core::clip(o.lenguaje) == "Spanish";
    for (std::size_t i = 1; i <= dataRows && !calc.OfficeLost(); ++i) {
        context.data->get(i);
        if (spanish)
            progress["?STREXP"].text("Exportando a CALC...." + std::to_string(i) + " de " + std::to_string(dataRows) + " lineas");
        for (std::size_t j = 0; j < fields.size(); ++j) {
            const std::string text = fields[j] > 0 ? core::plainText(context.data->value(fields[j])) : std::string();
            rows.set(static_cast<int>(j + 1), std::string(core::clip(text)));
        }
        if (i <= 1) DebugTrace("Calc: fila 1: " + rows.text(1) + (fields.size() > 1 ? " | " + rows.text(2) : ""));
        rows.add();
        rows.clearBuffer();
    }

    calc.WriteQueue(firstDataRow, 1, rows, exportedList, textList, dateList, "");
    calc.SetTableBorder(63, 0, 2, -1, 0);
    calc.SetColumnWidth(0, true);
    for (int j : dates) {
        if (dataRows == 0) break;
        calc.SelectCellRange(firstDataRow, j, firstDataRow + static_cast<int>(dataRows) - 1, false, j);
        calc.SetNumberFormat("2");
    }

    // Storing: under a new name beside the target, renamed over it.
    bool stored = false;
    std::string storedName;
    if (!core::clip(nombreFile).empty() && calc.IDOCUMENT != 0 && !calc.OfficeLost()) {
        storedName = CalcAutomation::ForceExtension(nombreFile, "ods");
        stored = calc.SaveAs(storedName, true) == 0;
        DebugTrace("Calc: " + storedName + (stored ? " guardado" : " no se guard\xF3"));
    }
    calc.CloseDocument();
    calc.Kill(0);
    frame.abandon();
    if (stored && o.preview != 0) {
        std::filesystem::path host;
        std::string error;
        if (automation::resolveFile(storedName, host, error)) openExported(host, storedName, languageOf(o.lenguaje));
    }
}

}  // namespace listexport
