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
    ExporterLook look;
    look.name = "Excel";
    // The workbook is xlsx: a name the program completes says so. A name that holds ".xls"
    // already (".xlsx" too) is the clerk's own and stays as it is.
    look.extension = ".xlsx";
    look.extensionFound = ".xls";
    look.barColour = {0, 255, 0};
    look.waitCursor = false;  // the hourglass comes once the dialog is done with
    look.caption = "Exportacion de Datos a EXCEL";
    look.strWait = "Espere mientras se procesa la exportacion de datos";
    look.icon = "ec_Excel.ico";
    look.strExp = "Exportando Datos";
    look.captionAndExp = {"Exportando a Excel....", "Exporteren naar Excel .....", "", "Export To Excel.....",
                          "Exportando para Excel...."};
    look.wait = {"", "Wacht tot alle gegevens verzameld zijn...", "", "Wait while the export of data is processed",
                 "Wait while the export of data is processed"};
    look.filters = {"Archivos de Xlsx|*.xlsx|Archivos XLSX|*.XLSX|Todos los Archivos|*.*",
                    "Xlsx bestand|*.xlsx|XLSX|*.XLSX|Alles|*.*",
                    "XLSX-Dateien|*.xlsx|Excel-Dokument|*.XLSX|Alle Dateien|*.*",
                    "Files Xlsx|*.xlsx|File XLSX|*.XLSX|All Files|*.*",
                    "Archivos de Xlsx|*.xlsx|Archivos XLSX|*.XLSX|Todos los Archivos|*.*"};
    look.extensionOnGivenName = false;
    return look;
}

void Queue_Excel(ExportContext& context) {
    ExportFrame frame(context, excelLook());
    CarriedOptions& o = context.options;
    // The progress window first: it stays up behind the save dialog, and closes with the frame
    // on every way out, a cancelled dialog included.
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
    if (!named) return;
    const std::string file(core::clip(frame.serverName()));
    ui::WaitCursor wait;

    ExcelAutomation xl;
    xl.Construct();
    xl.WOLE = kContainer;
    xl.DONDE = nullptr;
    xl.Start();
    if (o.preview != 0) xl.SetVisible(1);
    if (o.createExcel != 0) xl.AddWorkbook();
    else xl.Call("Workbooks.Open(" + automation::quoted(file) + ")");
    if (o.preview != 0) xl.SetWindowState();
    if (o.excelInicio == 0) o.excelInicio = 2;

    // The logo, over A1:B1 merged.
    if (!core::clip(o.pathImagen).empty()) {
        ExcelAutomation::SidePart side(xl, "el logo");
        xl.Write("Range(\"A1:B1\").Select", "1");
        xl.Call("ActiveSheet.Pictures.Insert(" + automation::quoted(core::clip(o.pathImagen)) + ")");
        xl.Call("Selection.Merge");
    }

    // Heading lines and the title; the row is the carried start row itself.
    int& row = o.excelInicio;
    if (!core::clip(o.header1).empty()) {
        xl.SelectRange(cell("A", row));
        xl.SetBold(1);
        xl.SetFontSize(14);
        xl.SetNumberFormat("@");
        xl.SetFormula(o.header1);
        row += 1;
    }
    if (!core::clip(o.header2).empty()) {
        xl.SelectRange(cell("A", row));
        xl.SetBold(1);
        xl.SetFontSize(12);
        xl.SetNumberFormat("@");
        xl.SetFormula(o.header2);
        row += 2;
    }
    row += 2;
    const int titleRow = row;
    xl.SelectRange(cell("A", titleRow));
    {
        ExcelAutomation::SidePart side(xl, "el formato del t\xEDtulo");
        xl.SetBold(1);
        if (o.tTextColor != 0) xl.SetFontColorIndex(static_cast<std::int16_t>(o.tTextColor));
        if (o.tTextBack != 0) xl.SetInteriorColorIndex(o.tTextBack);
        if (!core::clip(o.tTextFont).empty()) xl.SetFontName(o.tTextFont);
        if (o.tTextFontSize != 0) xl.SetFontSize(static_cast<std::int16_t>(o.tTextFontSize));
    }
    xl.SetNumberFormat("@");
    xl.SetFormula(o.titulo);
    {
        ExcelAutomation::SidePart side(xl, "el formato del t\xEDtulo");
        const std::string mergeLetter = titleMergeLetter(context.chosen.size());
        xl.Write("Range(\"A" + std::to_string(titleRow) + ":" + mergeLetter + std::to_string(titleRow) + "\").Select", "1");
        xl.Call("Selection.Merge");
    }

    // Extra heading lines and the column headings.
    long nr = titleRow + 2;
    for (const std::string& line : context.headerLines) {
        xl.SelectRange(cell("A", nr));
        xl.SetFormula("");
        ++nr;
        xl.SelectRange(cell("A", nr));
        xl.SetBold(1);
        xl.SetItalic(1);
        xl.SetNumberFormat("@");
        xl.SetFormula(line);
        ++nr;
    }
    if (!context.headerLines.empty()) ++nr;
    const long headingRow = nr;
    int headings = 0;
    for (const ChosenColumn& c : context.chosen) {
        if (headings == kMaxColumns) break;
        ++headings;
        xl.SelectRange(cell(columnLetters(headings), nr));
        xl.SetBold(1);
        xl.SetItalic(1);
        xl.SetNumberFormat("@");
        xl.SetFormula(c.heading);
        ExcelAutomation::SidePart side(xl, "el formato de los encabezados de columna");
        if (c.hTextColor != 0) xl.SetFontColorIndex(static_cast<std::int16_t>(c.hTextColor));
        if (c.hTextBack != 0) xl.SetInteriorColorIndex(c.hTextBack);
        if (!core::clip(c.hTextFont).empty()) xl.SetFontName(c.hTextFont);
        if (c.hTextFontSize != 0) xl.SetFontSize(static_cast<std::int16_t>(c.hTextFontSize));
    }

    // The data rows. What each position of the list needs is worked out once: its column's
    // picture read, its letters, whether a background colour field follows it.
    const std::size_t rows = context.data ? context.data->records() : 0;
    const std::size_t positions = context.descriptors ? context.descriptors->records() : 0;
    core::Queue* data = context.data;
    struct Position {
        const ChosenColumn* chosen = nullptr;
        int field = 0;
        std::string letters;
        bool date = false;        // "@D": the day as the spreadsheet's date
        bool forcedText = false;  // "@P": always text
        bool unformatted = false; // "@S255": the value's own text
        bool numeric = false;     // "@N": the value's own text, typed
        bool textPicture = false; // any other "@S"
        bool totalled = false;    // summed in the totals row: its numbers go as numbers
        bool styled = false;      // a detail style of its own
        std::optional<core::Picture> picture;
        int bgField = 0;          // the background colour's field, or 0
    };
    std::vector<Position> prepared;
    for (std::size_t j = 1; j <= positions && static_cast<int>(prepared.size()) < headings; ++j) {
        if (j > context.chosen.size()) continue;
        Position p;
        p.chosen = &context.chosen[j - 1];
        p.field = context.columnPosition(p.chosen->id);
        p.letters = columnLetters(static_cast<int>(prepared.size()) + 1);
        p.totalled = p.chosen->totalled();
        p.styled = p.chosen->fTextColor != 0 || p.chosen->fTextBack != 0 || !core::clip(p.chosen->fTextFont).empty() ||
                   p.chosen->fTextFontSize != 0;
        if (p.field > 0) {
            const std::string_view raw = core::clip(context.columns[static_cast<std::size_t>(p.field) - 1].pict);
            const std::string pict = core::upper(raw);
            p.date = pict.find("@D") != std::string::npos;
            p.forcedText = pict.find("@P") != std::string::npos;
            p.unformatted = pict == "@S255";
            p.numeric = pict.find("@N") != std::string::npos;
            p.textPicture = pict.find("@S") != std::string::npos;
            if (!p.date && !p.unformatted && !p.numeric) p.picture = core::parsePicture(raw);
            const int bg = p.field + 2;
            if (data && bg <= static_cast<int>(data->fields().size()) &&
                core::upper(data->fields()[static_cast<std::size_t>(bg) - 1].name).find("_NORMALBG") != std::string::npos)
                p.bgField = bg;
        }
        prepared.push_back(std::move(p));
    }
    std::vector<SheetRows> sheets;
    int sheet = 1;
    std::string lastLetters;
    const bool spanish = core::clip(o.lenguaje) == "Spanish";
    std::string address, text, numberFormat;
    for (std::size_t i = 1; frame.nextRow(i); ++i) {
        ++nr;
        if (i == 1) sheets.push_back({xl.Read("ActiveSheet.Name").result, nr, nr});
        if (spanish)
            progress["?STREXP"].text("Exportando a Excel...." + std::to_string(i) + " de " + std::to_string(rows) + " lineas");
        for (const Position& p : prepared) {
            const ChosenColumn& chosen = *p.chosen;
            if (nr > kLastSheetRow) {
                // On to row 4 of the next sheet, added when the workbook has none.
                nr = kNextSheetRow;
                ++sheet;
                const long count = std::strtol(xl.Read("Sheets.Count").result.c_str(), nullptr, 10);
                if (count < sheet) xl.Call("Sheets.Add");
                xl.Call("Sheets(" + std::to_string(sheet) + ").Select");
                sheets.push_back({xl.Read("ActiveSheet.Name").result, nr, nr});
            }
            address.assign(p.letters).append(std::to_string(nr));
            xl.SelectRange(address);
            sheets.back().last = nr;
            if (p.field > 0) {
                const core::Value& value = data->field(p.field);
                if (p.date) {
                    xl.Call("Selection.NumberFormat = \"dd/mm/yyyy;@\"");
                    double day = 0;
                    if (const auto* n = std::get_if<std::int64_t>(&value)) day = static_cast<double>(*n);
                    else if (const auto* d = std::get_if<double>(&value)) day = *d;
                    else day = std::strtod(std::get<std::string>(value).c_str(), nullptr);
                    xl.SetFormula(excelDateText(day));
                } else {
                    bool asText = p.forcedText;
                    if (p.unformatted) {
                        text = core::plainText(value);
                        asText = asText || isTextValue(value);
                    } else if (p.numeric) {
                        text = core::plainText(value);
                    } else {
                        const std::string shown = p.picture ? core::format(value, *p.picture) : core::plainText(value);
                        text.assign(core::trimLeft(shown));
                        asText = asText || p.textPicture;
                    }
                    // A column the clerk totals is summed, and a sum counts numbers only: a
                    // number held as text there goes as a number, in a format that shows it
                    // as the text did ("0012" as 0012).
                    const std::string_view plain = trimBlanks(text);
                    if (asText && p.totalled && numberFormatShowing(plain, numberFormat)) {
                        xl.SetNumberFormat(numberFormat);
                        xl.SetFormula(plain);
                    } else {
                        if (asText) xl.SetNumberFormat("@");
                        xl.SetFormula(text);
                    }
                }
                // A background colour from the field two places on, when its name says so.
                if (p.bgField > 0) {
                    const core::Value& bg = data->field(p.bgField);
                    double c = 0;
                    if (const auto* n = std::get_if<std::int64_t>(&bg)) c = static_cast<double>(*n);
                    else if (const auto* d = std::get_if<double>(&bg)) c = *d;
                    else c = std::strtod(std::get<std::string>(bg).c_str(), nullptr);
                    const auto colour = static_cast<std::int64_t>(std::trunc(c));
                    if (colour != -1) {
                        ExcelAutomation::SidePart side(xl, "el color de fondo de las filas");
                        xl.Write("Selection.Interior.Color", std::to_string(SystemColorToRgb(colour)));
                    }
                }
            }
            if (p.styled) {
                ExcelAutomation::SidePart side(xl, "el formato de las columnas");
                if (chosen.fTextColor != 0) xl.SetFontColorIndex(static_cast<std::int16_t>(chosen.fTextColor));
                if (chosen.fTextBack != 0) xl.SetInteriorColorIndex(chosen.fTextBack);
                if (!core::clip(chosen.fTextFont).empty()) xl.SetFontName(chosen.fTextFont);
                if (chosen.fTextFontSize != 0) xl.SetFontSize(static_cast<std::int16_t>(chosen.fTextFontSize));
            }
            if (i == 1) lastLetters = p.letters;
        }
    }

    // Totals: each totalled column summed over every sheet. An empty list has a totals row
    // without formulas.
    ++nr;
    const long totalsRow = nr;
    if (!sheets.empty()) {
        int k = 0;
        for (const ChosenColumn& c : context.chosen) {
            if (++k > headings) break;
            if (!c.totalled()) continue;
            const std::string letters = columnLetters(k);
            xl.SelectRange(cell(letters, totalsRow));
            xl.Write("Selection.Interior.ColorIndex", "28");
            std::string sum = "@SUM(";
            for (std::size_t s = 0; s < sheets.size(); ++s) {
                const bool here = s + 1 == sheets.size();
                if (s) sum += ",";
                if (!here) {
                    // A sheet's name in quotes, each quote in it written twice.
                    sum += '\'';
                    for (char ch : sheets[s].name) sum.append(ch == '\'' ? 2 : 1, ch);
                    sum += "'!";
                }
                sum += letters + std::to_string(sheets[s].first) + ":" + letters + std::to_string(here ? totalsRow - 1 : sheets[s].last);
            }
            xl.PasteText(sum + ")");
        }
    }

    // Fit each sheet's part of the list and give it the chosen look.
    if (lastLetters.empty()) lastLetters = columnLetters(std::max(headings, 1));
    const int formatNumber = static_cast<std::uint8_t>(o.autoformato & 0xFF);
    for (std::size_t s = 0; s < std::max<std::size_t>(sheets.size(), 1); ++s) {
        const bool last = s + 1 >= sheets.size();
        if (sheets.size() > 1) xl.Call("Sheets(" + std::to_string(s + 1) + ").Select");
        const long top = s == 0 ? headingRow : kNextSheetRow;
        const long bottom = last ? totalsRow : sheets[s].last;
        const std::string range = "A" + std::to_string(top) + ":" + lastLetters + std::to_string(bottom);
        xl.SelectRange(range);
        {
            ExcelAutomation::SidePart side(xl, "el ajuste del ancho de las columnas");
            xl.Call("Selection.Columns.AutoFit");
        }
        if (o.autoformato != 16) {
            xl.SelectRange(range);
            ExcelAutomation::SidePart side(xl, "el autoformato");
            xl.AutoFormat(static_cast<std::uint8_t>(formatNumber));
        }
    }

    // Footer lines.
    ++nr;
    for (const std::string& line : context.footerLines) {
        xl.SelectRange(cell("A", nr));
        xl.SetFormula("");
        ++nr;
        xl.SelectRange(cell("A", nr));
        xl.SetNumberFormat("@");
        xl.SetFormula(line);
        ++nr;
    }

    if (o.createExcel != 0) xl.Call("ActiveWorkbook.SaveAs(" + automation::quoted(file) + ")");
    else xl.Call("ActiveWorkbook.SaveAs(" + automation::quoted(file) + ", 0, 0, \"\", 1, \"\", 0, 1)");
    if (o.preview == 0) xl.Call("ActiveWindow.Close(" + std::to_string(1) + ")");

    if (const auto& failed = xl.firstFailure()) {
        DebugTrace("Excel: " + failed->status.text + " (" + failed->member + ")");
        frame.abandon();
        ui::message(officeFailureText(frame.shownName(), failed->member, failed->status.text), " MENSAJE AL OPERADOR",
                    ui::Icon::Warning);
    } else {
        // Saved: what was left out is said, and the workbook is shown as asked all the same.
        if (!xl.leftOut().empty())
            ui::message(leftOutMessage(frame.shownName(), xl.leftOut()), " MENSAJE AL OPERADOR", ui::Icon::Warning);
        frame.finish();
    }
    xl.Destruct();
}

}  // namespace listexport
