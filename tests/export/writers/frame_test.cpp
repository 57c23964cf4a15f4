// The steps every exporter shares: names, the save dialog, the bar, failures.
#include "export/writers/writers.h"

#include <chrono>
#include <future>

#include "platform/ui/dialogs.h"
#include "tests/export/export_support.h"

namespace exporttest {
namespace {

using namespace listexport;

// Each case traces withExtension: "lista.csv" with ".txt" becomes "lista.csv.txt", because a
// different extension does not count. "lista.TXT" stays as it is, so the match ignores case.
// "c:\datos.html\lista" is kept because ".html" already appears in its folder part. "lista  "
// loses its trailing blanks before ".xml" is added.
TEST(ExportFrameRules, ExtensionsAreAppendedUnlessFoundAnywhere) {
    struct Case {
        std::string name, extension, result;
    };
    const std::vector<Case> cases = {
        {"lista", ".txt", "lista.txt"},
        {"lista.csv", ".txt", "lista.csv.txt"},
        {"lista.TXT", ".txt", "lista.TXT"},
        {"c:\\datos.html\\lista", ".html", "c:\\datos.html\\lista"},
        {"lista  ", ".xml", "lista.xml"},
    };
    // Streaming the name labels whichever case fails.
    for (const Case& c : cases) EXPECT_EQ(withExtension(c.name, c.extension), c.result) << c.name;
}

// barPosition(done, total) rounds down to a whole percent: 1 of 3 is 33.3 and shows 33, and 2 of 3
// is 66.6 and shows 66. 1 of 100000 shows 0, and a total of 0 also gives 0.
TEST(ExportFrameRules, TheBarShowsWholePercentages) {
    EXPECT_EQ(barPosition(1, 3), 33);
    EXPECT_EQ(barPosition(2, 3), 66);
    EXPECT_EQ(barPosition(3, 3), 100);
    EXPECT_EQ(barPosition(1, 100000), 0);
    EXPECT_EQ(barPosition(0, 0), 0);
}

TEST(ExportFrameRules, LanguagesAndDialogCaptions) {
    EXPECT_EQ(saveCaption(languageOf("Holland")), "Opslaan als...");
    // The trailing blanks in "English  " still select English, so languageOf trims the name before
    // matching.
    EXPECT_EQ(saveCaption(languageOf("English  ")), "Save As...");
    EXPECT_EQ(saveCaption(languageOf("German")), "Speichern unter ...");
    EXPECT_EQ(saveCaption(languageOf("Portuguese")), "Guardar como...");
    // A name outside the five gets the Spanish dialog, never a silent end.
    EXPECT_EQ(saveCaption(languageOf("Klingon")), "Guardar como...");
    // An empty language name falls to the same Spanish caption as an unknown one.
    EXPECT_EQ(saveCaption(languageOf("")), "Guardar como...");
}

// The member initializers build both queues before SetUp runs, so addStaff fills a queue that
// already has its fields.
class Frame : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        addStaff(data, {12, "PEREZ JUAN", 10, "uno"});
        addStaff(data, {345, "GOMEZ ANA", 7, "dos"});
        // Three rows let the bar test below see the steps 33, 66 and 100.
        addStaff(data, {6789, "ALVAREZ LUIS", 2024, "tres"});
    }
    core::Queue data = staffQueue();
    core::Queue descriptors = staffDescriptors();
};

// No pathOutput is set, so each export opens the save dialog. The test waits for the dialog,
// checks its caption and first filter in the export's language, then answers with a name or with
// nothing. The chosen name goes through the same extension rule as withExtension.
TEST_F(Frame, TheDialogNameGetsTheExtensionAndCancellingWritesNothing) {
    struct Case {
        std::string lenguaje;
        std::string caption;
        std::string firstFilter;
        std::string chosen;
        std::string written;
    };
    const std::vector<Case> cases = {
        {"Spanish", "Guardar como...", "Archivos de Texto", "lista.csv", "lista.csv.txt"},
        {"German", "Speichern unter ...", "TXT-Dateien", "lista.TXT", "lista.TXT"},
        {"Holland", "Opslaan als...", "Tekst bestand", "lista", "lista.txt"},
        {"", "Guardar como...", "Archivos de Texto", "", ""},  // cancelled
    };
    for (const Case& c : cases) {
        // "1,2,3,4," selects all four staff columns, in that order.
        ExportContext context = contextFor(data, descriptors, "1,2,3,4,");
        context.options.lenguaje = c.lenguaje;
        context.options.fileName = "ignored";  // without a folder the dialog still opens
        // ui::start runs the export on its own thread, so this thread stays free to play the
        // operator through op.
        ui::start([&] { Queue_Csv(context); });
        auto dialog = op.waitForDialog();
        EXPECT_EQ(dialog->kind, ui::DialogKind::SaveFile);
        EXPECT_EQ(dialog->caption, c.caption);
        ASSERT_FALSE(dialog->filters.empty());
        EXPECT_EQ(dialog->filters[0].description, c.firstFilter);
        EXPECT_EQ(dialog->filters.size(), 3u);
        // With no default extension on the dialog, the ".txt" comes only from the export's own
        // rule: "lista" gets it, "lista.TXT" does not.
        EXPECT_TRUE(dialog->defaultExtension.empty());
        // Answering with std::nullopt is the operator cancelling: nothing is written and no
        // message follows.
        if (c.chosen.empty()) op.answerFile(dialog, std::nullopt);
        else op.answerFile(dialog, folder.path() / c.chosen);
        // The files are checked only after the export thread has ended, so a write still in
        // progress cannot make the check fail.
        op.waitAllEnded();
        // archivo is empty after every run, whether the file was written or the dialog was
        // cancelled.
        EXPECT_EQ(context.options.archivo, "");
        if (!c.written.empty()) {
            EXPECT_TRUE(fs::exists(folder.path() / c.written)) << c.written;
        }
    }
    // fileName never becomes a file of its own while the dialog decides the name.
    EXPECT_FALSE(fs::exists(folder.path() / "ignored"));
    EXPECT_FALSE(fs::exists(folder.path() / "ignored.txt"));
    // A cancel is not an error, so no message may have been shown across all four runs.
    EXPECT_TRUE(shownMessages().empty());
}

// "c:\OUT" resolves through the drive map to the test folder's "out" directory, which is created
// in lower case. Finding it shows the folder's case does not matter.
TEST_F(Frame, AGivenFolderAndNameAreJoinedAndResolvedThroughTheDriveMap) {
    fs::create_directories(folder.path() / "out");
    struct Case {
        std::function<void(ExportContext&)> exporter;
        std::string file;
    };
    // The text export appends ".txt" to the joined name; the others write it as it stands.
    const std::vector<Case> cases = {{Queue_Csv, "lista.txt"}, {Queue_Html, "lista"}, {Queue_XML, "lista"}};
    for (const Case& c : cases) {
        // HTML and XML both write "lista", so removing it first keeps the XML check from passing
        // on the file the HTML export left.
        fs::remove(folder.path() / "out" / c.file);
        ExportContext context = contextFor(data, descriptors, "1,2,3,4,");
        context.options.pathOutput = "c:\\OUT";
        context.options.fileName = "lista";
        // onProgramThread returns only after the export has ended, so the file can be checked at
        // once.
        onProgramThread([&] { c.exporter(context); });
        EXPECT_TRUE(fs::exists(folder.path() / "out" / c.file)) << c.file;
        EXPECT_EQ(context.options.archivo, "");
    }
    EXPECT_TRUE(shownMessages().empty());
}

// Drive q has no mapping. preview is on so the test can also check that no viewer opens after the
// failure.
TEST_F(Frame, AnUnmappedDriveIsAMessageAndNothingIsWritten) {
    ExportContext context = contextFor(data, descriptors, "1,2,3,4,");
    context.options.pathOutput = "q:\\salida";
    context.options.fileName = "lista";
    context.options.preview = 1;
    onProgramThread([&] { Queue_Csv(context); });
    const auto shown = shownMessages();
    ASSERT_EQ(shown.size(), 1u);
    // In Spanish, naming the file as the request gives it, then the cause for support.
    EXPECT_EQ(shown[0].text.rfind("No se pudo escribir el archivo q:\\salida\\lista.txt.\n\nDetalle: ", 0), 0u)
        << shown[0].text;
    // The title keeps its leading blank.
    EXPECT_EQ(shown[0].title, " MENSAJE AL OPERADOR");
    EXPECT_TRUE(session.frontEnd().openedDocuments().empty());
    EXPECT_EQ(context.options.archivo, "");
}

// The old file stays when the new one cannot take its place; the message names the file and
// the cause, no opener runs and no temporary file is left.
TEST_F(Frame, AFailedWriteKeepsTheOldFileAndSaysWhy) {
    // A folder standing under the target's name cannot be replaced by a file.
    fs::create_directories(folder.path() / "lista.txt" / "dentro");
    ExportContext context = contextFor(data, descriptors, "1,2,3,4,");
    context.options.pathOutput = "c:\\";
    context.options.fileName = "lista";
    context.options.preview = 1;
    // -1 and an empty optional record that the hook never ran.
    int barAtTheMessage = -1;
    std::optional<ui::Colour> colourAtTheMessage;
    // The hook replaces the fixture's display hook. It still stores each message under
    // messagesMutex so shownMessages sees it, and it reads the progress bar at the moment the
    // message appears.
    core::appErrors().setDisplayHook([&](const core::ShownMessage& m) {
        {
            std::lock_guard g(messagesMutex);
            messages.push_back(m);
        }
        // The progress window is still open while the operator reads why.
        for (const auto& view : ui::windowViews())
            if (view.caption == "Exportacion a ASCII....")
                if (const auto* bar = view.control("?PROGRESS")) {
                    barAtTheMessage = bar->progress;
                    colourAtTheMessage = bar->barColour;
                }
        return m.level;
    });
    onProgramThread([&] { Queue_Csv(context); });
    const auto shown = shownMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text.rfind("No se pudo escribir el archivo c:\\lista.txt.\n\nDetalle: ", 0), 0u)
        << shown[0].text;
    // The detail carries the system's own error text for writing over a directory.
    EXPECT_NE(shown[0].text.find("Is a directory"), std::string::npos) << shown[0].text;
    EXPECT_TRUE(fs::is_directory(folder.path() / "lista.txt" / "dentro"));
    EXPECT_TRUE(session.frontEnd().openedDocuments().empty());
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder.path())) ++files;
    // Only the "lista.txt" directory is left in the folder, so the failed write leaves no
    // temporary file behind.
    EXPECT_EQ(files, 1u);
    // When the message appears the bar stands at 100 and has the grey colour checked here.
    EXPECT_EQ(barAtTheMessage, 100);
    EXPECT_EQ(colourAtTheMessage, (ui::Colour{128, 128, 128}));
}

// A headless front end that notes every position the progress bar shows, as the operator
// would see it move.
class BarWatcher : public ui::HeadlessFrontEnd {
public:
    // Noting on open as well as on change records the bar's first position, before any row is
    // written.
    void windowOpened(ui::WindowId id) override { note(id); }
    void windowChanged(ui::WindowId id) override { note(id); }
    // positions returns a copy under the lock, because the export thread may still be calling
    // note.
    std::vector<int> positions() {
        std::lock_guard g(mutex_);
        return positions_;
    }

private:
    void note(ui::WindowId id) {
        const auto view = ui::windowView(id);
        // A window already closed has no view, and a window without the "?PROGRESS" control is
        // ignored.
        if (!view) return;
        const auto* bar = view->control("?PROGRESS");
        if (!bar) return;
        std::lock_guard g(mutex_);
        // A position is recorded only when it differs from the last one, so redraws at the same
        // value leave a single entry.
        if (positions_.empty() || positions_.back() != bar->progress) positions_.push_back(bar->progress);
    }
    std::mutex mutex_;
    std::vector<int> positions_;
};

TEST_F(Frame, TheBarStartsAtOneAndMovesByWholePercentages) {
    BarWatcher watcher;
    // The watcher takes over as front end before the export starts, so it sees the window open.
    ui::setFrontEnd(&watcher);
    ExportContext context = contextFor(data, descriptors, "1,2,3,4,");
    context.options.pathOutput = "c:\\";
    context.options.fileName = "barra";
    onProgramThread([&] { Queue_Csv(context); });
    // The session's front end comes back before the watcher, a local, goes out of scope.
    ui::setFrontEnd(&session.frontEnd());
    // The window opens with an empty bar, which starts at 1 before the first row.
    EXPECT_EQ(watcher.positions(), (std::vector<int>{0, 1, 33, 66, 100}));
    // Three rows give three lines, so the text export writes no heading line.
    EXPECT_EQ(lines(readFile(folder.path() / "barra.txt")).size(), 3u);

    // Without rows the bar stays at 1.
    BarWatcher emptyWatcher;
    ui::setFrontEnd(&emptyWatcher);
    core::Queue empty = staffQueue();
    ExportContext emptyContext = contextFor(empty, descriptors, "1,2,3,4,");
    emptyContext.options.pathOutput = "c:\\";
    // The name already ends in ".html", so the page is written under that name.
    emptyContext.options.fileName = "vacia.html";
    onProgramThread([&] { Queue_Html(emptyContext); });
    ui::setFrontEnd(&session.frontEnd());
    // With no rows the bar never leaves its starting 1.
    EXPECT_EQ(emptyWatcher.positions(), (std::vector<int>{0, 1}));
}

// A cell far longer than ten thousand characters reaches the page and the document whole.
TEST_F(Frame, MarkupWritesAVeryLongCellWhole) {
    core::Queue longData({{"Q:A", FieldType::CString}, {"Q:B", FieldType::Long}});
    // A final 'z' after 12000 'a's means any cut in the cell would lose the 'z'.
    longData.set(1, std::string(12000, 'a') + "z");
    longData.set(2, std::int64_t{7});
    longData.add();
    core::Queue d = descriptorQueue();
    addDescriptor(d, 1, "Largo", 10, "@S255");
    addDescriptor(d, 2, "Corto", 5, "@n_4");
    ExportContext context = contextFor(longData, d, "1,2,");
    context.options.pathOutput = "c:\\";
    context.options.fileName = "larga.html";
    onProgramThread([&] { Queue_Html(context); });
    context.options.fileName = "larga.xml";
    onProgramThread([&] { Queue_XML(context); });
    const std::string cell = std::string(12000, 'a') + "z";
    // The search runs past the cell's end into the next cell's opening tag, so the whole text sits
    // inside a single cell.
    EXPECT_NE(readFile(folder.path() / "larga.html").find("> " + cell + "</font></b></td>\r\n</TD>\r\n<td colspan=\"2\""),
              std::string::npos);
    // "@n_4" pads 7 to four places, so the short column reads "   7" right after the long one
    // closes.
    EXPECT_NE(readFile(folder.path() / "larga.xml").find("<Largo>" + cell + "</Largo>\r\n<Corto>   7</Corto>"),
              std::string::npos);
}

TEST_F(Frame, PreviewOpensTheWrittenFile) {
    ExportContext context = contextFor(data, descriptors, "1,2,3,4,");
    context.options.pathOutput = "c:\\";
    context.options.fileName = "vista.html";
    context.options.preview = 1;
    onProgramThread([&] { Queue_Html(context); });
    const auto opened = session.frontEnd().openedDocuments();
    ASSERT_EQ(opened.size(), 1u);
    // The document opened is the resolved file in the test folder, not the request's "c:\" name.
    EXPECT_EQ(fs::path(opened[0]), folder.path() / "vista.html");
}

// Where the desktop has no program that opens the written file, the operator is told so, in
// the export's language, with the file's name; the file stays written.
TEST_F(Frame, PreviewThatCannotOpenTheFileSaysSoAndNamesIt) {
    // With shell opening off, the headless front end fails every open. It is switched back on at
    // the end so later tests can preview.
    session.frontEnd().setShellOpens(false);
    struct Case {
        const char* lenguaje;
        const char* file;
        const char* text;
    };
    const Case cases[] = {{"", "sinvisor.html", "No se pudo abrir el archivo exportado:"},
                          {"English", "noviewer.html", "The exported file could not be opened:"},
                          {"German", "ohne.html", "Die exportierte Datei konnte nicht ge\xF6" "ffnet werden:"}};
    for (const Case& c : cases) {
        ExportContext context = contextFor(data, descriptors, "1,2,3,4,");
        context.options.pathOutput = "c:\\";
        context.options.fileName = c.file;
        context.options.preview = 1;
        context.options.lenguaje = c.lenguaje;
        // The failure is a message box that waits for an answer, so the export runs on its own
        // thread.
        ui::start([&] { Queue_Html(context); });
        auto box = op.waitForDialog();
        // The name as the clerk knows it: the folder "c:\" and the file.
        EXPECT_EQ(box->text, std::string(c.text) + "\r\nc:\\" + c.file);
        // The answer closes the box and lets the export end.
        op.answer(box, 1);
        op.waitAllEnded();
        EXPECT_TRUE(fs::exists(folder.path() / c.file)) << c.file;
    }
    session.frontEnd().setShellOpens(true);
}

// The desktop's own opener: a file it cannot open (there is none) runs the failure, once.
TEST(DesktopOpen, AFileTheDesktopCannotOpenRunsTheFailure) {
    std::promise<void> failed;
    auto told = failed.get_future();
    // openWithDesktop returning true only means the open was started. The failure callback arrives
    // later, possibly from another thread, so a promise carries it back.
    ASSERT_TRUE(ui::openWithDesktop("/nonexistent/tarvo-no-such-export.html", [&failed] { failed.set_value(); }));
    // The one-minute bound makes a hang fail the test instead of blocking it.
    EXPECT_EQ(told.wait_for(std::chrono::minutes(1)), std::future_status::ready);
}

// With no rows, the text file is empty and the XML file holds only its declaration and the root
// element.
TEST_F(Frame, AnEmptyListWritesTheFixedPartsOnly) {
    core::Queue empty = staffQueue();
    ExportContext context = contextFor(empty, descriptors, "1,2,3,4,");
    context.options.pathOutput = "c:\\";
    context.options.fileName = "vacia";
    onProgramThread([&] { Queue_Csv(context); });
    // The XML export writes "vacia" without an extension, while the text export added ".txt", so
    // the two files do not collide.
    onProgramThread([&] { Queue_XML(context); });
    EXPECT_EQ(readFile(folder.path() / "vacia.txt"), "");
    EXPECT_EQ(lines(readFile(folder.path() / "vacia")),
              (std::vector<std::string>{"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<dataroot>", "</dataroot>"}));
}

}  // namespace
}  // namespace exporttest
