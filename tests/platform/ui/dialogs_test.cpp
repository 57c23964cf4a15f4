// Platform dialogs and desktop services.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>

#include "platform/ui/dialogs.h"
#include "ui_test_support.h"

namespace uitest {
namespace {

// Each case runs ui::calendar on its own UI thread started by ui::start, while the test thread
// plays the operator through op. The result is read only after op.waitAllEnded, so the write under
// the mutex has already happened. The cases cover a date picked three days after the start, a
// cancel that returns no date, and a start of 0, which opens on today's date.
TEST_F(UiTest, CalendarStartsAtTheGivenDayAndReturnsTheChosenOne) {
    struct Case {
        core::Date start;
        core::Date shown;
        std::optional<core::Date> chosen;
    };
    const core::Date christmas = core::makeDate(12, 25, 2024);
    const Case cases[] = {
        {christmas, christmas, christmas + 3},
        {christmas, christmas, std::nullopt},
        {0, core::today(), core::today()},
    };
    for (const Case& c : cases) {
        std::mutex m;
        // Starts at -1, a value none of the cases expects, so a run whose thread never stores its
        // answer fails the final comparison instead of passing by chance.
        std::optional<core::Date> result = -1;
        ui::start([&] {
            auto r = ui::calendar("Seleccione Fecha", c.start);
            std::lock_guard g(m);
            result = r;
        });
        auto dialog = op.waitForDialog();
        EXPECT_EQ(dialog->kind, ui::DialogKind::Calendar);
        EXPECT_EQ(dialog->caption, "Seleccione Fecha");
        EXPECT_EQ(dialog->date, c.shown);
        op.answerDate(dialog, c.chosen);
        // Waits for the calendar thread to return before taking the lock, so result holds this
        // case's answer and not the previous case's.
        op.waitAllEnded();
        std::lock_guard g(m);
        EXPECT_EQ(result, c.chosen);
    }
}

// Three rounds run on one folder. Picking an existing file asks a question, and declining it shows
// the save dialog again, where a bare name gets the default extension. Accepting the question
// returns the existing file, and cancelling returns no path.
TEST_F(UiTest, SaveFileAsksBeforeReplacingAFile) {
    TempFolder folder;
    const auto existing = folder.path() / "lista.xls";
    // The file must exist for the replace question to appear; its content plays no part.
    std::ofstream(existing) << "old";
    std::mutex m;
    std::optional<std::filesystem::path> result;
    // Each call starts a new UI thread running the same save dialog. All rounds share result and
    // m, so each round's check follows an op.waitAllEnded.
    auto ask = [&] {
        ui::start([&] {
            auto r = ui::saveFile("Guardar como", folder.path() / "lista.xls",
                                  {{"Excel", "*.xls"}, {"Todos", "*.*"}}, "xls");
            std::lock_guard g(m);
            result = r;
        });
    };

    ask();
    auto dialog = op.waitForDialog();
    EXPECT_EQ(dialog->kind, ui::DialogKind::SaveFile);
    EXPECT_EQ(dialog->filters.size(), 2u);
    EXPECT_EQ(dialog->initial, existing);
    op.answerFile(dialog, existing);
    auto question = op.waitForDialog();
    EXPECT_EQ(question->kind, ui::DialogKind::Message);
    EXPECT_EQ(question->text, "El archivo \"lista.xls\" ya existe.\n\xBF" "Desea reemplazarlo?")
        << "asked in the program's language";
    EXPECT_EQ(question->caption, "Guardar como");
    // The rounds below rely on this order: answering with the first label returns the existing
    // file, and answering with the second shows the dialog again.
    EXPECT_EQ(question->buttons, (std::vector<std::string>{"&S\xED", "&No"}));
    EXPECT_EQ(question->replacing, existing) << "the file as the file system names it, for the front end";
    op.answer(question, "&No");
    auto again = op.waitForDialog();
    EXPECT_EQ(again->kind, ui::DialogKind::SaveFile) << "No shows the dialog again";
    // "nueva" carries no extension, so the default "xls" passed to saveFile is appended, giving
    // nueva.xls in the same folder.
    op.answerFile(again, folder.path() / "nueva");
    op.waitAllEnded();
    {
        std::lock_guard g(m);
        EXPECT_EQ(result, folder.path() / "nueva.xls") << "a name without extension gets the default one";
    }

    ask();
    // In round two the same file is chosen and the question is answered with the first button, so
    // the existing path comes back unchanged.
    op.answerFile(op.waitForDialog(), existing);
    op.answer(op.waitForDialog(), "&S\xED");
    op.waitAllEnded();
    {
        std::lock_guard g(m);
        EXPECT_EQ(result, existing);
    }

    ask();
    // Round three cancels. result still holds the existing path from round two, so an empty result
    // proves that this round's thread wrote its own answer.
    op.answerFile(op.waitForDialog(), std::nullopt);
    op.waitAllEnded();
    std::lock_guard g(m);
    EXPECT_FALSE(result.has_value());
}

// The chosen item becomes both the result and the current printer. With no printers, a message is
// shown instead of a choice and the current printer keeps its value.
TEST_F(UiTest, PrinterSetupChoosesTheCurrentPrinter) {
    // Clears the process-wide current printer so that a value left by another test cannot make the
    // checks below pass.
    ui::setCurrentPrinter("");
    std::mutex m;
    std::optional<std::string> result;
    ui::start([&] {
        auto r = ui::printerSetup(std::vector<std::string>{"Oficina", "PDF", "Planta"});
        std::lock_guard g(m);
        result = r;
    });
    auto dialog = op.waitForDialog();
    EXPECT_EQ(dialog->kind, ui::DialogKind::Choice);
    EXPECT_EQ(dialog->items, (std::vector<std::string>{"Oficina", "PDF", "Planta"}));
    // Items are numbered from 1, so choice 3 of Oficina, PDF, Planta is Planta.
    op.answerChoice(dialog, 3);
    op.waitAllEnded();
    {
        std::lock_guard g(m);
        EXPECT_EQ(result, "Planta");
    }
    EXPECT_EQ(ui::currentPrinter(), "Planta");

    ui::start([] { ui::printerSetup(std::vector<std::string>{}); });
    auto none = op.waitForDialog();
    EXPECT_EQ(none->kind, ui::DialogKind::Message) << "no destination: the operator is told";
    EXPECT_EQ(none->text, "No hay impresoras instaladas.") << "in the program's language";
    EXPECT_EQ(none->caption, "Configurar impresora");
    // Answers the message with its first button; the printer chosen above must survive it.
    op.answer(none, 1);
    op.waitAllEnded();
    EXPECT_EQ(ui::currentPrinter(), "Planta");
    // Leaves the current printer empty again for the tests that run after this one.
    ui::setCurrentPrinter("");
}

// Clipboard text, opened documents and the wait cursor are recorded by the session's front end,
// which the test reads back directly without opening any window.
TEST_F(UiTest, DesktopServicesGoThroughTheFrontEnd) {
    ui::setClipboardText("Legajo 1001");
    EXPECT_EQ(ui::clipboardText(), "Legajo 1001");
    EXPECT_TRUE(ui::shellOpen("c:\\pdf\\parte007.pdf"));
    EXPECT_EQ(session.frontEnd().openedDocuments(), (std::vector<std::string>{"c:\\pdf\\parte007.pdf"}));
    {
        // Wait cursors nest: the cursor stays shown while any WaitCursor is alive and goes away
        // only when the outer one is destroyed.
        ui::WaitCursor outer;
        {
            ui::WaitCursor inner;
            EXPECT_TRUE(session.frontEnd().waitCursorShown());
        }
        EXPECT_TRUE(session.frontEnd().waitCursorShown()) << "still inside the outer wait";
    }
    EXPECT_FALSE(session.frontEnd().waitCursorShown());
}

// An item with a standard action hands that action to the front end instead of raising Accepted,
// while a plain item is still pressed through its key. The Close action on ?ABORT closes the
// frame, which logs CloseWindow.
TEST_F(UiTest, StandardMenuActionsReachTheFrontEnd) {
    startWindow(log, ui::WindowKind::MdiFrame, "Marco", [](ui::Window& w) {
        const int bar = w.add(ui::ControlType::Menubar, "?MENUBAR").number();
        const int menu = w.add(ui::ControlType::Menu, "?WINDOW", {}, "&Window", bar).number();
        w.add(ui::ControlType::Item, "?CASCADE", {}, "&Cascade", menu).std(ui::StdAction::Cascade);
        w.add(ui::ControlType::Item, "?HOURS", {}, "Horas Devolucion", menu).key(ui::key::ctrl('H'));
        w.add(ui::ControlType::Item, "?ABORT", {}, "E&xit", menu).std(ui::StdAction::Close);
    });
    const ui::WindowId f = op.waitForWindow("Marco");
    op.press(f, "?CASCADE");
    EXPECT_EQ(session.frontEnd().standardActions(),
              (std::vector<std::pair<ui::WindowId, ui::StdAction>>{{f, ui::StdAction::Cascade}}));
    EXPECT_FALSE(log.contains("Accepted ?CASCADE")) << "a standard action raises no event";
    op.key(f, ui::key::ctrl('H'));
    EXPECT_TRUE(log.contains("Accepted ?HOURS")) << "the item's key presses it";
    op.press(f, "?ABORT");
    op.waitForWindowClosed("Marco");
    EXPECT_TRUE(log.contains("CloseWindow"));
}

// A child window's items are pressed by name or by key just like a frame's. The separator, whose
// text is "-", and the disabled item raise nothing.
TEST_F(UiTest, AChildWindowsMenuItemsAreChosenLikeTheFramesAndItsSeparatorIsNot) {
    startWindow(log, ui::WindowKind::MdiChild, "Vista", [](ui::Window& w) {
        const int bar = w.add(ui::ControlType::Menubar, "?MENUBAR").number();
        const int file = w.add(ui::ControlType::Menu, "?FILEMENU", {}, "&File", bar).number();
        w.add(ui::ControlType::Item, "?FILEPRINT", {}, "&Print", file).key(ui::key::ctrl('P'));
        w.add(ui::ControlType::Item, "?LINE", {}, "-", file);
        w.add(ui::ControlType::Item, "?GREY", {}, "&Grey", file).disable();
        w.add(ui::ControlType::Item, "?EXIT", {}, "E&xit", file).std(ui::StdAction::Close);
    });
    const ui::WindowId v = op.waitForWindow("Vista");
    op.press(v, "?LINE");
    op.press(v, "?GREY");
    op.press(v, "?FILEPRINT");
    op.key(v, ui::key::ctrl('P'));
    std::vector<std::string> accepted;
    // rfind with position 0 matches only at the start of the line, so this keeps just the lines
    // that begin with Accepted.
    for (auto& line : log.lines())
        if (line.rfind("Accepted", 0) == 0) accepted.push_back(line);
    EXPECT_EQ(accepted, (std::vector<std::string>{"Accepted ?FILEPRINT", "Accepted ?FILEPRINT"}))
        << "a separator and a greyed item are not chosen";
    op.press(v, "?EXIT");
    op.waitForWindowClosed("Vista");
}

// The frame keeps its keys: a key that a frame's item has goes to the frame's thread even when
// a child in the frame has the same key, and to nobody when the frame's item is grey. A child's
// other keys and alerted keys stay its own, and a dialog keeps all of its own.
TEST_F(UiTest, AChildsMenuKeyThatTheFrameHasIsTheFrames) {
    startWindow(log, ui::WindowKind::MdiFrame, "Marco", [](ui::Window& w) {
        const int bar = w.add(ui::ControlType::Menubar, "?MENUBAR").number();
        const int file = w.add(ui::ControlType::Menu, "?ARCHIVO", {}, "&Archivo", bar).number();
        w.add(ui::ControlType::Item, "?MARCOPRINT", {}, "&Imprimir", file).key(ui::key::ctrl('P'));
        w.add(ui::ControlType::Item, "?MARCOGREY", {}, "&Gris", file).key(ui::key::ctrl('G')).disable();
    });
    op.waitForWindow("Marco");
    // Each window's items are named after it: one log serves them all.
    auto withFileMenu = [](const std::string& name, bool alertPrint) {
        return [name, alertPrint](ui::Window& w) {
            const int bar = w.add(ui::ControlType::Menubar, "?MENUBAR").number();
            const int file = w.add(ui::ControlType::Menu, "?FILEMENU", {}, "&File", bar).number();
            w.add(ui::ControlType::Item, "?" + name + "PRINT", {}, "&Print", file).key(ui::key::ctrl('P'));
            w.add(ui::ControlType::Item, "?" + name + "GO", {}, "&Go", file).key(ui::key::ctrl('G'));
            w.add(ui::ControlType::Item, "?" + name + "SAVE", {}, "&Save", file).key(ui::key::ctrl('S'));
            // Only Otra alerts Ctrl+P, so in that child the key becomes an AlertKey event instead
            // of reaching the frame.
            if (alertPrint) w.alert(ui::key::ctrl('P'));
        };
    };
    startWindow(log, ui::WindowKind::MdiChild, "Vista", withFileMenu("VISTA", false));
    startWindow(log, ui::WindowKind::MdiChild, "Otra", withFileMenu("OTRA", true));
    startWindow(log, ui::WindowKind::Dialog, "Cuadro", withFileMenu("CUADRO", false));
    // Nine keys are sent, each key to each window. Ctrl+P goes to the frame from Vista
    // (MARCOPRINT), stays Otra's as an alert and is Cuadro's own. Ctrl+S has no frame item, so
    // each window accepts its SAVE. Ctrl+G matches the frame's grey item, so Vista and Otra get
    // nothing and only the dialog accepts CUADROGO. That gives the seven lines expected.
    const ui::WindowId windows[] = {op.waitForWindow("Vista"), op.waitForWindow("Otra"), op.waitForWindow("Cuadro")};
    for (const int key : {ui::key::ctrl('P'), ui::key::ctrl('S'), ui::key::ctrl('G')})
        for (const ui::WindowId w : windows) op.key(w, key);
    // Keys handed to the frame are handled on the frame's thread, so the test waits for every
    // window to go idle before reading the log.
    op.waitIdle();
    std::vector<std::string> chosen;
    for (auto& line : log.lines())
        if (line.rfind("Accepted", 0) == 0 || line.rfind("AlertKey", 0) == 0) chosen.push_back(line);
    // The windows run on separate threads and log in no fixed order; sorting makes the comparison
    // independent of that order.
    std::sort(chosen.begin(), chosen.end());
    EXPECT_EQ(chosen, (std::vector<std::string>{"Accepted ?CUADROGO", "Accepted ?CUADROPRINT", "Accepted ?CUADROSAVE",
                                                "Accepted ?MARCOPRINT", "Accepted ?OTRASAVE", "Accepted ?VISTASAVE",
                                                "AlertKey Ctrl+P"}));
}

// The test itself blocks on the pipe until the started program writes to it, which only works if
// spawnDetached has already returned.
TEST(SpawnDetached, StartsTheProgramWithoutWaitingForIt) {
    TempFolder folder;
    const std::string fifo = (folder.path() / "fifo").string();
    // Creates a named pipe that only the owner can read and write; the test cannot go on without
    // it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // With sh -c, the first word after the command string becomes $0, so the script writes to the
    // pipe's path.
    ASSERT_TRUE(ui::spawnDetached({"/bin/sh", "-c", "echo abierto > \"$0\"", fifo}));
    // Opening the pipe for reading waits until the program opens it for writing.
    std::ifstream in(fifo);
    std::string word;
    in >> word;
    EXPECT_EQ(word, "abierto");
    // A program that cannot be run makes spawnDetached return false.
    EXPECT_FALSE(ui::spawnDetached({"/no/such/program"}));
}

}  // namespace
}  // namespace uitest
