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
    ExporterLook look;
    look.name = "Word";
    look.extension = ".doc";
    look.barColour = {0, 0, 255};
    look.waitCursor = false;
    look.caption = "Exportacion de Datos a WORD";
    look.strWait = "Espere mientras se procesa la exportacion de datos";
    look.icon = "Ec_Word.ico";
    look.strExp = "Exportando Datos";
    look.captionAndExp = {"Exportando a Word....", "Exporteren naar Word...", "", "Export To Word.....",
                          "Exportando para Word...."};
    look.wait = {"", "Wacht tot alle gegevens verzameld zijn...", "", "Wait while the export of data is processed",
                 "Wait while the export of data is processed"};
    look.filters = {"Archivos de Word|*.doc|Archivos Word|*.DOC|Todos los Archivos|*.*",
                    "Document|*.doc|Word|*.DOC|Alles|*.*",
                    "DOC-Dateien|*.doc|Word-Dokument|*.DOC|Alle Dateien|*.*",
                    "Files Doc|*.doc|File Word|*.DOC|All Files|*.*",
                    "Archivos de Word|*.doc|Archivos Word|*.DOC|Todos los Archivos|*.*"};
    look.extensionOnGivenName = false;
    return look;
}

void Queue_Word(ExportContext& context) {
    WordAutomation wd;
    wd.Construct();
    ExportFrame frame(context, wordLook());
    if (!frame.chooseFile()) return;
    CarriedOptions& o = context.options;
    const std::string file(core::clip(frame.serverName()));
    const bool givenName = !core::clip(o.fileName).empty() && !core::clip(o.pathOutput).empty();
    frame.openProgress();
    automation::createContainer(*frame.progressWindow(), kContainer);

    wd.WOLE = kContainer;
    wd.DONDE = nullptr;
    wd.Start();
    if (o.preview != 0) wd.SetVisible(1);
    wd.AddDocument();
    wd.SetWindowState();

    // The title block. Its look is a side part: refused, the title is plain and the document
    // is saved all the same.
    constexpr std::string_view titleLook = "el formato del t\xEDtulo";
    {
        WordAutomation::SidePart side(wd, titleLook);
        wd.SetBold(1);
        wd.SetFontSize(15);
        wd.SetParagraphAlignment(1);
        wd.SetFontColorIndex(7);
    }
    wd.TypeText(oneCell(o.titulo));
    wd.Call("Selection.TypeParagraph");
    wd.Call("Selection.MoveUp(5,1,1)");
    {
        WordAutomation::SidePart side(wd, titleLook);
        wd.Write("Selection.ParagraphFormat.Shading.ForegroundPatternColor", "-16777216");
        wd.Write("Selection.ParagraphFormat.Shading.BackgroundPatternColor", "10066329");
    }
    wd.MoveDown(2);
    {
        WordAutomation::SidePart side(wd, titleLook);
        wd.SetFontSize(11);
        wd.SetParagraphAlignment(3);
    }
    wd.Call("Selection.TypeParagraph");
    wd.Call("Selection.TypeParagraph");

    for (const std::string& line : context.headerLines) {
        {
            WordAutomation::SidePart side(wd, "el formato de las l\xEDneas de encabezado");
            wd.SetFontColorIndex(1);
            wd.SetBold(1);
            wd.SetFontSize(9);
            wd.SetParagraphAlignment(0);
        }
        wd.TypeText(oneCell(line));
        wd.TypeText("\r");
    }
    if (!context.headerLines.empty()) {
        wd.TypeText("\r");
        wd.TypeText("\r");
    }

    // The heading line.
    constexpr std::string_view headingLook = "el formato de los encabezados de columna";
    {
        WordAutomation::SidePart side(wd, headingLook);
        wd.SetFontColorIndex(1);
        wd.SetBold(1);
    }
    for (std::size_t k = 1; k <= context.chosen.size(); ++k) {
        if (k > 1) wd.TypeText("\t");
        wd.TypeText(oneCell(context.chosen[k - 1].heading));
    }
    wd.TypeText("\r");
    {
        WordAutomation::SidePart side(wd, headingLook);
        wd.SetBold(0);
    }

    // One line per row.
    const std::size_t positions = context.descriptors ? context.descriptors->records() : 0;
    const auto& columns = frame.columns();
    std::size_t rows = 0;
    std::string cell;  // one buffer for every cell
    for (std::size_t i = 1; frame.nextRow(i); ++i) {
        ++rows;
        for (std::size_t k = 1; k <= positions; ++k) {
            if (k > columns.size()) continue;
            if (k > 1) wd.TypeText("\t");
            cell.clear();
            frame.appendCellText(cell, columns[k - 1]);
            blankBreaks(cell);
            wd.TypeText(cell);
        }
        wd.TypeText("\r");
    }

    wd.MakeTable(static_cast<std::int32_t>(rows + 4), 1, 1);
    wd.SaveAs(file);
    if (givenName && o.preview == 0) wd.Call("Quit");

    if (const auto& failed = wd.firstFailure()) {
        DebugTrace("Word: " + failed->status.text + " (" + failed->member + ")");
        frame.abandon();
        ui::message(officeFailureText(frame.shownName(), failed->member, failed->status.text), " MENSAJE AL OPERADOR",
                    ui::Icon::Warning);
    } else {
        // Saved: what was left out is said, and the document is shown as asked all the same.
        if (!wd.leftOut().empty())
            ui::message(leftOutMessage(frame.shownName(), wd.leftOut()), " MENSAJE AL OPERADOR", ui::Icon::Warning);
        frame.finish();
    }
    wd.Destruct();
}

}  // namespace listexport
