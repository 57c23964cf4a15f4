// The list previewer through the headless operator, over real page files: paging, the page
// list and its marks, the zoom and its fitting, the answer and the page list handed back.
#include "export/print/ovpreview.h"
#include "export/frame/frame.h"

#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include "platform/core/errors.h"
#include "platform/report/page_files.h"
#include "platform/report/report.h"
#include "platform/ui/keys.h"
#include "tests/export/export_support.h"
#include "tests/support/office_readers.h"
#include "tests/support/unprivileged.h"

namespace exporttest {
namespace {

using namespace listexport;

// The previewer's caption: open() waits for a window with this text, so every test's window id
// comes from it.
constexpr const char* kTitle = "Listado de prueba";

// `count` A4 page files, page i showing "Pagina i".
std::vector<std::string> makePages(const fs::path& folder, int count, bool landscape = false) {
    report::PageSetup setup;
    if (landscape) setup.orientation = report::Orientation::Landscape;
    report::Report r(setup);
    int number = 0;
    std::string text;
    // The detail band's one string field is bound to `text` through report::use, so each print
    // reads whatever `text` holds at that moment; setting it just before r.print is what gives
    // each page its own number.
    r.detail("LINE").string({0, 0, 4000, 300}, "", report::use(text));
    for (int i = 1; i <= count; ++i) {
        // A new page only between prints, so the first line lands on the report's opening page and
        // each later line starts a page of its own.
        if (i > 1) r.newPage();
        number = i;
        text = "Pagina " + std::to_string(number);
        r.print("LINE");
    }
    // The finished document numbers its pages from 1, as the loop below reads them.
    const report::Document d = r.close();
    std::vector<std::string> files;
    for (int i = 1; i <= d.pageCount(); ++i) {
        const fs::path f = folder / ("page-" + std::to_string(i) + ".pdf");
        // Each page becomes page-1.pdf, page-2.pdf and so on; a failed write fails the test but
        // its name is still returned.
        EXPECT_TRUE(report::writePageFile(*d.page(i), f).ok());
        files.push_back(f.string());
    }
    return files;
}

// The previewer runs on a program thread while the test body acts on it as the operator through
// `op`.
class OvpreviewTest : public ExportTest {
protected:
    // Opens the previewer on a program thread over `pages`.
    ui::WindowId open(std::vector<std::string> pages, int zoom = 100, bool showList = true) {
        // Kept as a member because the previewer takes the page list and hands it back changed:
        // the tests read pages_ after the thread ends to see which files were left for printing.
        pages_ = std::move(pages);
        // answer_ keeps -1 until ovpreview returns on the program thread.
        ui::start([this, zoom, showList] { answer_ = ovpreview(context_, pages_, zoom, true, showList, kTitle); });
        return op.waitForWindow(kTitle);
    }
    int zoomShown(ui::WindowId w) {
        // Status pane 2 reads "Zoom: N"; atoi starts past the six characters of "Zoom: ", so
        // "Zoom: 120" gives 120.
        const std::string z = op.status(w, 2);
        EXPECT_EQ(z.rfind("Zoom: ", 0), 0u) << z;
        return std::atoi(z.c_str() + 6);
    }
    int pageShown(ui::WindowId w) { return std::atoi(op.text(w, "?OVP:CURRENTPAGE").c_str()); }
    void finish(ui::WindowId w, const char* button) {
        op.press(w, button);
        // Waiting for every program thread to end makes answer_, pages_ and the context final
        // before the test reads them.
        op.waitAllEnded();
    }

    ExportContext context_;
    std::vector<std::string> pages_;
    int answer_ = -1;
};

TEST(OvpreviewZoom, StepsAndFittingStayInRange) {
    struct Case {
        int zoom, step, in, out;
    } cases[] = {{290, 20, 300, 270}, {30, 20, 50, 25}, {100, 275, 300, 25}, {25, 1, 26, 25}};
    for (const Case& c : cases) {
        EXPECT_EQ(zoomedIn(c.zoom, c.step), c.in) << c.zoom << "+" << c.step;
        EXPECT_EQ(zoomedOut(c.zoom, c.step), c.out) << c.zoom << "-" << c.step;
    }
    // A page without size keeps 100; a tiny or a huge window stays within the zoom's range.
    EXPECT_EQ(fittingZoom(800, 0), 100);
    EXPECT_EQ(fittingZoom(0, 0), 100);
    // The second argument is the page's size: 3 over 794 would be far below 25 and is floored
    // there, and 40000 over 794 is capped at 300.
    EXPECT_EQ(fittingZoom(3, 794), 25);
    EXPECT_EQ(fittingZoom(40000, 794), 300);
    EXPECT_EQ(fittingZoom(794, 794), 100);
}

TEST(OvpreviewWordFile, TitleCharactersThatBuildPathsBecomeBlanksOfTheirOwn) {
    // A folder of more than 60 characters is kept whole: only the title is cut.
    const std::string longFolder = "/home/operador/" + std::string(60, 'x') + "/listados";
    // Only the title's first five characters are kept, "A/B:C", with / and : each turned into _,
    // then ").doc" follows; a tab, ? and " do the same in the second case, and a three-letter
    // title is kept whole.
    EXPECT_EQ(previewWordFile(longFolder, "A/B:C*D rest"), longFolder + "/A_B_C).doc");
    EXPECT_EQ(previewWordFile("/w", "x\ty?\"<>|"), "/w/x_y__).doc");
    EXPECT_EQ(previewWordFile("/w", "Leg"), "/w/Leg).doc");
}

TEST_F(OvpreviewTest, OpensOnTheFirstPageWithTheListTheStatusAndTheCaption) {
    const ui::WindowId w = open(makePages(folder.path(), 5));
    EXPECT_EQ(op.view(w).caption, kTitle);
    EXPECT_EQ(pageShown(w), 1);
    // The count beside the spinner is padded, hence the trim.
    EXPECT_EQ(trimBlanks(op.text(w, "?OFSTRING")), "of 5");
    EXPECT_EQ(zoomShown(w), 100);
    const std::string sizes = op.status(w, 3);
    // Status pane 3 begins with the page count and ends with the pages' total size in Kb; with no
    // pages it reads "  0 pages, 0.0Kb".
    EXPECT_EQ(sizes.rfind("  5 pages, ", 0), 0u) << sizes;
    EXPECT_EQ(sizes.substr(sizes.size() - 2), "Kb");
    const ui::ControlView list = op.control(w, "?LIST2");
    EXPECT_TRUE(list.visible);
    ASSERT_EQ(list.rows.size(), 5u);
    // Icon 2 on every row: each page starts marked for printing; a double-click turns a row's icon
    // to 1.
    EXPECT_EQ(list.rowIcons, (std::vector<int>{2, 2, 2, 2, 2}));
    // The toggle button shows only while the page list is hidden.
    EXPECT_FALSE(op.control(w, "?TOGGLEPRINTBUTTON").visible);
    EXPECT_TRUE(op.control(w, "?OVP:CURRENTPAGE").enabled);
    // The page is drawn as a picture the front end shows, right of the list.
    const ui::ControlView image = op.control(w, "?PAGEIMAGE");
    EXPECT_TRUE(fs::exists(image.text));
    // The picture's left edge is at or beyond the list panel's width, so the page never lies under
    // the list.
    EXPECT_GE(image.rect.x, op.control(w, "?LISTBOXPANEL").rect.width);
    finish(w, "?CANCELBUTTON");
    // Cancel answers 0, sets the context's response to 2, empties the page list and deletes the
    // drawn pictures.
    EXPECT_EQ(answer_, 0);
    EXPECT_EQ(context_.previewerResponse, 2);
    EXPECT_TRUE(pages_.empty());
    EXPECT_FALSE(fs::exists(image.text)) << "the previewer's pictures go with it";
}

TEST_F(OvpreviewTest, PagesMoveByButtonsKeysSpinnerAndList) {
    const ui::WindowId w = open(makePages(folder.path(), 5));
    op.press(w, "?JUMPNEXTBUTTON");
    EXPECT_EQ(pageShown(w), 2);
    op.press(w, "?JUMPLASTBUTTON");
    EXPECT_EQ(pageShown(w), 5);
    op.press(w, "?JUMPNEXTBUTTON");
    // Next on the last page keeps 5, and previous on the first page keeps 1 below.
    EXPECT_EQ(pageShown(w), 5) << "next stops at the last page";
    op.key(w, ui::key::PgUp);
    EXPECT_EQ(pageShown(w), 4);
    op.press(w, "?JUMPFIRSTBUTTON");
    op.press(w, "?JUMPPREVBUTTON");
    EXPECT_EQ(pageShown(w), 1);
    op.key(w, ui::key::PgDn);
    EXPECT_EQ(pageShown(w), 2);
    // Typing a page number in the spinner moves there and selects that row in the list.
    op.type(w, "?OVP:CURRENTPAGE", "4");
    EXPECT_EQ(pageShown(w), 4);
    EXPECT_EQ(op.control(w, "?LIST2").selected, 4);
    op.pick(w, "?LIST2", 3);
    EXPECT_EQ(pageShown(w), 3);
    finish(w, "?CANCELBUTTON");
}

TEST_F(OvpreviewTest, OnePageDisablesTheSpinnerAndGoesNowhere) {
    const ui::WindowId w = open(makePages(folder.path(), 1));
    // With one page the spinner is disabled; next and previous leave it on page 1.
    EXPECT_FALSE(op.control(w, "?OVP:CURRENTPAGE").enabled);
    op.press(w, "?JUMPNEXTBUTTON");
    op.press(w, "?JUMPPREVBUTTON");
    EXPECT_EQ(pageShown(w), 1);
    EXPECT_EQ(trimBlanks(op.text(w, "?OFSTRING")), "of 1");
    finish(w, "?PRINTALLBUTTON");
    EXPECT_EQ(answer_, 1);
    // Printing all leaves the one page file in the list handed back.
    EXPECT_EQ(pages_.size(), 1u);
}

TEST_F(OvpreviewTest, ZoomMovesByTheStepWithinItsRangeAndByClicksOnThePage) {
    const ui::WindowId w = open(makePages(folder.path(), 2));
    // A step of 190 from 100 gives 290; a further 20 would give 310 and is capped at 300.
    op.type(w, "?OVP:ZOOMSTEPVALUE", "190");
    op.press(w, "?ZOOMINBUTTON");
    EXPECT_EQ(zoomShown(w), 290);
    op.type(w, "?OVP:ZOOMSTEPVALUE", "20");
    op.press(w, "?ZOOMINBUTTON");
    EXPECT_EQ(zoomShown(w), 300);
    op.press(w, "?ZOOM100PERCENT");
    EXPECT_EQ(zoomShown(w), 100);
    // A right click on the page zooms out by the current step, 100-20 = 80; two left clicks zoom
    // in twice, 80+40 = 120.
    op.click(w, "?BORDERREGION", ui::mouse::Right);
    EXPECT_EQ(zoomShown(w), 80);
    op.click(w, "?BORDERREGION", ui::mouse::Left);
    op.click(w, "?BORDERREGION", ui::mouse::Left);
    EXPECT_EQ(zoomShown(w), 120);
    op.type(w, "?OVP:ZOOMSTEPVALUE", "95");
    // 120-95 would be 25 exactly, the floor.
    op.press(w, "?ZOOMOUTBUTTON");
    EXPECT_EQ(zoomShown(w), 25);
    // The step takes 1 to 275: anything else is refused, with a word, and the step stays.
    for (const char* refused : {"276", "0"}) {
        op.type(w, "?OVP:ZOOMSTEPVALUE", refused);
        auto why = op.waitForDialog();
        // The refusal names the typed value and the allowed range 1 to 275.
        EXPECT_EQ(why->text, "\"" + std::string(refused) + "\" est\xE1 fuera de lo admitido: de 1 a 275.");
        op.answer(why, "&OK");
    }
    // The step is still 95 from before the refused values: 25+95 = 120.
    op.press(w, "?ZOOMINBUTTON");
    EXPECT_EQ(zoomShown(w), 120);
    finish(w, "?CANCELBUTTON");
}

TEST_F(OvpreviewTest, FittingFollowsTheWindowAndThePageList) {
    const ui::WindowId w = open(makePages(folder.path(), 2));
    op.press(w, "?ZOOMTOPAGEWIDTH");
    const int withList = zoomShown(w);
    // Hiding the list refits the page at once, without another press of the fit button, and shows
    // the toggle button in its place.
    op.press(w, "?OVP:SHOWPAGELIST");
    EXPECT_FALSE(op.control(w, "?LIST2").visible);
    EXPECT_TRUE(op.control(w, "?TOGGLEPRINTBUTTON").visible);
    EXPECT_GT(zoomShown(w), withList) << "without the list the page has more room";
    // A tiny window and a huge one: the fitted zoom stays in 25..300.
    op.resize(w, 300, 160);
    op.press(w, "?ZOOMTOPAGEHEIGHT");
    // 300 by 160 is too small for any fit, so the zoom is floored at 25; 4000 by 3000 asks for
    // more than 300 and is capped there.
    EXPECT_EQ(zoomShown(w), 25);
    op.resize(w, 4000, 3000);
    op.press(w, "?ZOOMTOPAGEWIDTH");
    EXPECT_EQ(zoomShown(w), 300);
    finish(w, "?CANCELBUTTON");
}

TEST_F(OvpreviewTest, UnmarkingEveryPageAndPrintingAnswersPrintWithAnEmptyList) {
    const ui::WindowId w = open(makePages(folder.path(), 3));
    // A double-click on a row unmarks that page.
    for (int row = 1; row <= 3; ++row) op.doubleClick(w, "?LIST2", row);
    EXPECT_EQ(op.control(w, "?LIST2").rowIcons, (std::vector<int>{1, 1, 1}));
    finish(w, "?PRINTALLBUTTON");
    EXPECT_EQ(answer_, 1);
    EXPECT_EQ(context_.previewerResponse, 1);
    // With every page unmarked the answer is still print (1, response 1), but the list handed back
    // is empty.
    EXPECT_TRUE(pages_.empty());
}

TEST_F(OvpreviewTest, PrintOneOnPageThreeOfFiveLeavesOnlyPageThree) {
    const std::vector<std::string> files = makePages(folder.path(), 5);
    const ui::WindowId w = open(files);
    op.doubleClick(w, "?LIST2", 3);  // unmarked first: printing one marks it again
    op.press(w, "?JUMPFIRSTBUTTON");
    op.press(w, "?JUMPNEXTBUTTON");
    op.press(w, "?JUMPNEXTBUTTON");
    EXPECT_EQ(pageShown(w), 3);
    // Print one answers print with only the current page, whatever the marks say.
    finish(w, "?PRINTONEBUTTON");
    EXPECT_EQ(answer_, 1);
    EXPECT_EQ(pages_, std::vector<std::string>{files[2]});
}

TEST_F(OvpreviewTest, TheToggleButtonMarksTheCurrentPageWithTheListHidden) {
    const std::vector<std::string> files = makePages(folder.path(), 3);
    // The third argument false opens the previewer with its list hidden.
    const ui::WindowId w = open(files, 100, false);
    EXPECT_FALSE(op.control(w, "?LIST2").visible);
    EXPECT_EQ(op.control(w, "?TOGGLEPRINTBUTTON").icon, "~OVmark.png");
    op.press(w, "?JUMPNEXTBUTTON");
    op.press(w, "?TOGGLEPRINTBUTTON");
    // Pressing toggles the mark of page 2, the current page, and the button's icon changes with
    // it.
    EXPECT_EQ(op.control(w, "?TOGGLEPRINTBUTTON").icon, "~OVunmark.png");
    // The File menu's Print hands back the pages still marked: 1 and 3.
    op.press(w, "?FILEPRINT");
    op.waitAllEnded();
    EXPECT_EQ(pages_, (std::vector<std::string>{files[0], files[2]}));
}

TEST_F(OvpreviewTest, TheCloseBoxAfterMarkingPrintsNothing) {
    const ui::WindowId w = open(makePages(folder.path(), 4));
    op.doubleClick(w, "?LIST2", 2);
    // A second double-click marks page 2 again; closing by the close box then answers as Cancel
    // does.
    op.doubleClick(w, "?LIST2", 2);
    op.close(w);
    op.waitAllEnded();
    EXPECT_EQ(answer_, 0);
    EXPECT_EQ(context_.previewerResponse, 2);
    EXPECT_TRUE(pages_.empty());
}

TEST_F(OvpreviewTest, WithoutPagesOnlyPrintCancelAndCloseAct) {
    // With no pages there is no picture to show, and zoom and paging do nothing.
    const ui::WindowId w = open({});
    EXPECT_FALSE(op.control(w, "?PAGEIMAGE").visible);
    EXPECT_EQ(op.status(w, 3), "  0 pages, 0.0Kb");
    op.press(w, "?ZOOMINBUTTON");
    op.press(w, "?JUMPNEXTBUTTON");
    finish(w, "?PRINTALLBUTTON");
    EXPECT_EQ(answer_, 1);
    EXPECT_TRUE(pages_.empty());
}

}  // namespace
}  // namespace exporttest

namespace exporttest {
namespace {

// The Word output: every page as a picture of its own size, in a document named after the
// export title's first five characters, in the working folder; LibreOffice opens it.
TEST_F(OvpreviewTest, WordOutputPutsEveryPageIntoADocumentNamedAfterTheTitle) {
    const std::vector<std::string> files = makePages(folder.path(), 5);
    const fs::path work = folder.path() / "trabajo";
    fs::create_directories(work);
    const fs::path before = fs::current_path();
    // The Word document is written into the current working folder; the folder is restored before
    // any ASSERT can return early.
    fs::current_path(work);
    // An operator's file that the old output would have overwritten stays.
    std::ofstream(work / "PRT1.wmf") << "mine";
    // The title's first five characters, "Li/st", give the document's name "Li_st).doc".
    context_.options.titulo = "Li/st de personal";
    const ui::WindowId w = open(files);
    op.doubleClick(w, "?LIST2", 2);  // unmarked pages go too
    op.press(w, "?WORD");
    // waitIdle, not waitAllEnded: the previewer stays open after the Word output.
    op.waitIdle();
    EXPECT_TRUE(op.isOpen(w)) << "the previewer stays open";
    finish(w, "?CANCELBUTTON");
    fs::current_path(before);
    const fs::path document = work / "Li_st).doc";
    ASSERT_TRUE(fs::exists(document));
    EXPECT_EQ(readFile(work / "PRT1.wmf"), "mine");
    // Each fact that begins "image " describes one picture in the document, its width first.
    const std::vector<std::string> facts = testsupport::readWithLibreOffice(document, folder.path());
    int pictures = 0;
    for (const std::string& f : facts)
        if (f.rfind("image ", 0) == 0) {
            ++pictures;
            // A4 at its own size: 8.27 inches across.
            EXPECT_NE(f.find("image 8.26"), std::string::npos) << f;
        }
    // Five pictures, one per page, the unmarked page 2 included.
    EXPECT_EQ(pictures, 5) << ::testing::PrintToString(facts);
}

// The Word output when a page's picture has nowhere to go, a page cannot be drawn, or the
// document cannot be saved: the operator is told once why, the previewer stays, no document is
// written and no picture is left anywhere. Permissions bind an ordinary user only: run as the
// superuser, the test runs again as one.
TEST_F(OvpreviewTest, AWordOutputThatCannotBeMadeSaysWhyAndLeavesNothing) {
    // When this returns false, this process runs none of the cases.
    if (!testsupport::runAsOrdinaryUser()) return;
    enum class Make { UnwritableTemporaryFolder, DiskFull, UnwritableWorkingFolder };
    struct Case {
        const char* name;
        Make make;
        bool wordBox;       // told by the Word output's own box, not by the error manager
        const char* about;  // in the message
        const char* cause;
    } cases[] = {
        {"unwritable temporary folder", Make::UnwritableTemporaryFolder, false, "tarvo-wordpages-", "Permission denied"},
        {"disk full", Make::DiskFull, false, "PRT1.png", "File too large"},
        {"unwritable working folder", Make::UnwritableWorkingFolder, true, "SaveAs", "Permission denied"},
    };
    // Read and enter but no write: the folder can be listed but no file can be made in it.
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec;
    const std::vector<std::string> files = makePages(folder.path(), 3);
    const fs::path before = fs::current_path();
    // TMPDIR is changed for each case and put back, or unset if it was unset, at the end.
    const char* oldTemp = std::getenv("TMPDIR");
    const std::string keptTemp = oldTemp ? oldTemp : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New folders for every case, so the leftover check below sees only this case's files.
        testsupport::TempFolder temp("word-temp"), work("word-work");
        context_.options.titulo = "Listado";
        ::setenv("TMPDIR", temp.path().c_str(), 1);
        fs::current_path(work.path());
        const ui::WindowId w = open(files);
        // The previewer draws its own page pictures while the folders are still writable; only the
        // Word output meets the restriction set next.
        op.waitIdle();
        if (c.make == Make::UnwritableTemporaryFolder) fs::permissions(temp.path(), readOnly);
        if (c.make == Make::UnwritableWorkingFolder) fs::permissions(work.path(), readOnly);
        // The current limits are kept so they can be put back right after the press.
        rlimit limits{};
        ::getrlimit(RLIMIT_FSIZE, &limits);
        if (c.make == Make::DiskFull) {
            // No file may grow past 1 KB: a page's picture is larger.
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit small = limits;
            small.rlim_cur = 1024;
            ::setrlimit(RLIMIT_FSIZE, &small);
        }
        // Messages are counted before the press so only the ones it causes are compared.
        const std::size_t shownBefore = shownMessages().size();
        op.press(w, "?WORD");
        std::string told;
        // Only the working-folder case is told through a box of the Word output's own; the others
        // go through the error manager.
        if (c.wordBox) {
            const auto box = op.waitForDialog();
            told = box->text;
            // What failed, in Spanish and naming the document, before the technical text.
            EXPECT_TRUE(told.rfind("No se pudo guardar el archivo ", 0) == 0 ||
                        told.rfind("La exportaci\xF3n no se complet\xF3: el archivo ", 0) == 0)
                << told;
            EXPECT_NE(told.find("\n\nDetalle: "), std::string::npos) << told;
            op.answer(box, 1);
        }
        op.waitIdle();
        ::setrlimit(RLIMIT_FSIZE, &limits);
        ::signal(SIGXFSZ, SIG_DFL);
        const std::vector<core::ShownMessage> shown = shownMessages();
        // One message through the error manager for the first two cases, none for the third.
        EXPECT_EQ(shown.size() - shownBefore, c.wordBox ? 0u : 1u);
        // The last message is read only when one was shown.
        if (!c.wordBox && shown.size() > shownBefore) told = shown.back().text;
        EXPECT_NE(told.find(c.about), std::string::npos) << told;
        EXPECT_NE(told.find(c.cause), std::string::npos) << told;
        EXPECT_TRUE(op.isOpen(w)) << "the previewer stays open";
        // The previewer's own page pictures, made before, go when it closes.
        fs::permissions(temp.path(), fs::perms::owner_all);
        fs::permissions(work.path(), fs::perms::owner_all);
        finish(w, "?CANCELBUTTON");
        fs::current_path(before);
        // Any entry left in either folder fails the case.
        for (const fs::path& f : {temp.path(), work.path()})
            for (const auto& e : fs::recursive_directory_iterator(f)) ADD_FAILURE() << "left behind: " << e.path();
    }
    if (oldTemp) ::setenv("TMPDIR", keptTemp.c_str(), 1);
    else ::unsetenv("TMPDIR");
}

}  // namespace
}  // namespace exporttest
