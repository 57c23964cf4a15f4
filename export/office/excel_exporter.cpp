// Queue_Excel: the list as a workbook. From the top: the logo, up to two heading lines, the
// title merged across the columns, extra heading lines, the column headings, one row per list
// row, the totals and the footer lines; the used range fitted and, unless 16, auto-formatted.
//
// Every text the list itself did not type as a number goes to a cell formatted "@" first, so a
// code 0012 or a text "1-2" stays as it is. Dates go month first with the whole year. A sheet
// takes rows up to 60000; the list goes on in row 4 of the next sheet (added when missing), and
// each total sums its column over every sheet.
#include <cmath>
#include <optional>
#include <vector>

#include "export/office/excel_automation.h"
#include "export/office/office.h"
#include "export/window/trace.h"
#include "platform/automation/container.h"
#include "platform/automation/member_text.h"
#include "platform/core/numbers.h"
#include "platform/core/picture.h"
#include "platform/core/text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/message_box.h"

namespace listexport {

namespace {

constexpr int kContainer = 1020;
constexpr int kLastSheetRow = 60000;
constexpr int kNextSheetRow = 4;
constexpr int kMaxColumns = 16384;

std::string cell(const std::string& letters, long row) { return letters + std::to_string(row); }

bool isTextValue(const core::Value& v) { return std::holds_alternative<std::string>(v); }

// The number format that shows a plain number written as `text` ("0012", "-3", "12.50") the way
// the text does: as many digits as it has when it starts with a zero, as many decimals as it
// has. False when the text is no plain number.
bool numberFormatShowing(std::string_view text, std::string& format) {
    std::size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    std::size_t whole = 0, decimals = 0;
    bool point = false;
    const bool leadingZero = i < text.size() && text[i] == '0';
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') (point ? decimals : whole) += 1;
        else if (c == '.' && !point) point = true;
        else return false;
    }
    if (whole == 0 || (point && decimals == 0)) return false;
    format.assign(leadingZero && whole > 1 ? whole : 1, '0');
    if (decimals > 0) format.append(".").append(decimals, '0');
    return true;
}

// The rows one sheet holds of the data, for the totals.
struct SheetRows {
    std::string name;
    long first = 0;
    long last = 0;
};

}  // namespace

ExporterLook excelLook() {
    // The workbook is xlsx: a name the program completes says so. A name that holds ".xls"
    // already (".xlsx" too) is the clerk's own and stays as it is.
    return {.name = "Excel", .extension = ".xlsx", .barColour = {0, 255, 0}, .caption = "Exportacion de Datos a EXCEL",
            .icon = "ec_Excel.ico", .strExp = "Exportando Datos",
            .captionAndExp = {"Exportando a Excel....", "Exporteren naar Excel .....", "", "Export To Excel.....",
                              "Exportando para Excel...."},
            .filters = {"Archivos de Xlsx|*.xlsx|Archivos XLSX|*.XLSX", "Xlsx bestand|*.xlsx|XLSX|*.XLSX",
                        "XLSX-Dateien|*.xlsx|Excel-Dokument|*.XLSX", "Files Xlsx|*.xlsx|File XLSX|*.XLSX", ""},
            .extensionFound = ".xls",
            .waitCursor = false};  // the hourglass comes once the dialog is done with
}

namespace {

// A number read from a cell's value: a day, a colour.
double numberIn(const core::Value& value) { return core::realOf(value, core::NumberRule::Leading); }

// A cell's look: each attribute only when it is given.
void applyStyle(ExcelAutomation& xl, int colour, int back, const std::string& font, int size) {
    if (colour != 0) xl.SetFontColorIndex(static_cast<std::int16_t>(colour));
    if (back != 0) xl.SetInteriorColorIndex(back);
    if (!core::clip(font).empty()) xl.SetFontName(font);
    if (size != 0) xl.SetFontSize(static_cast<std::int16_t>(size));
}

// The progress window first: it stays up behind the save dialog, and closes with the frame on
// every way out, a cancelled dialog included. Then the output's name; false when there is none.
bool openAndName(ExportFrame& frame, const CarriedOptions& o) {
    frame.openProgress();
    ui::Window& progress = *frame.progressWindow();
    if (frame.language() == Language::Holland) progress["?STREXP"].text("Exporteren naar Excel ....");
    automation::createContainer(progress, kContainer);
    DebugTrace("GLO:Archivo =  " + o.archivo);
    DebugTrace("GLO:FileName =  " + o.fileName);
    DebugTrace("Glo:PathOutput=" + o.pathOutput);
    const bool named = frame.chooseFile();
    if (named) {
        DebugTrace("Glo:PathOutput =  " + o.pathOutput);
        DebugTrace("L:NombreFile =  " + o.archivo);
    }
    // A trace left on by an earlier export ends here: none of this export's later lines, nor
    // any later export's, are traced.
    setTraceOn(false);
    return named;
}

// The sheet, phase by phase, from the workbook's start to its save. Each phase sends its member
// texts in the order the sheet is laid out from the top.
class ExcelSheet {
public:
    ExcelSheet(ExportFrame& frame, ExportContext& context, ExcelAutomation& xl)
        : frame_(frame), context_(context), o_(context.options), xl_(xl),
          walk_(frame.plan().officeWalk(static_cast<std::size_t>(kMaxColumns))) {}

    void startWorkbook(const std::string& file);
    void logo();
    void titleBlock();
    void headings();
    void rows();
    void totals();
    void fit();
    void footer();
    void save(const std::string& file);

private:
    void nextSheet();
    void writeValue(const PlannedColumn& column, const core::Value& value);
    void writeBackground(const PlannedColumn& column);
    void writeDetailStyle(const ChosenColumn& chosen);

    ExportFrame& frame_;
    ExportContext& context_;
    CarriedOptions& o_;
    ExcelAutomation& xl_;
    const std::size_t walk_;  // the columns of each row
    long nr_ = 0;             // the current sheet row
    int titleRow_ = 0;
    long headingRow_ = 0;
    long totalsRow_ = 0;
    int headings_ = 0;        // the column headings written: the exported columns
    std::vector<SheetRows> sheets_;
    int sheet_ = 1;
    std::string lastLetters_;
    std::string text_;        // one buffer for every cell's text
    std::string numberFormat_;
};

void ExcelSheet::startWorkbook(const std::string& file) {
    xl_.WOLE = kContainer;
    xl_.DONDE = nullptr;
    xl_.Start();
    if (o_.preview != 0) xl_.SetVisible(1);
    if (o_.createExcel != 0) xl_.AddWorkbook();
    else xl_.Call("Workbooks.Open(" + automation::quoted(file) + ")");
    if (o_.preview != 0) xl_.SetWindowState();
    if (o_.excelInicio == 0) o_.excelInicio = 2;
}

// The logo, over A1:B1 merged.
void ExcelSheet::logo() {
    if (core::clip(o_.pathImagen).empty()) return;
    ExcelAutomation::SidePart side(xl_, "el logo");
    xl_.Write("Range(\"A1:B1\").Select", "1");
    xl_.Call("ActiveSheet.Pictures.Insert(" + automation::quoted(core::clip(o_.pathImagen)) + ")");
    xl_.Call("Selection.Merge");
}

// Heading lines and the title; the row is the carried start row itself.
void ExcelSheet::titleBlock() {
    int& row = o_.excelInicio;
    struct HeadingLine {
        const std::string& text;
        std::int16_t size;
        int advance;  // the rows the line takes, the empty one after the second included
    };
    for (const HeadingLine& line : {HeadingLine{o_.header1, 14, 1}, HeadingLine{o_.header2, 12, 2}}) {
        if (core::clip(line.text).empty()) continue;
        xl_.SelectRange(cell("A", row));
        xl_.SetBold(1);
        xl_.SetFontSize(line.size);
        xl_.SetNumberFormat("@");
        xl_.SetFormula(line.text);
        row += line.advance;
    }
    row += 2;
    titleRow_ = row;
    xl_.SelectRange(cell("A", titleRow_));
    {
        ExcelAutomation::SidePart side(xl_, "el formato del t\xEDtulo");
        xl_.SetBold(1);
        applyStyle(xl_, o_.tTextColor, o_.tTextBack, o_.tTextFont, o_.tTextFontSize);
    }
    xl_.SetNumberFormat("@");
    xl_.SetFormula(o_.titulo);
    ExcelAutomation::SidePart side(xl_, "el formato del t\xEDtulo");
    const std::string mergeLetter = titleMergeLetter(context_.chosen.size());
    xl_.Write("Range(\"A" + std::to_string(titleRow_) + ":" + mergeLetter + std::to_string(titleRow_) + "\").Select", "1");
    xl_.Call("Selection.Merge");
}

// Extra heading lines and the column headings.
void ExcelSheet::headings() {
    nr_ = titleRow_ + 2;
    for (const std::string& line : context_.headerLines) {
        xl_.SelectRange(cell("A", nr_));
        xl_.SetFormula("");
        ++nr_;
        xl_.SelectRange(cell("A", nr_));
        xl_.SetBold(1);
        xl_.SetItalic(1);
        xl_.SetNumberFormat("@");
        xl_.SetFormula(line);
        ++nr_;
    }
    if (!context_.headerLines.empty()) ++nr_;
    headingRow_ = nr_;
    for (const ChosenColumn& c : context_.chosen) {
        if (headings_ == kMaxColumns) break;
        ++headings_;
        xl_.SelectRange(cell(columnLetters(headings_), nr_));
        xl_.SetBold(1);
        xl_.SetItalic(1);
        xl_.SetNumberFormat("@");
        xl_.SetFormula(c.heading);
        ExcelAutomation::SidePart side(xl_, "el formato de los encabezados de columna");
        applyStyle(xl_, c.hTextColor, c.hTextBack, c.hTextFont, c.hTextFontSize);
    }
}

// On to row 4 of the next sheet, added when the workbook has none.
void ExcelSheet::nextSheet() {
    nr_ = kNextSheetRow;
    ++sheet_;
    const long count = core::readInteger(xl_.Read("Sheets.Count").result, core::NumberRule::Leading).value_or(0);
    if (count < sheet_) xl_.Call("Sheets.Add");
    xl_.Call("Sheets(" + std::to_string(sheet_) + ").Select");
    sheets_.push_back({xl_.Read("ActiveSheet.Name").result, nr_, nr_});
}

// The data rows, one cell per exported column.
void ExcelSheet::rows() {
    const std::vector<PlannedColumn>& columns = frame_.plan().columns();
    std::vector<std::string> letters;
    for (std::size_t j = 1; j <= walk_; ++j) letters.push_back(columnLetters(static_cast<int>(j)));
    const std::size_t count = context_.data ? context_.data->records() : 0;
    const bool spanish = core::clip(o_.lenguaje) == "Spanish";
    ui::Window& progress = *frame_.progressWindow();
    std::string address;
    for (std::size_t i = 1; frame_.nextRow(i); ++i) {
        ++nr_;
        if (i == 1) sheets_.push_back({xl_.Read("ActiveSheet.Name").result, nr_, nr_});
        if (spanish)
            progress["?STREXP"].text("Exportando a Excel...." + std::to_string(i) + " de " + std::to_string(count) + " lineas");
        for (std::size_t j = 0; j < walk_; ++j) {
            const PlannedColumn& column = columns[j];
            if (nr_ > kLastSheetRow) nextSheet();
            address.assign(letters[j]).append(std::to_string(nr_));
            xl_.SelectRange(address);
            sheets_.back().last = nr_;
            if (column.found()) {
                writeValue(column, context_.data->field(column.field));
                writeBackground(column);
            }
            writeDetailStyle(*column.chosen);
            if (i == 1) lastLetters_ = letters[j];
        }
    }
}

// A cell's value by its column's picture.
void ExcelSheet::writeValue(const PlannedColumn& column, const core::Value& value) {
    if (column.date) {
        xl_.Call("Selection.NumberFormat = \"dd/mm/yyyy;@\"");
        xl_.SetFormula(excelDateText(numberIn(value)));
        return;
    }
    bool asText = column.forcedText;
    text_.clear();
    column.appendText(text_, value, CellText::NumbersPlain);
    if (column.unformatted) {
        asText = asText || isTextValue(value);
    } else if (!column.numeric) {
        text_.erase(0, text_.size() - core::trimLeft(text_).size());
        asText = asText || column.textPicture;
    }
    // A column the clerk totals is summed, and a sum counts numbers only: a number held as text
    // there goes as a number, in a format that shows it as the text did ("0012" as 0012).
    const std::string_view plain = trimBlanks(text_);
    if (asText && column.totalled() && numberFormatShowing(plain, numberFormat_)) {
        xl_.SetNumberFormat(numberFormat_);
        xl_.SetFormula(plain);
    } else {
        if (asText) xl_.SetNumberFormat("@");
        xl_.SetFormula(text_);
    }
}

// A background colour from the field two places on, when its name says so.
void ExcelSheet::writeBackground(const PlannedColumn& column) {
    if (column.backgroundField == 0) return;
    const auto colour = static_cast<std::int64_t>(std::trunc(numberIn(context_.data->field(column.backgroundField))));
    if (colour == -1) return;
    ExcelAutomation::SidePart side(xl_, "el color de fondo de las filas");
    xl_.Write("Selection.Interior.Color", std::to_string(SystemColorToRgb(colour)));
}

void ExcelSheet::writeDetailStyle(const ChosenColumn& c) {
    if (c.fTextColor == 0 && c.fTextBack == 0 && core::clip(c.fTextFont).empty() && c.fTextFontSize == 0) return;
    ExcelAutomation::SidePart side(xl_, "el formato de las columnas");
    applyStyle(xl_, c.fTextColor, c.fTextBack, c.fTextFont, c.fTextFontSize);
}

// Totals: each totalled column summed over every sheet. An empty list has a totals row without
// formulas.
void ExcelSheet::totals() {
    ++nr_;
    totalsRow_ = nr_;
    if (sheets_.empty()) return;
    int k = 0;
    for (const ChosenColumn& c : context_.chosen) {
        if (++k > headings_) break;
        if (!c.totalled()) continue;
        const std::string letters = columnLetters(k);
        xl_.SelectRange(cell(letters, totalsRow_));
        xl_.Write("Selection.Interior.ColorIndex", "28");
        std::string sum = "@SUM(";
        for (std::size_t s = 0; s < sheets_.size(); ++s) {
            const bool here = s + 1 == sheets_.size();
            if (s) sum += ",";
            if (!here) {
                // A sheet's name in quotes, each quote in it written twice.
                sum += '\'';
                for (char ch : sheets_[s].name) sum.append(ch == '\'' ? 2 : 1, ch);
                sum += "'!";
            }
            sum += letters + std::to_string(sheets_[s].first) + ":" + letters +
                   std::to_string(here ? totalsRow_ - 1 : sheets_[s].last);
        }
        xl_.PasteText(sum + ")");
    }
}

// Fit each sheet's part of the list and give it the chosen look.
void ExcelSheet::fit() {
    if (lastLetters_.empty()) lastLetters_ = columnLetters(std::max(headings_, 1));
    const int formatNumber = static_cast<std::uint8_t>(o_.autoformato & 0xFF);
    for (std::size_t s = 0; s < std::max<std::size_t>(sheets_.size(), 1); ++s) {
        const bool last = s + 1 >= sheets_.size();
        if (sheets_.size() > 1) xl_.Call("Sheets(" + std::to_string(s + 1) + ").Select");
        const long top = s == 0 ? headingRow_ : kNextSheetRow;
        const long bottom = last ? totalsRow_ : sheets_[s].last;
        const std::string range = "A" + std::to_string(top) + ":" + lastLetters_ + std::to_string(bottom);
        xl_.SelectRange(range);
        {
            ExcelAutomation::SidePart side(xl_, "el ajuste del ancho de las columnas");
            xl_.Call("Selection.Columns.AutoFit");
        }
        if (o_.autoformato != 16) {
            xl_.SelectRange(range);
            ExcelAutomation::SidePart side(xl_, "el autoformato");
            xl_.AutoFormat(static_cast<std::uint8_t>(formatNumber));
        }
    }
}

// Footer lines.
void ExcelSheet::footer() {
    ++nr_;
    for (const std::string& line : context_.footerLines) {
        xl_.SelectRange(cell("A", nr_));
        xl_.SetFormula("");
        ++nr_;
        xl_.SelectRange(cell("A", nr_));
        xl_.SetNumberFormat("@");
        xl_.SetFormula(line);
        ++nr_;
    }
}

void ExcelSheet::save(const std::string& file) {
    if (o_.createExcel != 0) xl_.Call("ActiveWorkbook.SaveAs(" + automation::quoted(file) + ")");
    else xl_.Call("ActiveWorkbook.SaveAs(" + automation::quoted(file) + ", 0, 0, \"\", 1, \"\", 0, 1)");
    if (o_.preview == 0) xl_.Call("ActiveWindow.Close(" + std::to_string(1) + ")");
}

}  // namespace

void Queue_Excel(ExportContext& context) {
    ExportFrame frame(context, excelLook());
    if (!openAndName(frame, context.options)) return;
    const std::string file(core::clip(frame.serverName()));
    ui::WaitCursor wait;

    ExcelAutomation xl;
    xl.Construct();
    ExcelSheet sheet(frame, context, xl);
    sheet.startWorkbook(file);
    sheet.logo();
    sheet.titleBlock();
    sheet.headings();
    sheet.rows();
    sheet.totals();
    sheet.fit();
    sheet.footer();
    sheet.save(file);
    finishOfficeExport(frame, xl, "Excel");
    xl.Destruct();
}

}  // namespace listexport
