// List printing through the headless operator: the width pass and heading line, the portrait
// and landscape layout with its cuts, totals, languages, page numbers, the previewer's answer,
// the page files' folder on every way out, and the list arriving at a CUPS printer.
#include "export/print/imprimir_queue.h"

#include <cups/cups.h>
#include <signal.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <sstream>
#include <thread>

#include "export/writers/frame.h"
#include "platform/report/targets.h"
#include "platform/ui/runtime.h"
#include "tests/export/export_support.h"
#include "tests/support/unprivileged.h"

namespace exporttest {
namespace {

using namespace listexport;

constexpr const char* kListTitle = "ASIGNACIONES DEL PERSONAL";

// pdftotext -layout of a PDF file, one string per line (page breaks as "\f" lines dropped).
std::vector<std::string> layoutLines(const fs::path& pdf, int page = 0) {
    const std::string range = page > 0 ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
    std::istringstream in(run("pdftotext -layout" + range + " '" + pdf.string() + "' -"));
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] == '\f') line.erase(0, 1);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (!line.empty()) out.push_back(line);
    }
    return out;
}

std::string pdfField(const fs::path& pdf, const std::string& field) {
    std::istringstream in(run("pdfinfo '" + pdf.string() + "'"));
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field + ":", 0) == 0) return std::string(trimBlanks(line.substr(field.size() + 1)));
    return {};
}

// The words of a PDF's first page with their places (points), from pdftotext -bbox.
struct Word {
    std::string text;
    double xMin = 0, xMax = 0, yMin = 0;
};
std::vector<Word> words(const fs::path& pdf) {
    std::istringstream in(run("pdftotext -bbox -f 1 -l 1 '" + pdf.string() + "' -"));
    std::vector<Word> out;
    for (std::string line; std::getline(in, line);) {
        if (line.find("<word ") == std::string::npos) continue;
        auto attr = [&](const char* name) {
            const auto at = line.find(std::string(name) + "=\"");
            return at == std::string::npos ? 0.0 : std::atof(line.c_str() + at + std::strlen(name) + 2);
        };
        const auto open = line.find('>'), close = line.rfind("</word>");
        out.push_back({line.substr(open + 1, close - open - 1), attr("xMin"), attr("xMax"), attr("yMin")});
    }
    return out;
}
const Word& word(const std::vector<Word>& all, const std::string& text, int nth = 1) {
    static const Word none{"(none)"};
    for (const Word& w : all)
        if (w.text == text && --nth == 0) return w;
    ADD_FAILURE() << "no word " << text;
    return none;
}

int lineWith(const std::vector<std::string>& lines, const std::string& text, int from = 0) {
    for (std::size_t i = static_cast<std::size_t>(from); i < lines.size(); ++i)
        if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
    return -1;
}

// The private page folders of this process.
std::vector<fs::path> pageFolders() {
    std::vector<fs::path> out;
    const std::string prefix = "tarvo-pages-" + std::to_string(::getpid()) + "-";
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path()))
        if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
    return out;
}

class ListPrintTest : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        addStaff(data, {345, "GOMEZ ANA", 7, "dos"});
        addStaff(data, {12, "PEREZ JUAN", 10, "uno"});
        addStaff(data, {6789, "ALVAREZ LUIS", 2024, "tres"});
    }

    ExportContext& context(const std::string& campos = "1,2,3,4,") {
        ctx_ = contextFor(data, descriptors, campos);
        ctx_.title = kListTitle;
        ctx_.options.titulo = kListTitle;
        return ctx_;
    }

    // Prints on a program thread; `answer` acts on the previewer, whose window it gets.
    ListPrintResult print(const std::function<void(ui::WindowId)>& answer) {
        ListPrintResult result;
        ui::start([&] {
            result = printList(ctx_, [this](const report::Document& d, const report::PrintRequest& r) {
                sentPdf = folder.path() / "sent.pdf";
                std::ofstream(sentPdf, std::ios::binary) << report::pdfBytes(d, r.info);
                sentTitle = r.title;
                report::PrintResult p;
                p.jobId = 1;
                return p;
            });
        });
        const ui::WindowId w = op.waitForWindow(std::string(kListTitle));
        answer(w);
        op.waitAllEnded();
        return result;
    }

    // Columns 2 and 4 of `wide` chosen, in that order.
    void chooseWide(core::Queue& wide) {
        ctx_ = contextFor(wide, descriptors, "1,2,3,4,");
        ctx_.title = kListTitle;
        std::erase_if(ctx_.chosen, [](const ChosenColumn& c) { return c.id != 2 && c.id != 4; });
    }

    static void printAll(ui::WindowId w, ui::Operator& op) { op.press(w, "?PRINTALLBUTTON"); }

    core::Queue data = staffQueue();
    core::Queue descriptors = staffDescriptors();
    ExportContext ctx_;
    fs::path sentPdf;
    std::string sentTitle;
};

TEST(ListLines, ColumnsKeepTheirPlacesWhateverTheTexts) {
    const std::vector<int> widths = {5, 6, 4};
    const std::vector<bool> numeric = {true, false, true};
    struct Case {
        std::vector<std::string> texts;
        std::string line;
    } cases[] = {
        {{"345", "GOMEZ", "7"}, "  345  GOMEZ     7 "},
        {{"", "PEREZ", "10"}, "       PEREZ    10 "},  // an empty first value keeps the rest in place
        {{"12345", "ABCDEF", "2024"}, "12345  ABCDEF 2024 "},
    };
    for (const Case& c : cases) EXPECT_EQ(placeColumns(c.texts, widths, numeric), c.line);
    EXPECT_EQ(lineCell("a\tb\r\nc   "), "a b  c");
    EXPECT_EQ(lineCell(std::string(150, 'x')).size(), 100u);
}

TEST(ListLines, TheCountLabelIsSpanishOnlyForSpanish) {
    EXPECT_EQ(countLabel("Spanish"), "Total de Registros...........................................:");
    EXPECT_EQ(countLabel("Holland"), "Aantal kolommen ..............................................:");
    EXPECT_EQ(countLabel("English"), "Number of Rows ...............................................:");
    EXPECT_EQ(countLabel("Klingon"), "");
    EXPECT_EQ(countLabel(""), "");
}

TEST_F(ListPrintTest, PrintsTheHeadingTheRowsInOrderAndTheTotals) {
    ExportContext& c = context();
    c.options.lenguaje = "Spanish";
    c.chosen[2].icon = 2;  // Lugar totalled
    const ListPrintResult r = print([this](ui::WindowId w) { printAll(w, op); });
    EXPECT_EQ(r.answer, 1);
    EXPECT_EQ(r.pages, 1);
    EXPECT_EQ(r.pagesSent, 1);
    EXPECT_FALSE(r.landscape);
    EXPECT_EQ(sentTitle, kListTitle);
    const auto lines = layoutLines(sentPdf);
    const int heading = lineWith(lines, "Nro tar 1");
    ASSERT_NE(heading, -1);
    EXPECT_NE(lines[static_cast<std::size_t>(heading)].find("A\xC3\xB1o y Nombre"), std::string::npos);
    const int gomez = lineWith(lines, "00345   GOMEZ ANA");
    const int perez = lineWith(lines, "00012   PEREZ JUAN");
    const int alvarez = lineWith(lines, "06789   ALVAREZ LUIS");
    EXPECT_TRUE(heading < gomez && gomez < perez && perez < alvarez) << heading << gomez << perez << alvarez;
    EXPECT_NE(lineWith(lines, "Totales Generales"), -1);
    const int count = lineWith(lines, "Total de Registros");
    ASSERT_NE(count, -1);
    EXPECT_NE(lines[static_cast<std::size_t>(count)].find("3,00"), std::string::npos);
    const int lugar = lineWith(lines, "Lugar......");
    ASSERT_NE(lugar, -1);
    EXPECT_NE(lines[static_cast<std::size_t>(lugar)].find("2.041,00"), std::string::npos) << lines[lugar];
    EXPECT_NE(lineWith(lines, kListTitle), -1);
    EXPECT_NE(lineWith(lines, "P\xC3\xA1gina:"), -1);
}

TEST_F(ListPrintTest, TwoTotalledColumnsWithOneHeadingShareTheirTotalAndHollandCountsInDutch) {
    ExportContext& c = context("1,3,");
    c.options.lenguaje = "Holland";
    c.chosen[0].heading = "Suma";
    c.chosen[1].heading = "Suma";
    c.chosen[0].icon = 2;
    c.chosen[1].icon = 2;
    print([this](ui::WindowId w) { printAll(w, op); });
    const auto lines = layoutLines(sentPdf);
    EXPECT_NE(lineWith(lines, "Totaal"), -1);
    EXPECT_NE(lineWith(lines, "Aantal kolommen"), -1);
    const int suma = lineWith(lines, "Suma......");
    ASSERT_NE(suma, -1);
    // 345 + 12 + 6789 + 7 + 10 + 2024
    EXPECT_NE(lines[static_cast<std::size_t>(suma)].find("9.187,00"), std::string::npos) << lines[suma];
    EXPECT_EQ(lineWith(lines, "Suma......", suma + 1), -1);
    EXPECT_NE(lineWith(lines, "Pagina:"), -1);
}

TEST_F(ListPrintTest, AHeadingLineOf110StaysPortraitAnd111TurnsLandscapeCutAt164) {
    // Two wide text columns: 50 characters, two blanks, then 58 or 59.
    core::Queue wide({{"W:Nro", FieldType::Long},
                      {"W:Nombre", FieldType::String, 100},
                      {"W:Lugar", FieldType::Long},
                      {"W:Nota", FieldType::String, 100}});
    descriptors.free();
    addDescriptor(descriptors, 1, "Nro", 10, "@n05");
    addDescriptor(descriptors, 2, "Nombre", 60, "@s100");
    addDescriptor(descriptors, 3, "Lugar", 8, "@n_4");
    addDescriptor(descriptors, 4, "Nota", 40, "@S255");
    auto row = [&wide](const std::string& nombre, const std::string& nota) {
        wide.free();
        wide.clearBuffer();
        wide.set(1, std::int64_t{1});
        wide.set(2, nombre);
        wide.set(3, std::int64_t{2});
        wide.set(4, nota);
        wide.add();
    };
    for (int extra : {0, 1}) {
        row(std::string(50, 'n'), std::string(58 + extra, 'x'));
        chooseWide(wide);
        // Trailing blanks do not count: the last heading fills its column.
        ctx_.chosen[1].heading = std::string(58 + extra, 'T');
        const ListPrintResult r = print([this](ui::WindowId w) { printAll(w, op); });
        EXPECT_EQ(r.landscape, extra == 1) << extra;
        const std::string size = pdfField(sentPdf, "Page size");
        EXPECT_EQ(size.rfind(extra ? "841" : "595", 0), 0u) << size;
    }
    // A row wider than the landscape line loses what lies past 164 characters: the second
    // column starts at 103, so its 62nd character is the last one printed.
    row(std::string(100, 'n'), std::string(61, 'b') + "Y" + std::string(35, 'c') + "ZZZ");
    chooseWide(wide);
    ctx_.chosen[1].heading = std::string(100, 'T');
    const ListPrintResult r = print([this](ui::WindowId w) { printAll(w, op); });
    EXPECT_TRUE(r.landscape);
    const auto lines = layoutLines(sentPdf);
    EXPECT_NE(lineWith(lines, "bbbY"), -1);
    EXPECT_EQ(lineWith(lines, "ZZZ"), -1);
    EXPECT_EQ(lineWith(lines, "Yc"), -1);
}

TEST_F(ListPrintTest, TheCallersLandscapeFlagAndTheFirstPageNumber) {
    ExportContext& c = context("1,");
    c.landscape = 1;
    c.options.nroPagina = 5;
    const ListPrintResult r = print([this](ui::WindowId w) { printAll(w, op); });
    EXPECT_TRUE(r.landscape);
    EXPECT_EQ(pdfField(sentPdf, "Page size").rfind("841", 0), 0u);
    const auto lines = layoutLines(sentPdf);
    const int page = lineWith(lines, "P\xC3\xA1gina:");
    ASSERT_NE(page, -1);
    EXPECT_NE(lines[static_cast<std::size_t>(page)].find("5"), std::string::npos) << lines[page];
}

TEST_F(ListPrintTest, NumericColumnsAlignRightWhateverTheCaseOfTheirPicture) {
    descriptors.free();
    addDescriptor(descriptors, 1, "Legajo", 10, "@N_6");
    addDescriptor(descriptors, 2, "Nombre", 60, "@s12");
    addDescriptor(descriptors, 3, "Lugar", 8, "@n_6");
    addDescriptor(descriptors, 4, "Nota", 40, "@S255");
    addStaff(data, {4, "", 55, "sin nombre"});
    context("2,1,3,");
    print([this](ui::WindowId w) { printAll(w, op); });
    const auto all = words(sentPdf);
    // Numbers end under the end of their heading, texts start under its start; a row whose
    // first value is empty keeps its later columns in place.
    EXPECT_NEAR(word(all, "345").xMax, word(all, "Legajo").xMax, 0.5);
    EXPECT_NEAR(word(all, "6789").xMax, word(all, "Legajo").xMax, 0.5);
    EXPECT_NEAR(word(all, "GOMEZ").xMin, word(all, "Nombre").xMin, 0.5);
    EXPECT_NEAR(word(all, "7").xMax, word(all, "Lugar").xMax, 0.5);
    EXPECT_NEAR(word(all, "2024").xMax, word(all, "Lugar").xMax, 0.5);
    EXPECT_NEAR(word(all, "55").xMax, word(all, "Lugar").xMax, 0.5);
}

TEST_F(ListPrintTest, ACancelledPreviewerPrintsNothingAndEveryWayOutTakesThePages) {
    struct Way {
        const char* name;
        std::function<void(ui::WindowId, ui::Operator&)> act;
        int answer;
    } ways[] = {
        {"print", [](ui::WindowId w, ui::Operator& o) { o.press(w, "?PRINTALLBUTTON"); }, 1},
        {"cancel", [](ui::WindowId w, ui::Operator& o) { o.press(w, "?CANCELBUTTON"); }, 2},
        {"close box", [](ui::WindowId w, ui::Operator& o) { o.close(w); }, 2},
        {"exit", [](ui::WindowId w, ui::Operator& o) { o.press(w, "?EXIT"); }, 2},
    };
    for (const Way& way : ways) {
        context();
        sentPdf.clear();
        const ListPrintResult r = print([&](ui::WindowId w) {
            const auto folders = pageFolders();
            ASSERT_EQ(folders.size(), 1u) << way.name;
            EXPECT_TRUE(fs::exists(folders[0] / "page-00001.pdf")) << way.name;
            way.act(w, op);
        });
        EXPECT_EQ(r.answer, way.answer) << way.name;
        EXPECT_EQ(!sentPdf.empty(), way.answer == 1) << way.name;
        EXPECT_TRUE(pageFolders().empty()) << way.name;
    }
}

TEST_F(ListPrintTest, TheProgramClosingDuringThePreviewTakesThePages) {
    context();
    bool sent = false;
    ui::start([&] {
        printList(ctx_, [&](const report::Document&, const report::PrintRequest&) {
            sent = true;
            return report::PrintResult{};
        });
    });
    op.waitForWindow(kListTitle);
    EXPECT_EQ(pageFolders().size(), 1u);
    session.frontEnd().answerEverything();
    EXPECT_TRUE(ui::closeDown(std::chrono::seconds(30)));
    EXPECT_FALSE(sent);
    EXPECT_TRUE(pageFolders().empty());
}

// A page that cannot be written: the error is told once, nothing is previewed or printed,
// and neither the page folder nor a page file is left anywhere, the working folder included.
// Each case runs in a child, whose temporary folder, user and file size limit are its own.
TEST(ListPrintWayOut, APageThatCannotBeWrittenLeavesNoPageFolder) {
    enum class Make { DiskFull, UnwritableTemporaryFolder };
    struct Case {
        const char* name;
        Make make;
        const char* cause;  // in the message
    } cases[] = {
        {"disk full", Make::DiskFull, "File too large"},
        {"unwritable temporary folder", Make::UnwritableTemporaryFolder, "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempFolder temp("pages-temp"), work("pages-work");
        // The child, an ordinary user when the tests run as the superuser, may write its
        // working folder and, unless the case says otherwise, its temporary folder.
        fs::permissions(work.path(), fs::perms::all);
        fs::permissions(temp.path(), c.make == Make::UnwritableTemporaryFolder
                                         ? fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec
                                         : fs::perms::all);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(testsupport::kOrdinaryUser, testsupport::kOrdinaryUser, testsupport::kOrdinaryUser) != 0 ||
                                     ::setresuid(testsupport::kOrdinaryUser, testsupport::kOrdinaryUser, testsupport::kOrdinaryUser) != 0))
                ::_exit(2);
            ::setenv("TMPDIR", temp.path().c_str(), 1);
            if (::chdir(work.path().c_str()) != 0) ::_exit(2);
            std::vector<std::string> shown;
            core::appErrors().setDisplayHook([&shown](const core::ShownMessage& m) {
                shown.push_back(m.text);
                return m.level;
            });
            core::Queue data = staffQueue();
            for (int i = 1; i <= 300; ++i) addStaff(data, {i, "NOMBRE " + std::to_string(i), i % 40, "nota"});
            core::Queue descriptors = staffDescriptors();
            ExportContext context;
            context.data = &data;
            context.descriptors = &descriptors;
            context.campos = "1,2,3,4,";
            context.title = kListTitle;
            buildColumns(context);
            if (c.make == Make::DiskFull) {
                // A page file may not grow past a few bytes: each page fails, on every thread.
                ::signal(SIGXFSZ, SIG_IGN);
                rlimit limit{4096, 4096};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            ListPrintResult result;
            bool sent = false;
            ui::start([&] {
                result = printList(context, [&](const report::Document&, const report::PrintRequest&) {
                    sent = true;
                    return report::PrintResult{};
                });
            });
            // A previewer that opened would wait for an answer that never comes.
            if (!ui::waitAllEnded(std::chrono::minutes(1))) {
                std::fprintf(stderr, "child: the printer did not come back (a previewer waits?)\n");
                ::_exit(1);
            }
            int failures = 0;
            auto check = [&failures](bool good, const std::string& what) {
                if (!good) {
                    std::fprintf(stderr, "child: %s\n", what.c_str());
                    ++failures;
                }
            };
            check(result.pages > 1, "the list made " + std::to_string(result.pages) + " pages");
            check(result.answer == 0 && !sent, "the previewer ran or pages were sent");
            check(shown.size() == 1, std::to_string(shown.size()) + " messages");
            if (!shown.empty()) {
                check(shown[0].find("tarvo-pages-") != std::string::npos, "message names no page folder: " + shown[0]);
                check(shown[0].find(c.cause) != std::string::npos, "message gives no cause: " + shown[0]);
                if (c.make == Make::DiskFull)
                    check(shown[0].find("page-00001.pdf") != std::string::npos, "not the first page: " + shown[0]);
            }
            std::fflush(stderr);
            ::_exit(failures == 0 ? 0 : 1);
        }
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's findings are above";
        for (const fs::path& folder : {temp.path(), work.path()})
            for (const auto& e : fs::recursive_directory_iterator(folder)) ADD_FAILURE() << "left behind: " << e.path();
    }
}

TEST_F(ListPrintTest, AnEmptyListOpensThePreviewerWithoutPagesAndWithoutMessages) {
    data.free();
    context();
    const ListPrintResult r = print([this](ui::WindowId w) {
        EXPECT_EQ(op.status(w, 3), "  0 pages, 0.0Kb");
        printAll(w, op);
    });
    EXPECT_EQ(r.pages, 0);
    EXPECT_EQ(r.answer, 1);
    EXPECT_TRUE(sentPdf.empty()) << "an empty remainder sends no job";
    EXPECT_TRUE(shownMessages().empty());
}

TEST_F(ListPrintTest, TabsAndLineBreaksInAValuePrintAsBlanks) {
    data.free();
    addStaff(data, {1, "UNO\tDOS", 2, "tres\r\ncuatro"});
    context();
    print([this](ui::WindowId w) { printAll(w, op); });
    const auto all = words(sentPdf);
    // One line: every piece stands on the row's line.
    for (const char* piece : {"DOS", "tres", "cuatro"}) EXPECT_NEAR(word(all, piece).yMin, word(all, "UNO").yMin, 0.5) << piece;
    EXPECT_NEAR(word(all, "cuatro").xMin - word(all, "tres").xMax, 2 * (word(all, "DOS").xMin - word(all, "UNO").xMax), 0.5);
}

}  // namespace
}  // namespace exporttest

namespace exporttest {
namespace {
TEST_F(ListPrintTest, ZZRepro) {
    data.free();
    addStaff(data, {1001, "P\x90" "REZ, JUAN", 7, "uno\xAD" "xx"});
    addStaff(data, {1023, "N\x9A\xA5" "EZ, ANDR\x90" "S", 10, "dos"});
    addStaff(data, {1045, "GOMEZ ANA", 2024, "tres"});
    addStaff(data, {2005, "ALVAREZ LUIS", 3, "cuatro"});
    context();
    print([this](ui::WindowId w) { printAll(w, op); });
    fs::copy_file(sentPdf, "/tmp/p25repro.pdf", fs::copy_options::overwrite_existing);
}
}
}
