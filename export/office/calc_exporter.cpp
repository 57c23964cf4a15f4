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
    return {.name = "Calc", .extension = ".Ods", .barColour = {0, 255, 0},
            .caption = "Exportacion de Datos a Calc (Open Office)", .icon = "ec_calc.ico", .strExp = "Exportando Datos",
            .captionAndExp = {"Exportando a Calc (Open Office)....", "Exporteren naar Calc .....", "", "Export To Calc.....",
                              "Exportando para Calc (Open Office)...."},
            .filters = {"Archivos Ods (Calc - Open Office)|*.Ods|Archivos Ods|*.Ods", "Ods bestand|*.ods|Ods|*.Ods",
                        "Ods-Dateien|*.Ods|Calc-Dokument|*.Ods", "Files Ods|*.ods|Ods|*.Ods",
                        "Archivos de Ods|*.Ods|Archivos Ods|*.Ods"},
            .waitCursor = false,  // shown once the file's name is settled
            .storedName = [](std::string_view name) { return CalcAutomation::ForceExtension(name, "ods"); }};
}

namespace {

// The file: folder and name as the request gives them (one "\" between), or the name chosen.
std::string calcFileName(const ExportFrame& frame, const CarriedOptions& o) {
    const std::string folder(core::clip(o.pathOutput));
    const std::string given(core::clip(o.fileName));
    if (!folder.empty() && !given.empty()) return folder + (folder.back() == '\\' ? "" : "\\") + given;
    return std::string(core::clip(frame.serverName()));
}

// The sheet, phase by phase: the office's document, the title block, the column headings, the
// rows gathered as texts and written in blocks, their formats, and the store.
class CalcSheet {
public:
    CalcSheet(ExportFrame& frame, ExportContext& context, CalcAutomation& calc)
        : frame_(frame), context_(context), o_(context.options), calc_(calc),
          width_(context.descriptors ? static_cast<int>(context.descriptors->records()) : 0),
          chosen_(static_cast<int>(context.chosen.size())) {}

    void openDocument(const std::string& file);
    void titleBlock();
    void headings();
    void planColumns();
    void rows();
    void formats();
    void store(const std::string& file);

private:
    ExportFrame& frame_;
    ExportContext& context_;
    CarriedOptions& o_;
    CalcAutomation& calc_;
    const int width_;   // L: the caller's column descriptors, the title block's width
    const int chosen_;  // m: the chosen columns, the headings' width
    int firstDataRow_ = 0;
    std::size_t dataRows_ = 0;
    std::vector<const PlannedColumn*> exported_;
    std::vector<int> dates_;
    std::string exportedList_, dateList_, textList_;
};

void CalcSheet::openDocument(const std::string& file) {
    calc_.Init(true);
    // The office runs headless: the document is always loaded hidden.
    if (o_.createExcel != 0) calc_.NewDocument(true);
    else calc_.OpenDocument(file, "", true);
}

// The title, the heading lines and the extra lines, each merged over the list's width, and an
// empty merged row; the row is the carried start row itself.
void CalcSheet::titleBlock() {
    if (o_.excelInicio == 0) o_.excelInicio = 2;
    int& ei = o_.excelInicio;
    writeMergedLine(calc_, ei, o_.titulo, width_);
    ei += 3;
    const std::int32_t back = titleBackground(o_.tTextBack);
    if (back != -1) calc_.SetBackColor(back);
    for (const auto& [line, advance] : {std::pair<const std::string&, int>{o_.header1, 1}, {o_.header2, 2}}) {
        if (core::clip(line).empty()) continue;
        calc_.SetFont("", 14);
        writeMergedLine(calc_, ei, line, width_);
        ei += advance;
    }
    for (const std::string& line : context_.headerLines) {
        calc_.SetFont("", 14);
        writeMergedLine(calc_, ei, line, width_);
        ei += 2;
    }
    if (!context_.headerLines.empty()) ei += 1;
    if (!core::clip(o_.tTextFont).empty()) calc_.SetFont(core::clip(o_.tTextFont), 0);
    if (o_.tTextFontSize != 0) calc_.SetFont("", o_.tTextFontSize);
    calc_.SelectCellRange(ei, 1, ei, false, chosen_);
    calc_.MergeRange(true, kJustifyCentre, false, true, false, kJustifyCentre, false);
    ei += 1;
}

// The column headings, one cell each, as text.
void CalcSheet::headings() {
    const int headingRow = o_.excelInicio;
    if (calc_.CC) {
        calc_.CC->VARCL->ClearVector();
        for (const ChosenColumn& c : context_.chosen)
            calc_.CC->VARCL->AddToVector(std::string(core::clip(c.heading)), VT_BSTR, false);
    }
    calc_.WriteList(headingRow, 1, "", ",", true, false, true, false);
    calc_.SetTableBorder(63, 0, 2, -1, 0);
    calc_.SetFont("", 12);
    calc_.SetCharStyle(150, 0, -1, -1);
    firstDataRow_ = headingRow + 1;
}

// The columns: every chosen one, its number in the row buffer; dates and texts by picture.
void CalcSheet::planColumns() {
    std::vector<int> exported, texts;
    const std::vector<PlannedColumn>& columns = frame_.plan().columns();
    for (std::size_t j = 0; j < frame_.plan().officeWalk(); ++j) {
        const PlannedColumn& c = columns[j];
        exported_.push_back(&c);
        exported.push_back(c.position);
        if (c.date) {
            dates_.push_back(c.position);
            DebugTrace("Calc: columna fecha " + std::to_string(c.position) + " " + core::upper(c.pict) + " posicion " +
                       std::to_string(c.field));
        } else {
            if (c.textPicture) texts.push_back(c.position);
            DebugTrace("Calc: columna " + std::to_string(c.position) + " " + core::upper(c.pict));
        }
    }
    exportedList_ = joinNumbers(exported), dateList_ = joinNumbers(dates_), textList_ = joinNumbers(texts);
    DebugTrace("Calc: filas " + std::to_string(context_.data ? context_.data->records() : 0) + " columnas " +
               exportedList_ + " fechas " + dateList_ + " textos " + textList_);
}

// The rows, each value's plain text whole, gathered and then written in blocks.
void CalcSheet::rows() {
    std::vector<core::QueueField> rowFields;
    for (std::size_t j = 1; j <= exported_.size(); ++j)
        rowFields.push_back({"QDAT:COL" + std::to_string(j), core::FieldType::CString, 0, 0});
    core::Queue rows(rowFields);
    dataRows_ = context_.data ? context_.data->records() : 0;
    const bool spanish = core::clip(o_.lenguaje) == "Spanish";
    ui::Window& progress = *frame_.progressWindow();
    std::string text;
    for (std::size_t i = 1; i <= dataRows_ && !calc_.OfficeLost(); ++i) {
        context_.data->get(i);
        if (spanish)
            progress["?STREXP"].text("Exportando a CALC...." + std::to_string(i) + " de " + std::to_string(dataRows_) + " lineas");
        for (std::size_t j = 0; j < exported_.size(); ++j) {
            text.clear();
            if (exported_[j]->found()) exported_[j]->appendText(text, context_.data->value(exported_[j]->field), CellText::Plain);
            rows.set(static_cast<int>(j + 1), std::string(core::clip(text)));
        }
        if (i <= 1) DebugTrace("Calc: fila 1: " + rows.text(1) + (exported_.size() > 1 ? " | " + rows.text(2) : ""));
        rows.add();
        rows.clearBuffer();
    }
    calc_.WriteQueue(firstDataRow_, 1, rows, exportedList_, textList_, dateList_, "");
}

// The written block's borders and fitted columns, and the office's date format on date columns.
void CalcSheet::formats() {
    calc_.SetTableBorder(63, 0, 2, -1, 0);
    calc_.SetColumnWidth(0, true);
    if (dataRows_ == 0) return;
    for (int j : dates_) {
        calc_.SelectCellRange(firstDataRow_, j, firstDataRow_ + static_cast<int>(dataRows_) - 1, false, j);
        calc_.SetNumberFormat("2");
    }
}

// Stored under a new name beside the target and renamed over it; the document closed, and the
// stored file shown when the request asks.
void CalcSheet::store(const std::string& file) {
    bool stored = false;
    std::string storedName;
    if (!core::clip(file).empty() && calc_.IDOCUMENT != 0 && !calc_.OfficeLost()) {
        storedName = CalcAutomation::ForceExtension(file, "ods");
        stored = calc_.SaveAs(storedName, true) == 0;
        DebugTrace("Calc: " + storedName + (stored ? " guardado" : " no se guard\xF3"));
    }
    calc_.CloseDocument();
    calc_.Kill(0);
    frame_.abandon();
    if (!stored || o_.preview == 0) return;
    std::filesystem::path host;
    std::string error;
    if (automation::resolveFile(storedName, host, error)) openExported(host, storedName, languageOf(o_.lenguaje));
}

}  // namespace

void Queue_Calc(ExportContext& context) {
    DebugTrace(" entro  a Calc");
    CarriedOptions& o = context.options;
    ExportFrame frame(context, calcLook());
    // The progress window comes before the file's name.
    frame.openProgress();
    if (frame.language() == Language::Holland) (*frame.progressWindow())["?STREXP"].text("Exporteren naar Calc ....");
    setTraceOn(true);
    if (!frame.chooseFile()) return;
    const std::string file = calcFileName(frame, o);
    ui::WaitCursor wait;
    DebugTrace("Calc: archivo " + file + " crear " + std::to_string(o.createExcel) + " inicio " +
               std::to_string(o.excelInicio) + " preview " + std::to_string(o.preview));

    CalcAutomation calc;
    CalcSheet sheet(frame, context, calc);
    sheet.openDocument(file);
    sheet.titleBlock();
    sheet.headings();
    sheet.planColumns();
    sheet.rows();
    sheet.formats();
    sheet.store(file);
}

}  // namespace listexport
