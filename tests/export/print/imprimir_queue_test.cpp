// List printing through the headless operator: the width pass and heading line, the portrait
// and landscape layout with its cuts, totals, languages, page numbers, the previewer's answer,
// the page files' folder on every way out, and the list arriving at a CUPS printer.
#include "export/print/imprimir_queue.h"

#include <cups/cups.h>
#include <png.h>
#include <signal.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "export/frame/frame.h"
#include "platform/report/targets.h"
#include "platform/ui/runtime.h"
#include "tests/export/export_support.h"
#include "tests/platform/report/report_support.h"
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

    // Prints on a program thread; `answer` acts on the previewer, whose window it gets (the
    // previewer's caption is the list's title).
    ListPrintResult print(const std::function<void(ui::WindowId)>& answer, const std::string& caption = kListTitle) {
        ListPrintResult result;
        ui::start([&] {
            result = printList(ctx_, [this](const report::Document& d, const report::PrintRequest& r) {
                sentPdf = folder.path() / "sent.pdf";
                std::ofstream(sentPdf, std::ios::binary) << report::pdfBytes(d, r.info);
                sentDocument = d;
                sentTitle = r.title;
                report::PrintResult p;
                p.jobId = 1;
                return p;
            });
        });
        const ui::WindowId w = op.waitForWindow(caption);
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
    report::Document sentDocument;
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

TEST(ListLines, TheColumnsTakeTheirWidthsWhateverTheirTexts) {
    struct Case {
        std::vector<std::string> texts;
        std::vector<int> widths;
        std::size_t taken;
    } cases[] = {
        {{"ab"}, {5}, 5},
        {{"ab", "c"}, {5, 4}, 5 + 2 + 4},            // a short last text still takes its width
        {{"ab", "c", "12"}, {5, 4, 3}, 5 + 2 + 4 + 1 + 3},
        {{}, {}, 0},
    };
    for (const Case& c : cases) {
        const std::string line = placeColumns(c.texts, c.widths, std::vector<bool>(c.texts.size(), false));
        EXPECT_EQ(takenWidth(line, c.texts.size()), c.taken) << line;
    }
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

TEST_F(ListPrintTest, ColumnsTaking110StayPortraitAnd111TurnLandscapeCutAt164) {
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
    struct Case {
        const char* what;
        int nota;             // characters of the last column's value
        std::string heading;  // of the last column
        bool landscape;
    } cases[] = {
        {"a heading of 58", 58, std::string(58, 'T'), false},
        {"a heading of 59", 59, std::string(59, 'T'), true},
        // The room the values take counts, not the heading without its trailing blanks.
        {"values of 58 under a short heading", 58, "B", false},
        {"values of 59 under a short heading", 59, "B", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        row(std::string(50, 'n'), std::string(static_cast<std::size_t>(c.nota) - 3, 'x') + "END");
        chooseWide(wide);
        ctx_.chosen[1].heading = c.heading;
        const ListPrintResult r = print([this](ui::WindowId w) { printAll(w, op); });
        EXPECT_EQ(r.landscape, c.landscape);
        const std::string size = pdfField(sentPdf, "Page size");
        EXPECT_EQ(size.rfind(c.landscape ? "841" : "595", 0), 0u) << size;
        // The row shows whole, its last characters included.
        EXPECT_NE(lineWith(layoutLines(sentPdf), "xxxEND"), -1);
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
        testsupport::TempFolder temp("pages-temp", testsupport::ReachableByEveryUser{}),
            work("pages-work", testsupport::ReachableByEveryUser{});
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


// The bytes that are no letter of the program's code page: control bytes, the five it leaves
// undefined, and the soft hyphen.
std::vector<char> oddBytes() {
    std::vector<char> bytes;
    for (int b = 0x01; b <= 0x1F; ++b) bytes.push_back(static_cast<char>(b));
    for (int b : {0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D, 0xAD}) bytes.push_back(static_cast<char>(b));
    return bytes;
}

// The words a text shows when each odd byte prints as a blank and the soft hyphen as a hyphen.
std::vector<std::string> shownWords(const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    for (char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x20 || b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D || ch == ' ') {
            if (!word.empty()) out.push_back(word);
            word.clear();
        } else {
            word += b == 0xAD ? '-' : ch;
        }
    }
    if (!word.empty()) out.push_back(word);
    return out;
}

// The words standing on the line whose top is `top`, left to right.
std::vector<reporttest::PdfWord> onLine(const std::vector<reporttest::PdfWord>& all, double top) {
    std::vector<reporttest::PdfWord> line;
    for (const auto& w : all)
        if (std::abs(w.yMin - top) < 0.3) line.push_back(w);
    std::sort(line.begin(), line.end(), [](const auto& a, const auto& b) { return a.xMin < b.xMin; });
    return line;
}
std::vector<std::string> textsOf(const std::vector<reporttest::PdfWord>& line) {
    std::vector<std::string> out;
    for (const auto& w : line) out.push_back(w.text);
    return out;
}
const reporttest::PdfWord& firstWord(const std::vector<reporttest::PdfWord>& all, const std::string& text, int nth = 1) {
    static const reporttest::PdfWord none{"(none)"};
    for (const auto& w : all)
        if (w.text == text && --nth == 0) return w;
    ADD_FAILURE() << "no word " << text;
    return none;
}

// Every odd byte in a cell, in the title, in the heading lines, in a column heading and in a
// totals label: each row on its own line, in order, its columns under their headings, the
// heading texts each on its line, and the totals below the rows.
TEST_F(ListPrintTest, NoByteInACellTheTitleAHeadingOrALabelMovesARow) {
    const std::vector<char> bytes = oddBytes();
    data.free();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        addStaff(data, {static_cast<std::int64_t>(1001 + i), "N" + std::string(1, bytes[i]) + "X" + n,
                        static_cast<std::int64_t>(i + 1), "nota" + std::string(1, bytes[i]) + n});
    }
    ExportContext& c = context();
    c.options.lenguaje = "Spanish";
    // Each byte between two letters, from byte `from` up to `to`.
    auto spread = [&bytes](std::string text, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) text += std::string(1, bytes[i]) + static_cast<char>('a' + i % 26);
        return text;
    };
    const std::string title = spread("TIT", 0, bytes.size());
    c.title = title;
    // The heading lines show 70 characters each: the bytes are shared out between them.
    c.options.header1 = spread("CABECERA", 0, 24);
    c.options.header2 = spread("SEGUNDA", 24, bytes.size());
    c.chosen[1].heading = "Nom\x90" "bre";
    c.chosen[2].heading = "Lu\n" "gar";
    c.chosen[2].icon = 2;  // its total's label holds the line feed too
    c.chosen[3].heading = spread("Nota", 0, bytes.size());
    print([this](ui::WindowId w) { printAll(w, op); }, title);
    ASSERT_FALSE(sentPdf.empty());
    const auto all = reporttest::pdfWords(sentPdf);
    const double pitch = report::millimetres(3.4) * 72.0 / report::kUnitsPerInch;  // a detail line

    // The heading block: each text on a line of its own, whole, in its order down the page.
    const double header1 = firstWord(all, "CABECERA").yMin;
    const double header2 = firstWord(all, "SEGUNDA").yMin;
    const double titleTop = firstWord(all, "TIT").yMin;
    const double headings = firstWord(all, "Nom").yMin;
    EXPECT_EQ(textsOf(onLine(all, header1)), shownWords(c.options.header1));
    EXPECT_EQ(textsOf(onLine(all, header2)), shownWords(c.options.header2));
    const auto titleLine = onLine(all, titleTop);
    EXPECT_EQ(textsOf(titleLine), shownWords(title));
    // Every byte took one character's room: Courier New at 8.5 points, 5.1 points a character.
    ASSERT_FALSE(titleLine.empty());
    EXPECT_NEAR(titleLine.back().xMax - titleLine.front().xMin, static_cast<double>(title.size()) * 5.1, 0.3);
    std::vector<std::string> headingWords{"Nro", "tar", "1", "Nom", "bre", "Lu", "gar"};
    for (const std::string& w : shownWords(c.chosen[3].heading)) headingWords.push_back(w);
    const auto headingLine = onLine(all, headings);
    EXPECT_EQ(textsOf(headingLine), headingWords);
    ASSERT_FALSE(headingLine.empty());
    // Courier New at 8 points, 4.8 points a character: the line keeps its count of characters.
    EXPECT_NEAR(headingLine.back().xMax - headingLine.front().xMin,
                static_cast<double>(9 + 2 + 7 + 1 + 6 + 1 + c.chosen[3].heading.size()) * 4.8, 0.3);
    EXPECT_TRUE(header1 < header2 && header2 < titleTop && titleTop < headings);

    // The rows, one a line, in order, each column in its place.
    const double firstRow = firstWord(all, "01001").yMin;
    EXPECT_GT(firstRow, headings);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        SCOPED_TRACE("byte " + std::to_string(static_cast<unsigned char>(bytes[i])));
        const std::string n = std::to_string(i + 1);
        const auto line = onLine(all, firstRow + static_cast<double>(i) * pitch);
        const bool hyphen = bytes[i] == '\xAD';
        const std::vector<std::string> expected =
            hyphen ? std::vector<std::string>{std::to_string(1001 + i).insert(0, 1, '0'), "N-X" + n, n, "nota-" + n}
                   : std::vector<std::string>{std::to_string(1001 + i).insert(0, 1, '0'), "N", "X" + n, n, "nota", n};
        ASSERT_EQ(textsOf(line), expected);
        EXPECT_NEAR(line[1].xMin, firstWord(all, "Nom").xMin, 0.3);
        const auto& lugar = line[hyphen ? 2 : 3];
        EXPECT_NEAR(lugar.xMax, firstWord(all, "gar").xMax, 0.3);
        EXPECT_NEAR(line[hyphen ? 3 : 4].xMin, firstWord(all, "Nota").xMin, 0.3);
    }

    // The totals below the last row, each label on its line with its number.
    const double lastRow = firstRow + static_cast<double>(bytes.size() - 1) * pitch;
    const double totals = firstWord(all, "Totales").yMin;
    EXPECT_GT(totals, lastRow + pitch - 0.3);
    const double count = firstWord(all, "Total").yMin;
    EXPECT_EQ(textsOf(onLine(all, count)), (std::vector<std::string>{"Total", "de", "Registros" + std::string(27, '.'), "38,00"}));
    const auto label = onLine(all, firstWord(all, "Lu", 2).yMin);
    EXPECT_EQ(textsOf(label), (std::vector<std::string>{"Lu", "gar" + std::string(39, '.'), "741,00"}));
    EXPECT_TRUE(totals < count && count < label[0].yMin);
    fs::copy_file(sentPdf, fs::path(EXPORT_PRINT_OUTPUT_DIR) / "list-odd-bytes.pdf", fs::copy_options::overwrite_existing);
}


// The fonts a PDF embeds, by their names without the subset prefix.
std::set<std::string> embeddedFonts(const fs::path& pdf) {
    std::istringstream in(run("pdffonts '" + pdf.string() + "'"));
    std::set<std::string> out;
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::string name = line.substr(0, line.find(' '));
        if (const auto plus = name.find('+'); plus != std::string::npos) name.erase(0, plus + 1);
        out.insert(name);
    }
    return out;
}

// The report in Courier New and only the two heading lines in Tahoma; the title's 100
// characters whole in either orientation, the heading lines cut at 70 characters and the count
// label at 45.
TEST_F(ListPrintTest, CourierNewThroughoutTahomaForTheHeadingLinesAndTheLengthsShown) {
    std::string title;
    for (int k = 0; k < 120; ++k) title += static_cast<char>('A' + k % 26);
    std::string header1, header2;
    for (int k = 0; k < 90; ++k) {
        header1 += static_cast<char>('a' + k % 26);
        header2 += static_cast<char>('0' + k % 10);
    }
    for (int landscape : {0, 1}) {
        SCOPED_TRACE(landscape ? "landscape" : "portrait");
        ExportContext& c = context();
        c.landscape = static_cast<short>(landscape);
        c.options.lenguaje = "Spanish";
        c.title = title;
        const std::string caption = title.substr(0, 100);
        for (bool headerLines : {false, true}) {
            c.options.header1 = headerLines ? header1 : "";
            c.options.header2 = headerLines ? header2 : "";
            print([this](ui::WindowId w) { printAll(w, op); }, caption);
            const std::set<std::string> mono{"LiberationMono", "LiberationMono-Bold"};
            std::set<std::string> expected = mono;
            if (headerLines) expected.insert("LiberationSans");
            EXPECT_EQ(embeddedFonts(sentPdf), expected);
        }
        const auto all = reporttest::pdfWords(sentPdf);
        // Whole: the title's first 100 characters, at 5.1 points a character.
        const auto& shownTitle = firstWord(all, title.substr(0, 100));
        EXPECT_NEAR(shownTitle.xMax - shownTitle.xMin, 510, 0.3);
        // Tahoma is proportional: the heading lines do not take 70 times one width.
        const auto& h1 = firstWord(all, header1.substr(0, 70));
        const auto& h2 = firstWord(all, header2.substr(0, 70));
        EXPECT_GT(std::abs((h1.xMax - h1.xMin) - (h2.xMax - h2.xMin)), 10);
        EXPECT_NEAR(h2.xMax - h2.xMin, 70 * 8 * 0.556, 0.5);  // the sans font's digits
        // The page label, the date and the time in Courier New at 8 points: 4.8 points a
        // character.
        const auto& page = firstWord(all, "P\xC3\xA1gina:");
        EXPECT_NEAR(page.xMax - page.xMin, 7 * 4.8, 0.3);
        const auto& count = firstWord(all, "Registros" + std::string(27, '.'));
        EXPECT_NEAR(count.xMax - firstWord(all, "Total").xMin, 45 * 4.8, 0.3);
        for (const auto& w : all) {
            if (w.text.size() == 8 && w.text[2] == ':' && w.text[5] == ':') {
                EXPECT_NEAR(w.xMax - w.xMin, 8 * 4.8, 0.3) << w.text;
            }
        }
        EXPECT_NEAR(firstWord(all, "Totales").xMax - firstWord(all, "Totales").xMin, 7 * 5.4, 0.3);
    }
}

// A PNG of `w` x `h` pixels of pure red.
fs::path redPng(const fs::path& dir, int w, int h) {
    const fs::path file = dir / ("logo-" + std::to_string(w) + "x" + std::to_string(h) + ".png");
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3, 0);
    for (std::size_t i = 0; i < pixels.size(); i += 3) pixels[i] = 255;
    EXPECT_TRUE(png_image_write_to_file(&image, file.c_str(), 0, pixels.data(), 0, nullptr));
    return file;
}

// The logo, whatever its shape and size, stays in its place on the paper: clear of the print
// date and time, the title, the column headings and the rows.
TEST_F(ListPrintTest, TheLogoFitsItsPlaceAboveThePrintTime) {
    struct Case {
        const char* what;
        int w, h;
        int shownW, shownH;  // pixels at 96 to the inch, -1: as fits
    } cases[] = {
        {"wide", 4000, 300, -1, -1},
        {"tall", 300, 1500, -1, -1},
        {"huge", 5000, 5000, -1, -1},
        {"small, at its own size", 60, 30, 60, 30},
    };
    for (int landscape : {0, 1}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.what) + (landscape ? ", landscape" : ", portrait"));
            redPng(folder.path(), k.w, k.h);
            ExportContext& c = context();
            c.landscape = static_cast<short>(landscape);
            c.options.header1 = "PRIMERA LINEA DE CABECERA";
            c.options.pathImagen = "c:\\logo-" + std::to_string(k.w) + "x" + std::to_string(k.h) + ".png";
            print([this](ui::WindowId w) { printAll(w, op); });
            EXPECT_TRUE(shownMessages().empty());
            const report::PageImage image = report::renderPage(sentDocument, 1, 100);
            ASSERT_FALSE(image.empty());
            int left = image.width, right = -1, top = image.height, bottom = -1;
            for (int y = 0; y < image.height; ++y)
                for (int x = 0; x < image.width; ++x) {
                    const std::uint32_t p = image.at(x, y);
                    if (((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) < 60 && (p & 0xFF) < 60) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
                }
            ASSERT_GE(right, 0) << "the logo shows";
            if (k.shownW > 0) {
                EXPECT_NEAR(right - left + 1, k.shownW, 2);
                EXPECT_NEAR(bottom - top + 1, k.shownH, 2);
            } else {
                // As large as its place lets it be, its proportions kept.
                const double shownW = right - left + 1, shownH = bottom - top + 1;
                if (k.w >= k.h) EXPECT_NEAR(shownH, shownW * k.h / k.w, 2);
                else EXPECT_NEAR(shownW, shownH * k.w / k.h, 2);
            }
            // Points, as pdftotext gives the words.
            const double pt = 72.0 / 96;
            const double logoLeft = left * pt, logoRight = (right + 1) * pt, logoBottom = (bottom + 1) * pt;
            EXPECT_LE(logoRight, image.width * pt);
            const auto all = reporttest::pdfWords(sentPdf);
            for (const auto& w : all) {
                const bool apart = w.xMax <= logoLeft || w.xMin >= logoRight || w.yMin >= logoBottom || w.yMax <= top * pt;
                EXPECT_TRUE(apart) << w.text << " lies under the logo";
            }
            // The print time stands below the logo, and the title and the headings lower still.
            EXPECT_LE(logoBottom, firstWord(all, "ASIGNACIONES").yMin);
            EXPECT_LE(logoBottom, firstWord(all, "Nro").yMin);
        }
    }
    // A picture of the first case's page, for a person to look at.
    fs::copy_file(sentPdf, fs::path(EXPORT_PRINT_OUTPUT_DIR) / "list-with-logo.pdf", fs::copy_options::overwrite_existing);
}

// A logo that cannot be read is said once, however many pages, and the list prints without it.
TEST_F(ListPrintTest, ALogoThatCannotBeReadIsSaidOnce) {
    reporttest::writeFile(folder.path() / "logo.txt", "no picture here");
    struct Case {
        const char* path;
        const char* cause;
    } cases[] = {
        {"c:\\missing.png", "File Not Found"},
        {"c:\\logo.txt", "not a PNG or JPEG file"},
        {"q:\\logo.png", "Q:"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        data = staffRows(200, 1000, "NOMBRE", 7, 3);
        ExportContext& c = context();
        c.options.pathImagen = k.path;
        {
            std::lock_guard g(messagesMutex);
            messages.clear();
        }
        const ListPrintResult r = print([this](ui::WindowId w) { printAll(w, op); });
        EXPECT_GT(r.pages, 2);
        EXPECT_EQ(r.pagesSent, r.pages);
        const auto shown = shownMessages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].id, core::msg::kOpenError);
        EXPECT_NE(shown[0].text.find(k.path), std::string::npos) << shown[0].text;
        EXPECT_NE(shown[0].text.find(k.cause), std::string::npos) << shown[0].text;
        EXPECT_NE(lineWith(layoutLines(sentPdf), "NOMBRE 200"), -1);
    }
}

}  // namespace
}  // namespace exporttest

