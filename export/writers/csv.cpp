// Delimited text: one line per data row, the chosen columns' texts joined by the separator.
// Windows-1252 bytes and CR LF, no heading line.
#include "export/window/trace.h"
#include "export/writers/writers.h"
#include "platform/core/text.h"

namespace listexport {

// Gives the exporter's name, the .txt extension, its captions and its file-dialog filters, with
// one text per language in the list fields.
ExporterLook csvLook() {
    return {.name = "Csv", .extension = ".txt", .barColour = {128, 128, 128}, .caption = "Exportacion a ASCII....",
            .icon = "xpASCII.png", .strExp = "Exportacion a ASCII",
            .captionAndExp = {"Exportando a TEXTO....", "Exporteren naar ASCII .....", "", "Export To TEXT.....",
                              "Exportando para TEXTO...."},
            .filters = {"Archivos de Texto|*.txt|Texto separado por Comas|*.txt", "Tekst bestand|*.txt|Tekst|*.txt",
                        "TXT-Dateien|*.txt|Text|*.txt", "Files Text|*.txt|Text|*.txt", ""},
            .strWait = kWriterWait, .extensionOnGivenName = true};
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
    // A quoted cell doubles each inner quote: with separator ';', the cell a;b"c is written as
    // "a;b""c".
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
        // Cells pass through trimBlanks before the quoting test, so the test sees the trimmed
        // text.
        appendCell(line, trimBlanks(cells[i]), separator);
    }
    return line;
}

void Queue_Csv(ExportContext& context) {
    ExportFrame frame(context, csvLook());
    if (!frame.chooseFile()) return;
    const std::string& sep = context.options.separator;
    // Only the first character counts: an empty separator or a leading blank falls back to ';', so
    // "," gives ',' and " " gives ';'.
    const char separator = sep.empty() || sep[0] == ' ' ? ';' : sep[0];
    frame.openProgress();
    // Declining the file in chooseFile ends the export before anything opens; a failed openOutput
    // ends it after the progress display is open.
    if (!frame.openOutput()) return;
    // One line and one cell buffer for the whole export: no string is built per cell.
    std::string line;
    std::string cell;
    // Rows are numbered from 1, as in the queue, and nextRow decides where they end.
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
        // Every line, including the last, ends with CR LF.
        line += "\r\n";
        frame.write(line);
    }
    DebugTrace("Queue_Csv: " + std::to_string(context.data ? context.data->records() : 0) + " filas");
    frame.finish();
}

}  // namespace listexport
