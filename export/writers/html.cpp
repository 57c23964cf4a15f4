// The HTML page: a fixed head, optional logo and heading lines, the title, a table with a
// heading row and one row per data row in two alternating colours, and a footer with the date
// and time. Every inserted text is escaped; the page declares its Windows-1252 bytes.
#include <cctype>
#include <string>
#include <vector>

#include "export/window/trace.h"
#include "export/writers/writers.h"
#include "platform/core/datetime.h"
#include "platform/core/dospath.h"
#include "platform/core/file_url.h"
#include "platform/core/picture.h"
#include "platform/core/text.h"

namespace listexport {

ExporterLook htmlLook() {
    return {.name = "Html", .extension = ".html", .barColour = {0, 128, 255}, .caption = "Exportacion a HTML....",
            .icon = "xpexplorer.png", .strExp = "Exportacion a Html",
            .captionAndExp = {"Exportando a Html....", "Exporteren naar HTML....", "", "Export To Html.....",
                              "Exportando para Html...."},
            .filters = {"Archivos de html|*.html|Archivos HTML|*.Html", "html bestand|*.html|HTML|*.Html",
                        "HTML-Dateien|*.html|HTML-Datei|*.Html", "Files html|*.html|File HTML|*.Html", ""},
            .strWait = kWriterWait};
}

void appendHtmlEscaped(std::string& out, std::string_view text) {
    for (char ch : text) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += ch;
        }
    }
}

std::string htmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendHtmlEscaped(out, text);
    return out;
}

namespace {

bool hasNonBlank(std::string_view text) { return !core::clip(text).empty(); }

// The logo as a file address: the stored name resolved through the drive map. A name that
// does not resolve is written as stored.
std::string logoAddress(std::string_view stored) {
    const core::ResolvedPath resolved = core::resolvePath(core::clip(stored));
    if (!resolved.ok()) return std::string(core::clip(stored));
    return core::fileUrl(resolved.path);
}

std::string footerLine(std::string_view lenguaje) {
    const std::string_view name = core::clip(lenguaje);
    std::string date;
    std::string time;
    if (name == "Holland") date = "Datum:", time = "Tijd:";
    else if (name == "English") date = "Date:", time = "Time:";
    else if (name == "Spanish") date = "Fecha:", time = "Hora:";
    else if (name == "Portuguese") date = "Fechar:", time = "Hora:";
    else return {};
    std::string line = "<p><font size=\"1\" face=\"MS Sans Serif\" align=\"Left\"> " + date +
                       core::format(core::Value(std::int64_t(core::today())), "@d6");
    for (int i = 0; i < 10; ++i) line += "&nbsp;";
    line += time + core::format(core::Value(std::int64_t(core::clockTime())), "@t4") + "</font></p>";
    return line;
}

}  // namespace

namespace {

// The page's head, the logo and the heading lines, the title and the extra heading lines.
void writeHead(ExportFrame& frame, const ExportContext& context) {
    const CarriedOptions& o = context.options;
    for (const char* line : {"<HTML>", "<HEAD>", "<META http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">",
                             "<TITLE>", "Prueba HTML", "</TITLE>", "</HEAD>", "<BODY background=\"FFFFFF\">", "<p>&nbsp;</p>"})
        frame.writeLine(line);
    if (hasNonBlank(o.pathImagen))
        frame.writeLine("<p><img border=\"0\" src=\"" + htmlEscape(logoAddress(o.pathImagen)) + "\" ></p>");
    for (const std::string* header : {&o.header1, &o.header2})
        if (hasNonBlank(*header))
            frame.writeLine(
                "<p align=\"Left\"><font color=\"#0000A0\" size=\"1\" face=\"MS Sans Serif\"><strong>" +
                htmlEscape(core::clip(*header)) + "</strong></font></p>");
    frame.writeLine("<hr>");
    frame.writeLine("<p align=\"center\"><font color=\"#0000A0\" size=\"2\" face=\"MS Sans Serif\"><strong>" +
                    htmlEscape(core::clip(o.titulo)) + "</strong></font></p>");
    if (context.headerLines.empty()) return;
    for (std::size_t i = 0; i < context.headerLines.size(); ++i) {
        const ColumnRow* row = context.columnById(static_cast<int>(i) + 1);
        const bool right = row && core::upper(row->pict).find("@N") != std::string::npos;
        const std::string text = htmlEscape(core::clip(context.headerLines[i]));
        frame.writeLine(right ? "<p align=\"Right\"><font color=\"#0000A0\" size=\"1\"  face=\"MS Sans Serif\"><strong>" +
                                    text + "</strong></font></p>"
                              : "<p align=\"center\"><font color=\"#0000A0\" size=\"1\" face=\"MS Sans Serif\"><strong>" +
                                    text + "</strong></font></p>");
    }
    frame.writeLine("<p>&nbsp;</p>");
}

// The table's opening and its heading row. Every chosen column has its heading cell; colspan
// carries the column's position, as the page always did.
void writeHeadings(ExportFrame& frame) {
    for (const char* line : {"<TABLE width=100% align=\"center\" BORDER=0 CELLSPACING=3 CELLPADDING=0>",
                             "<div align=\"center\">", "<center>", "<tr>"})
        frame.writeLine(line);
    for (const PlannedColumn& column : frame.plan().columns()) {
        frame.writeLine("<td colspan=\"" + std::to_string(column.position) +
                        "\"  align=\"center\" bgcolor=\"#0099FF\"><b><font face=\"MS Sans Serif\" color=\"#FFFFFF\"><font size=\"2\">" +
                        htmlEscape(core::clip(column.chosen->heading)) + "</font></b></th>");
        frame.writeLine("</TD>");
    }
    frame.writeLine("</TR>");
}

// One table row per data row, in two alternating colours. What stands before each column's
// cell text, in odd and in even rows, is made once per export; one line and one cell buffer
// serve every row.
void writeRows(ExportFrame& frame) {
    struct CellStart {
        std::string odd;
        std::string even;
    };
    const std::vector<const PlannedColumn*>& columns = frame.plan().found();
    std::vector<CellStart> starts;
    for (std::size_t k = 1; k <= columns.size(); ++k) {
        const bool right = !columns[k - 1]->unformatted && columns[k - 1]->numeric;
        const std::string head = "<td colspan=\"" + std::to_string(k) + "\" align=\"" + (right ? "Right" : "Left") + "\" bgcolor=\"";
        const std::string font = "\"> <font face=\"MS Sans Serif\"><font size=\"1\">";
        starts.push_back({head + "#E8E8E8" + font + " ", head + "#F5F5F5" + font});
    }
    std::string line;
    std::string cell;
    for (std::size_t r = 1; frame.nextRow(r); ++r) {
        const bool odd = r % 2 == 1;
        line.clear();
        for (std::size_t k = 0; k < columns.size(); ++k) {
            // Numbers are written unformatted, as the page always had them.
            cell.clear();
            frame.appendCellText(cell, *columns[k], CellText::NumbersPlain);
            line += odd ? starts[k].odd : starts[k].even;
            appendHtmlEscaped(line, core::clip(cell));
            line += "</font></b></td>\r\n</TD>\r\n";
        }
        line += "</TR>\r\n";
        frame.write(line);
    }
}

void writeFooter(ExportFrame& frame, const CarriedOptions& o) {
    frame.writeLine("</TABLE>");
    frame.writeLine("<hr>");
    const std::string footer = footerLine(o.lenguaje);
    if (!footer.empty()) frame.writeLine(footer);
    frame.writeLine("</BODY>");
    frame.writeLine("</HTML>");
}

}  // namespace

void Queue_Html(ExportContext& context) {
    ExportFrame frame(context, htmlLook());
    if (!frame.chooseFile()) return;
    frame.openProgress();
    if (!frame.openOutput()) return;
    writeHead(frame, context);
    writeHeadings(frame);
    writeRows(frame);
    writeFooter(frame, context.options);
    DebugTrace("Queue_Html: " + std::to_string(context.data ? context.data->records() : 0) + " filas");
    frame.finish();
}

}  // namespace listexport
