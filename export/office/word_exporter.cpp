// Queue_Word: the list as a document: the title shaded and centred, then the column headings
// and one line per list row, turned into one ruled table fitted to its texts, saved under the
// chosen name. A tab or a line break inside a heading or a value becomes a blank, so that each
// line stays one table row with one cell per column.
#include <algorithm>

#include "export/office/excel_automation.h"
#include "export/office/office.h"
#include "export/office/word_automation.h"
#include "export/window/trace.h"
#include "platform/automation/container.h"
#include "platform/core/text.h"
#include "platform/ui/message_box.h"

namespace listexport {

namespace {

constexpr int kContainer = 1023;

void blankBreaks(std::string& text) {
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
}

std::string oneCell(std::string text) {
    blankBreaks(text);
    return text;
}

}  // namespace

ExporterLook wordLook() {
    return {.name = "Word", .extension = ".doc", .barColour = {0, 0, 255}, .caption = "Exportacion de Datos a WORD",
            .icon = "Ec_Word.ico", .strExp = "Exportando Datos",
            .captionAndExp = {"Exportando a Word....", "Exporteren naar Word...", "", "Export To Word.....",
                              "Exportando para Word...."},
            .filters = {"Archivos de Word|*.doc|Archivos Word|*.DOC", "Document|*.doc|Word|*.DOC",
                        "DOC-Dateien|*.doc|Word-Dokument|*.DOC", "Files Doc|*.doc|File Word|*.DOC", ""},
            .waitCursor = false};
}

namespace {

constexpr std::string_view kTitleLook = "el formato del t\xEDtulo";
constexpr std::string_view kHeadingLook = "el formato de los encabezados de columna";

// The document, phase by phase: Word started, the title block, the extra heading lines, the
// heading line, one line per row, the table made of them and the save.
class WordDocument {
public:
    WordDocument(ExportFrame& frame, ExportContext& context, WordAutomation& wd)
        : frame_(frame), context_(context), wd_(wd) {}

    void start();
    void titleBlock();
    void headingLines();
    void headings();
    void rows();
    void tableAndSave(const std::string& file, bool givenName);

private:
    ExportFrame& frame_;
    ExportContext& context_;
    WordAutomation& wd_;
    std::size_t rows_ = 0;
};

void WordDocument::start() {
    automation::createContainer(*frame_.progressWindow(), kContainer);
    wd_.WOLE = kContainer;
    wd_.DONDE = nullptr;
    wd_.Start();
    if (context_.options.preview != 0) wd_.SetVisible(1);
    wd_.AddDocument();
    wd_.SetWindowState();
}

// The title block. Its look is a side part: refused, the title is plain and the document is
// saved all the same.
void WordDocument::titleBlock() {
    {
        WordAutomation::SidePart side(wd_, kTitleLook);
        wd_.SetBold(1);
        wd_.SetFontSize(15);
        wd_.SetParagraphAlignment(1);
        wd_.SetFontColorIndex(7);
    }
    wd_.TypeText(oneCell(context_.options.titulo));
    wd_.Call("Selection.TypeParagraph");
    wd_.Call("Selection.MoveUp(5,1,1)");
    {
        WordAutomation::SidePart side(wd_, kTitleLook);
        wd_.Write("Selection.ParagraphFormat.Shading.ForegroundPatternColor", "-16777216");
        wd_.Write("Selection.ParagraphFormat.Shading.BackgroundPatternColor", "10066329");
    }
    wd_.MoveDown(2);
    {
        WordAutomation::SidePart side(wd_, kTitleLook);
        wd_.SetFontSize(11);
        wd_.SetParagraphAlignment(3);
    }
    wd_.Call("Selection.TypeParagraph");
    wd_.Call("Selection.TypeParagraph");
}

void WordDocument::headingLines() {
    for (const std::string& line : context_.headerLines) {
        {
            WordAutomation::SidePart side(wd_, "el formato de las l\xEDneas de encabezado");
            wd_.SetFontColorIndex(1);
            wd_.SetBold(1);
            wd_.SetFontSize(9);
            wd_.SetParagraphAlignment(0);
        }
        wd_.TypeText(oneCell(line));
        wd_.TypeText("\r");
    }
    if (context_.headerLines.empty()) return;
    wd_.TypeText("\r");
    wd_.TypeText("\r");
}

// The heading line: every chosen column's heading, tab-separated.
void WordDocument::headings() {
    {
        WordAutomation::SidePart side(wd_, kHeadingLook);
        wd_.SetFontColorIndex(1);
        wd_.SetBold(1);
    }
    for (const PlannedColumn& column : frame_.plan().columns()) {
        if (column.position > 1) wd_.TypeText("\t");
        wd_.TypeText(oneCell(column.chosen->heading));
    }
    wd_.TypeText("\r");
    WordAutomation::SidePart side(wd_, kHeadingLook);
    wd_.SetBold(0);
}

// One line per row, over the columns found, no more than the caller's column descriptors.
void WordDocument::rows() {
    const std::vector<const PlannedColumn*>& columns = frame_.plan().found();
    const std::size_t walk = std::min(columns.size(), frame_.plan().descriptorRows());
    std::string cell;  // one buffer for every cell
    for (std::size_t i = 1; frame_.nextRow(i); ++i) {
        ++rows_;
        for (std::size_t k = 0; k < walk; ++k) {
            if (k > 0) wd_.TypeText("\t");
            cell.clear();
            frame_.appendCellText(cell, *columns[k]);
            blankBreaks(cell);
            wd_.TypeText(cell);
        }
        wd_.TypeText("\r");
    }
}

void WordDocument::tableAndSave(const std::string& file, bool givenName) {
    wd_.MakeTable(static_cast<std::int32_t>(rows_ + 4), 1, 1);
    wd_.SaveAs(file);
    if (givenName && context_.options.preview == 0) wd_.Call("Quit");
}

}  // namespace

void Queue_Word(ExportContext& context) {
    WordAutomation wd;
    wd.Construct();
    ExportFrame frame(context, wordLook());
    if (!frame.chooseFile()) return;
    const CarriedOptions& o = context.options;
    const std::string file(core::clip(frame.serverName()));
    const bool givenName = !core::clip(o.fileName).empty() && !core::clip(o.pathOutput).empty();
    frame.openProgress();

    WordDocument document(frame, context, wd);
    document.start();
    document.titleBlock();
    document.headingLines();
    document.headings();
    document.rows();
    document.tableAndSave(file, givenName);
    finishOfficeExport(frame, wd, "Word");
    wd.Destruct();
}

}  // namespace listexport
