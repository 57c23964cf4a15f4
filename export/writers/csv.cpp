// Delimited text: one line per data row, the chosen columns' texts joined by the separator.
// Windows-1252 bytes and CR LF, no heading line.
#include "export/window/trace.h"
#include "export/writers/writers.h"
#include "platform/core/text.h"

namespace listexport {

ExporterLook csvLook() {
    ExporterLook look;
    look.name = "Csv";
    look.extension = ".txt";
    look.barColour = {128, 128, 128};
    look.caption = "Exportacion a ASCII....";
    look.strWait = "Espere mientras se procesa la Exportacion de datos";
    look.icon = "xpASCII.png";
    look.strExp = "Exportacion a ASCII";
    look.captionAndExp = {"Exportando a TEXTO....", "Exporteren naar ASCII .....", "", "Export To TEXT.....",
                          "Exportando para TEXTO...."};
    look.wait = {"", "Wacht tot alle gegevens verzameld zijn...", "", "Wait while the export of data is processed",
                 "Wait while the export of data is processed"};
    look.filters = {"Archivos de Texto|*.txt|Texto separado por Comas|*.txt|Todos los Archivos|*.*",
                    "Tekst bestand|*.txt|Tekst|*.txt|Alles|*.*", "TXT-Dateien|*.txt|Text|*.txt|Alle Dateien|*.*",
                    "Files Text|*.txt|Text|*.txt|All Files|*.*",
                    "Archivos de Texto|*.txt|Texto separado por Comas|*.txt|Todos los Archivos|*.*"};
    look.extensionOnGivenName = true;
    return look;
}

namespace {

bool needsQuotes(std::string_view cell, char separator) {
    for (char ch : cell)
        if (ch == separator || ch == '"' || ch == '\r' || ch == '\n') return true;
    return false;
}

void appendCell(std::string& line, std::string_view cell, char separator) {
    if (!needsQuotes(cell, separator)) {
        line.append(cell);
        return;
    }
    line += '"';
    for (char ch : cell) {
        if (ch == '"') line += '"';
        line += ch;
    }
    line += '"';
}

}  // namespace

std::string delimitedLine(const std::vector<std::string>& cells, char separator) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i) line += separator;
        appendCell(line, trimBlanks(cells[i]), separator);
    }
    return line;
}

void Queue_Csv(ExportContext& context) {
    ExportFrame frame(context, csvLook());
    if (!frame.chooseFile()) return;
    const std::string& sep = context.options.separator;
    const char separator = sep.empty() || sep[0] == ' ' ? ';' : sep[0];
    frame.openProgress();
    if (!frame.openOutput()) return;
    // One line and one cell buffer for the whole export: no string is built per cell.
    std::string line;
    std::string cell;
    for (std::size_t row = 1; frame.nextRow(row); ++row) {
        line.clear();
        bool first = true;
        for (const PlannedColumn* column : frame.plan().found()) {
            if (!first) line += separator;
            first = false;
            cell.clear();
            frame.appendCellText(cell, *column);
            appendCell(line, trimBlanks(cell), separator);
        }
        line += "\r\n";
        frame.write(line);
    }
    DebugTrace("Queue_Csv: " + std::to_string(context.data ? context.data->records() : 0) + " filas");
    frame.finish();
}

}  // namespace listexport
