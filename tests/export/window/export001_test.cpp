// The export window through the headless operator: the request's options and outputs, the
// languages, the lists, the order panel and the outputs produced from one choice.
#include "export/window/export001.h"
#include "export/window/outputs.h"
#include "platform/ui/keys.h"
#include "tests/export/export_support.h"
#include "tests/export/window/output_instead.h"

namespace exporttest {
namespace {

using namespace listexport;

// The request's title, and the caption both the export window and the previewer open with.
constexpr const char* kTitle = "LEGAJOS ASIGNADOS A LA SEDE RELOJ";

class Export001Test : public ExportTest {
protected:
    // Three staff rows in an order other than their numbers (345, 12, 6789): unsorted outputs keep
    // this order, so 00345 comes first, while the sort test expects another.
    void SetUp() override {
        ExportTest::SetUp();
        addStaff(data, {345, "GOMEZ ANA", 7, "dos"});
        addStaff(data, {12, "PEREZ JUAN", 10, "uno"});
        addStaff(data, {6789, "ALVAREZ LUIS", 2024, "tres"});
    }

    // The staff list's parameter rows, changed by `change`, written up to row `rows`.
    void request(const std::function<void(RequestParameters&)>& change = {}, int rows = 24) {
        // The baseline request: all four columns, ";" between fields, Spanish texts, every output
        // offered and direct output "All", which opens the window; each test changes only what it
        // needs.
        RequestParameters p{.campos = "1,2,3,4,", .separator = ";", .lenguaje = "Spanish", .pathOutput = "", .preview = 0,
                            .fileName = "", .ignored7 = 1, .salidaFiles = "HTML|EXCEL|WORD|ASCII|XML|PRT|",
                            .salidaDirecta = "All", .conOrden = RowNumber(1, 2), .excelInicio = 0, .createExcel = 1,
                            .pathImagen = "", .header1 = "", .header2 = "", .autoformato = 16, .tTextColor = 1,
                            .tTextBack = 2, .tTextFont = "2", .tTextFontSize = 12, .ignored21 = 0, .nroPagina = 0,
                            .encodingXml = "", .oo = 0};
        if (change) change(p);
        // Only the first `rows` rows are written; a shorter request leaves the later options to be
        // carried over from the previous export.
        writeParameters(p, parameters, rows);
    }

    void start() {
        ui::start([this] {
            // The request points at the fixture's queues, which outlive the program thread;
            // Export001 empties the parameter queue.
            ExportRequest r{kTitle, &descriptors, &data, &parameters, 0, &caller};
            Export001(r);
        });
    }

    ui::WindowId open(const std::function<void(RequestParameters&)>& change = {}) {
        request(change);
        start();
        // Only for requests that open the window: direct outputs run with start() and waitAllEnded
        // instead.
        return op.waitForWindow(kTitle);
    }

    std::vector<std::string> rowsOf(ui::WindowId w, const char* list) {
        std::vector<std::string> out;
        // The first cell of each row, or an empty string for a row without cells.
        for (const auto& row : op.control(w, list).rows) out.push_back(row.empty() ? "" : row[0]);
        return out;
    }

    void leave(ui::WindowId w) {
        op.press(w, "?SALIR");
        // Waiting for every thread lets the files and the carried options be written before the
        // checks.
        op.waitAllEnded();
    }

    // Presses an output button and names the file in the save dialog.
    void output(ui::WindowId w, const char* button, const std::string& name) {
        op.press(w, button);
        auto dialog = op.waitForDialog();
        // The save dialog gets a full path in the test folder; waitIdle lets the writer finish.
        op.answerFile(dialog, folder.path() / name);
        op.waitIdle();
    }

    core::Queue data = staffQueue();
    core::Queue descriptors = staffDescriptors();
    core::Queue parameters = makeParameterQueue();
    CallerGroup caller{"PersonalUbicacionPersonal2", "Tarvo", 0};
};

TEST_F(Export001Test, TheWindowOffersEveryColumnAndEmptiesTheParameterQueue) {
    const auto w = open();
    EXPECT_EQ(rowsOf(w, "?SELECTED"), (std::vector<std::string>{"Nro tar 1", "A\xF1o y Nombre", "Lugar", "Nota"}));
    EXPECT_TRUE(rowsOf(w, "?AVAILABLE").empty());
    // The total flag picks the row's icon.
    EXPECT_EQ(op.control(w, "?SELECTED").rowIcons, (std::vector<int>{1, 1, 2, 1}));
    EXPECT_EQ(op.control(w, "?SELECTED").iconList, (std::vector<std::string>{"~no.png", "~total.png"}));
    EXPECT_EQ(op.control(w, "?SELECTED").selected, 1);
    EXPECT_EQ(op.control(w, "?ASCII").tip, "Exportar a ASCII (Texto)");
    EXPECT_EQ(op.control(w, "?L:YES_ORDER").text, "Selecciona Orden");
    EXPECT_TRUE(op.control(w, "?GORDER").hidden);
    // The office writers and list printing are built in.
    EXPECT_TRUE(op.control(w, "?EXCEL").visible);
    EXPECT_TRUE(op.control(w, "?WORD").visible);
    EXPECT_TRUE(op.control(w, "?IMPRIME").visible);
    EXPECT_TRUE(op.control(w, "?ASCII").visible);
    leave(w);
    // The export window leaves the parameter queue empty.
    EXPECT_EQ(parameters.records(), 0u);
}

TEST_F(Export001Test, OptionsOfAShorterRequestCarryOverFromThePreviousExport) {
    request([](RequestParameters& p) {
        p.pathOutput = "c:\\";
        p.fileName = "primera";
        p.salidaDirecta = "Csv";
        p.pathImagen = "c:\\logo.png";
        p.header1 = "Cabecera";
        p.encodingXml = "ISO-8859-1";
    });
    start();
    op.waitAllEnded();
    EXPECT_TRUE(fs::exists(folder.path() / "primera.txt"));
    // Rows 1 to 10 only: a direct XML export keeps the first request's encoding.
    request([](RequestParameters& p) {
        p.pathOutput = "c:\\";
        p.fileName = "segunda.xml";
        p.salidaDirecta = "XML";
    }, 10);
    start();
    op.waitAllEnded();
    EXPECT_EQ(lines(readFile(folder.path() / "segunda.xml"))[0], "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
    // The carried options keep header1 and pathImagen from the first request and fileName from the
    // second.
    const CarriedOptions o = loadCarriedOptions();
    EXPECT_EQ(o.header1, "Cabecera");
    EXPECT_EQ(o.pathImagen, "c:\\logo.png");
    EXPECT_EQ(o.fileName, "segunda.xml");
    EXPECT_EQ(o.archivo, "");
}

TEST_F(Export001Test, DirectOutputIsWrittenExactlyAsNamed) {
    // "Csv" as written exports directly: no window opens.
    request([](RequestParameters& p) { p.pathOutput = "c:\\"; p.fileName = "directa"; p.salidaDirecta = "Csv"; });
    start();
    op.waitAllEnded();
    EXPECT_TRUE(fs::exists(folder.path() / "directa.txt"));
    EXPECT_FALSE(op.findWindow(kTitle));
    // The same word in lower case opens the window.
    fs::remove(folder.path() / "directa.txt");
    const auto w = open([](RequestParameters& p) {
        p.pathOutput = "c:\\";
        p.fileName = "directa";
        p.salidaDirecta = "csv";
    });
    EXPECT_FALSE(fs::exists(folder.path() / "directa.txt"));
    leave(w);
    // A direct "Excel" asking for Calc goes to Calc: with no office configured, one box and
    // nothing written.
    request([](RequestParameters& p) {
        p.pathOutput = "c:\\";
        p.fileName = "directa";
        p.salidaDirecta = "Excel";
        p.oo = 1;
    });
    start();
    auto box = op.waitForDialog();
    // One box, which the test dismisses; no .ods is written.
    EXPECT_EQ("CoCreateInstance", box->caption);
    op.answer(box, 1);
    op.waitAllEnded();
    EXPECT_FALSE(fs::exists(folder.path() / "directa.ods"));
}

TEST_F(Export001Test, AfterADirectOutputTheNextCallOffersOnlyTheColumnsOfItsOwnList) {
    request([](RequestParameters& p) { p.pathOutput = "c:\\"; p.fileName = "todas"; p.salidaDirecta = "Csv"; });
    start();
    op.waitAllEnded();
    // A direct export writes rows in data order with ";" between fields: 345 as 00345, then name,
    // place and note.
    EXPECT_EQ(lines(readFile(folder.path() / "todas.txt"))[0], "00345;GOMEZ ANA;7;dos");
    // The next request lists only columns 1 and 2: those are chosen and nothing else is offered.
    const auto w = open([](RequestParameters& p) { p.campos = "1,2,"; });
    EXPECT_EQ(rowsOf(w, "?SELECTED"), (std::vector<std::string>{"Nro tar 1", "A\xF1o y Nombre"}));
    EXPECT_TRUE(rowsOf(w, "?AVAILABLE").empty());
    output(w, "?ASCII", "dos");
    EXPECT_EQ(lines(readFile(folder.path() / "dos.txt"))[0], "00345;GOMEZ ANA");
    leave(w);
}

TEST_F(Export001Test, RowEightChoosesTheButtons) {
    int printed = 0;
    // While `printing` lives, the Print output only counts its calls.
    const OutputInstead printing(Output::Print, [&printed](ExportContext&) { ++printed; });
    // Only "PRT|" in row 8: the print button alone shows.
    auto w = open([](RequestParameters& p) { p.salidaFiles = "PRT|"; });
    for (const char* b : {"?EXCEL", "?ASCII", "?HTML", "?XML", "?WORD"}) EXPECT_FALSE(op.control(w, b).visible) << b;
    EXPECT_TRUE(op.control(w, "?IMPRIME").visible);
    op.press(w, "?IMPRIME");
    op.waitIdle();
    EXPECT_EQ(printed, 1);
    leave(w);
    // An empty list hides every output button; only the exit stays.
    w = open([](RequestParameters& p) { p.salidaFiles = ""; });
    for (const char* b : {"?IMPRIME", "?EXCEL", "?ASCII", "?HTML", "?XML", "?WORD"})
        EXPECT_FALSE(op.control(w, b).visible) << b;
    EXPECT_TRUE(op.control(w, "?SALIR").visible);
    leave(w);
}

TEST_F(Export001Test, PrintingShowsTheChosenColumnsInThePreviewerDirectlyOrFromTheButton) {
    // A direct "Print" opens no export window: the list goes straight to the previewer.
    request([](RequestParameters& p) { p.salidaDirecta = "Print"; });
    start();
    auto preview = op.waitForWindow(kTitle);
    EXPECT_NE(op.control(preview, "?PRINTALLBUTTON").number, 0);
    // A direct "Print" opens the previewer itself, and the three rows fit one page.
    EXPECT_EQ(op.status(preview, 3).rfind("  1 pages, ", 0), 0u);
    op.press(preview, "?CANCELBUTTON");
    op.waitAllEnded();
    // From the window: the print button, then the previewer over it.
    const auto w = open();
    op.press(w, "?IMPRIME");
    op.waitIdle();
    preview = 0;
    // The export window and the previewer share the caption, so the previewer is found by its
    // print button.
    for (const ui::WindowView& v : ui::windowViews())
        if (v.control("?PRINTALLBUTTON")) preview = v.id;
    ASSERT_NE(preview, 0u);
    op.press(preview, "?CANCELBUTTON");
    op.waitIdle();
    // Cancelling the previewer returns to the export window, still open.
    EXPECT_TRUE(op.isOpen(w));
    leave(w);
}

TEST_F(Export001Test, GermanTextsAndTheCalcProduct) {
    // The Calc output is replaced by one that does nothing.
    const OutputInstead calc(Output::Calc, [](ExportContext&) {});
    // oo=1 selects Calc: the Excel button turns into Calc's and the Word button is hidden.
    const auto w = open([](RequestParameters& p) { p.lenguaje = "German"; p.oo = 1; });
    EXPECT_EQ(op.control(w, "?L:YES_ORDER").text, "ortierfolge festlegen");
    EXPECT_EQ(op.control(w, "?SALIR").tip, "Ende  ");
    EXPECT_EQ(op.control(w, "?GCOLSEL").text, "Ausgew\xE4hlte Felder");
    EXPECT_EQ(op.control(w, "?MODIFICAR").tip, "\xDC" "berschrift \xE4ndern");
    EXPECT_EQ(op.control(w, "?GLO:PREVIEW").text, "Visualiza Archivo Exportacion");  // a dash keeps Spanish
    EXPECT_EQ(op.control(w, "?EXCEL").tip, "Export nach  Calc");
    EXPECT_EQ(op.control(w, "?EXCEL").icon, "~ec_calc.png");
    EXPECT_TRUE(op.control(w, "?EXCEL").visible);
    EXPECT_FALSE(op.control(w, "?WORD").visible) << "the Calc product offers no word processor";
    leave(w);
}

TEST_F(Export001Test, TheOrderPanelSortsBeforeEachOutputAndClosingItDiscardsTheOrder) {
    const auto w = open();
    // Opening the order panel widens the window from 283 to 420; closing it narrows it back.
    EXPECT_EQ(op.view(w).rect.width, 283);
    op.press(w, "?L:YES_ORDER");
    EXPECT_EQ(op.view(w).rect.width, 420);
    EXPECT_FALSE(op.control(w, "?GORDER").hidden);
    op.pick(w, "?SELECTED", 2);
    op.press(w, "?ADDORDER");
    op.press(w, "?ADDORDER");  // the same column twice gives one key
    EXPECT_EQ(rowsOf(w, "?LIST_ORDER"), (std::vector<std::string>{"+"}));
    // "+" is ascending; the button turns the selected key to "-".
    op.press(w, "?ASC_DESC");
    EXPECT_EQ(rowsOf(w, "?LIST_ORDER"), (std::vector<std::string>{"-"}));
    op.pick(w, "?SELECTED", 1);
    op.press(w, "?ADDORDER");
    // The second key's heading cell: "Nro tar 1", nine characters, padded with 21 blanks to 30.
    EXPECT_EQ(op.control(w, "?LIST_ORDER").rows.at(1).at(1), "Nro tar 1" + std::string(21, ' '));
    output(w, "?ASCII", "orden");
    // Name descending first: PEREZ, GOMEZ, ALVAREZ, so 00012 comes first and 06789 last.
    EXPECT_EQ(lines(readFile(folder.path() / "orden.txt")),
              (std::vector<std::string>{"00012;PEREZ JUAN;10;uno", "00345;GOMEZ ANA;7;dos", "06789;ALVAREZ LUIS;2024;tres"}));
    // Closing the panel empties the order; reopening shows it empty.
    op.press(w, "?L:YES_ORDER");
    EXPECT_EQ(op.view(w).rect.width, 283);
    op.press(w, "?L:YES_ORDER");
    EXPECT_TRUE(rowsOf(w, "?LIST_ORDER").empty());
    leave(w);
}

TEST_F(Export001Test, MovesTotalsAndHeadingsReachEveryWriter) {
    const auto w = open();
    // Up on the first row and down on the last do nothing.
    op.pick(w, "?SELECTED", 1);
    op.press(w, "?MOVEUP");
    op.pick(w, "?SELECTED", 4);
    op.press(w, "?MOVEDOWN");
    EXPECT_EQ(rowsOf(w, "?SELECTED"), (std::vector<std::string>{"Nro tar 1", "A\xF1o y Nombre", "Lugar", "Nota"}));
    // "Lugar" (totalled) leaves and comes back with its own total mark.
    op.pick(w, "?SELECTED", 3);
    // TOTAL toggles the flag: row 3 loses its total, row 1 gains one, giving icons 2,1,1,1.
    op.press(w, "?TOTAL");
    op.pick(w, "?SELECTED", 1);
    op.press(w, "?TOTAL");
    EXPECT_EQ(op.control(w, "?SELECTED").rowIcons, (std::vector<int>{2, 1, 1, 1}));
    op.doubleClick(w, "?SELECTED", 3);
    op.doubleClick(w, "?SELECTED", 1);
    // Columns leave in the order they were removed: "Lugar", then "Nro tar 1".
    EXPECT_EQ(rowsOf(w, "?AVAILABLE"), (std::vector<std::string>{"Lugar", "Nro tar 1"}));
    op.doubleClick(w, "?AVAILABLE", 1);
    // "Lugar" returns untotalled, appended at the end; select all then appends "Nro tar 1" with
    // its total mark.
    EXPECT_EQ(op.control(w, "?SELECTED").rowIcons, (std::vector<int>{1, 1, 1}));
    op.press(w, "?SELECTALL");
    EXPECT_EQ(op.control(w, "?SELECTED").rowIcons, (std::vector<int>{1, 1, 1, 2}));
    // Move the name one place down and rename it in place; Enter completes the edit.
    op.pick(w, "?SELECTED", 1);
    // The selection follows the moved row, now 2.
    op.press(w, "?MOVEDOWN");
    EXPECT_EQ(op.control(w, "?SELECTED").selected, 2);
    op.press(w, "?MODIFICAR");
    EXPECT_TRUE(op.control(w, "?LOC:ENTRY").visible);
    // The entry opens right-justified and takes the focus.
    EXPECT_EQ(op.control(w, "?LOC:ENTRY").justify, ui::Align::Right);
    // Over the selected cell of the chosen list.
    EXPECT_EQ(op.control(w, "?LOC:ENTRY").rect.x, op.control(w, "?SELECTED").rect.x);
    EXPECT_EQ(op.focus(w), op.control(w, "?LOC:ENTRY").number);
    op.type(w, "?LOC:ENTRY", "Apellido y Nombre", false);
    op.key(w, ui::key::Enter);
    EXPECT_FALSE(op.control(w, "?LOC:ENTRY").visible);
    // After the move the order is Nota, the renamed name, Lugar, Nro tar 1.
    EXPECT_EQ(rowsOf(w, "?SELECTED"), (std::vector<std::string>{"Nota", "Apellido y Nombre", "Lugar", "Nro tar 1"}));
    // Two outputs from one choice, each with the edited heading.
    output(w, "?HTML", "pagina");
    output(w, "?XML", "datos");
    output(w, "?ASCII", "texto");
    EXPECT_NE(readFile(folder.path() / "pagina.html").find(">Apellido y Nombre</font>"), std::string::npos);
    // The XML element name is the heading with blanks as underscores.
    EXPECT_NE(readFile(folder.path() / "datos.xml").find("<Apellido_y_Nombre>GOMEZ ANA</Apellido_y_Nombre>"),
              std::string::npos);
    // The text output follows the new column order.
    EXPECT_EQ(lines(readFile(folder.path() / "texto.txt"))[0], "dos;GOMEZ ANA;7;00345");
    leave(w);
}

TEST_F(Export001Test, TheRightButtonTotalsOrLeavesOutTheColumnUnderTheMouse) {
    const auto w = open([](RequestParameters& p) { p.lenguaje = "English"; });
    op.rightClick(w, "?SELECTED", 2);
    auto menu = op.waitForDialog();
    ASSERT_EQ(menu->kind, ui::DialogKind::Popup);
    EXPECT_EQ(menu->items, (std::vector<std::string>{"Totalizar ", "Omitir"}));  // Spanish in every language
    EXPECT_EQ(menu->icons, (std::vector<std::string>{"total.png", "back2.png"}));
    // Choice 1 totals row 2, so rows 2 and 3 now carry icon 2.
    op.answerChoice(menu, 1);
    op.waitIdle();
    EXPECT_EQ(op.control(w, "?SELECTED").rowIcons, (std::vector<int>{1, 2, 2, 1}));
    op.rightClick(w, "?SELECTED", 4);
    // Choice 2 leaves out row 4, "Nota", which moves to the available list.
    op.answerChoice(op.waitForDialog(), 2);
    op.waitIdle();
    EXPECT_EQ(rowsOf(w, "?AVAILABLE"), (std::vector<std::string>{"Nota"}));
    op.rightClick(w, "?SELECTED", 1);
    // Dismissing the menu without a choice changes nothing: three columns stay.
    op.answerChoice(op.waitForDialog(), std::nullopt);
    op.waitIdle();
    EXPECT_EQ(rowsOf(w, "?SELECTED").size(), 3u);
    leave(w);
}

TEST_F(Export001Test, WithoutAnOrderChoiceTheCheckBoxIsHidden) {
    const auto w = open([](RequestParameters& p) { p.conOrden = 0; });
    // conOrden 0 hides the order check box.
    EXPECT_FALSE(op.control(w, "?L:YES_ORDER").visible);
    leave(w);
}

TEST_F(Export001Test, AFailedSortIsReportedAndThatOutputIsNotWritten) {
    // The descriptors list a fifth column the data queue does not have.
    addDescriptor(descriptors, 5, "Fantasma", 5, "@n_3");
    const auto w = open([](RequestParameters& p) { p.campos = "1,2,3,4,5,"; });
    op.press(w, "?L:YES_ORDER");
    op.pick(w, "?SELECTED", 5);
    op.press(w, "?ADDORDER");
    op.press(w, "?ASCII");
    op.waitIdle();
    // The failed sort is told once through the error manager, no box is left open, and the ASCII
    // save dialog never appears.
    EXPECT_EQ(shownMessages().size(), 1u);
    EXPECT_TRUE(session.frontEnd().dialogs().empty());
    leave(w);
}

TEST_F(Export001Test, ThePreviewBoxChangesTheOptionForLaterExports) {
    const auto w = open([](RequestParameters& p) { p.preview = 1; });
    EXPECT_TRUE(op.control(w, "?GLO:PREVIEW").checked);
    // Pressing unchecks the box; leaving saves the option as 0 for later exports.
    op.press(w, "?GLO:PREVIEW");
    leave(w);
    EXPECT_EQ(loadCarriedOptions().preview, 0);
}

}  // namespace
}  // namespace exporttest
