// The help without a screen: every window the program opens has its page, the pages and the
// collection hold each other, no link leads nowhere, and the Help menu, F1 and the toolbar's
// help button open the help window on the right page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "attendance/common/procedures.h"
#include "attendance/shell/program.h"
#include "platform/ui/keys.h"
#include "tests/attendance/help/help_support.h"
#include "tests/attendance/masterdata/master_window.h"
#include "tests/attendance/shell/shell_test_support.h"

namespace {

namespace fs = std::filesystem;
using helptest::waitForHelp;
using ui::HelpPane;

const fs::path kPages = fs::path(TARVO_HELP_SOURCE) / "pages";
const fs::path kProject = fs::path(TARVO_HELP_SOURCE) / "tarvo.qhp";

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every match of group 1 of `pattern` in `text`.
std::vector<std::string> matches(const std::string& text, const std::string& pattern) {
    std::vector<std::string> found;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        found.push_back((*it)[1].str());
    return found;
}

std::set<std::string> pageFiles() {
    std::set<std::string> files;
    for (const auto& e : fs::directory_iterator(kPages))
        if (e.path().extension() == ".html") files.insert(e.path().filename().string());
    return files;
}

// The files the help project compiles into the collection (without their "pages/").
std::set<std::string> compiledFiles() {
    std::set<std::string> files;
    for (const std::string& f : matches(readFile(kProject), "<file>pages/([^<]+)</file>")) files.insert(f);
    return files;
}

class HelpPages : public ::testing::Test {
protected:
    void TearDown() override { helptest::unregisterAllProcedures(); }
};

// A window whose procedure is in the registry without a page here fails this test, and so does
// a page that names a file the collection does not hold.
TEST_F(HelpPages, EveryRegisteredProcedureHasItsPage) {
    helptest::registerAllProcedures();
    const std::vector<std::string> registered = attendance::registeredProcedureNames();
    ASSERT_FALSE(registered.empty());
    const std::set<std::string> compiled = compiledFiles();
    for (const std::string& name : registered) {
        const std::string page = attendance::helpPageOf(name);
        EXPECT_FALSE(page.empty()) << name << " has no help page";
        if (!page.empty()) {
            EXPECT_TRUE(compiled.count(page)) << name << ": page " << page << " is not in the collection";
        }
    }
    for (std::string_view name : attendance::frameProcedureNames())
        EXPECT_TRUE(attendance::procedureRegistered(name)) << name << " is started by the frame but not registered";
    for (const auto& [procedure, page] : attendance::helpPages())
        EXPECT_TRUE(compiled.count(std::string(page))) << procedure << ": page " << page << " is not in the collection";
    EXPECT_TRUE(compiled.count(std::string(attendance::kHelpContentsPage)));
    EXPECT_TRUE(compiled.count(std::string(attendance::kHelpOnHelpPage)));
    // Names are matched without regard to case; an unknown procedure has no page of its own.
    EXPECT_EQ(attendance::helpPageOf("browse_horadev"), "horas.html");
    EXPECT_EQ(attendance::helpPageOf("NoSuchProcedure"), "");
}

TEST_F(HelpPages, EveryPageIsCompiledAndEveryLinkLeadsToAPage) {
    const std::set<std::string> pages = pageFiles();
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(compiledFiles(), pages) << "the help project compiles every page and nothing else";

    const std::string project = readFile(kProject);
    std::set<std::string> inContents;
    for (const std::string& ref : matches(project, "<section [^>]*ref=\"pages/([^\"]+)\"")) {
        EXPECT_TRUE(pages.count(ref)) << "the contents name " << ref;
        inContents.insert(ref);
    }
    EXPECT_EQ(inContents, pages) << "every page stands in the contents";
    EXPECT_EQ(matches(project, "<section [^>]*ref=\"pages/([^\"]+)\"").front(), attendance::kHelpContentsPage)
        << "the morning routine comes first";
    for (const std::string& ref : matches(project, "<keyword [^>]*ref=\"pages/([^\"]+)\""))
        EXPECT_TRUE(pages.count(ref)) << "the index names " << ref;

    for (const std::string& page : pages) {
        const std::string html = readFile(kPages / page);
        EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos) << page;
        EXPECT_FALSE(matches(html, "<title>([^<]+)</title>").empty()) << page << " has no title";
        for (const std::string& target : matches(html, "(?:href|src)=\"([^\"]*)\"")) {
            const std::string file = target.substr(0, target.find('#'));
            EXPECT_TRUE(fs::exists(kPages / file)) << page << " links to " << target << ", which is not a page";
        }
    }
}

TEST(HelpCollection, TheBuildCompiledIt) {
    EXPECT_TRUE(fs::exists(helptest::collection()));
    EXPECT_TRUE(fs::exists(fs::path(TARVO_HELP_DIR) / "tarvo.qch"));
    // The program finds it beside itself.
    EXPECT_TRUE(fs::exists(fs::path(TARVO_EXECUTABLE).parent_path() / "help" / "tarvo.qhc"));
}

class HelpWindow : public ::testing::Test {
protected:
    void SetUp() override { attendance::setUpHelp(helptest::collection()); }
    void TearDown() override {
        ui::setHelp({});
        helptest::unregisterAllProcedures();
    }
};

TEST_F(HelpWindow, MenuActionsF1AndTheToolbarButtonOpenTheirPages) {
    helptest::registerAllProcedures();
    shelltest::DemoInstallation inst;
    shelltest::ProgramRun run;
    run.start(inst.path(), {});
    const ui::WindowId frame = run.frame();

    struct Case {
        const char* item;
        HelpPane pane;
        const char* page;
    };
    const Case cases[] = {
        {"?HELPINDEX", HelpPane::Contents, "rutina.html"},
        {"?HELPSEARCH", HelpPane::Search, "rutina.html"},
        {"?HELPONHELP", HelpPane::Contents, "ayuda.html"},
    };
    ui::WindowId help = 0;
    for (const Case& c : cases) {
        run.op.activate(frame);
        run.op.press(frame, c.item);
        std::string shown;
        const ui::WindowId w = waitForHelp(c.page, c.pane, &shown);
        EXPECT_NE(w, 0u) << c.item << " showed " << shown;
        // One help window: a later request shows its page in the open one.
        if (help) {
            EXPECT_EQ(w, help) << c.item;
        }
        help = w;
        EXPECT_EQ(helptest::helpWindows(ui::windowViews()).size(), 1u) << c.item;
        EXPECT_EQ(ui::helpWindow(), help);
        EXPECT_EQ(ui::activeWindow(), help) << c.item << " brings the help forward";
    }

    // F1 in the frame: the frame's own page.
    run.op.activate(frame);
    run.op.key(frame, ui::key::F1);
    std::string shown;
    EXPECT_NE(waitForHelp("marco.html", HelpPane::Contents, &shown), 0u) << shown;

    // F1 in a list of the frame's, and the toolbar's button while that list is active: the list's page.
    run.op.press(frame, "?RSEDE");
    const ui::WindowId sites = attendance::testing::findMasterWindow("Sedes de los Relojes", false);
    run.op.waitIdle();
    run.op.key(sites, ui::key::F1);
    EXPECT_NE(waitForHelp("sedes.html", HelpPane::Contents, &shown), 0u) << shown;
    run.op.activate(frame);
    run.op.press(frame, "?HELPINDEX");
    ASSERT_NE(waitForHelp("rutina.html", HelpPane::Contents, &shown), 0u) << shown;
    run.op.activate(sites);
    run.op.press(frame, "?Toolbar:Help");
    EXPECT_NE(waitForHelp("sedes.html", HelpPane::Contents, &shown), 0u) << shown;
    // With the frame itself active, the button shows the frame's page.
    run.op.activate(frame);
    run.op.press(frame, "?Toolbar:Help");
    EXPECT_NE(waitForHelp("marco.html", HelpPane::Contents, &shown), 0u) << shown;

    // The help window closes like any other, and opens again on the next request.
    run.op.close(help);
    run.op.waitIdle();
    EXPECT_EQ(ui::helpWindow(), 0u);
    run.op.press(frame, "?HELPONHELP");
    const ui::WindowId again = waitForHelp("ayuda.html", HelpPane::Contents, &shown);
    EXPECT_NE(again, 0u) << shown;
    EXPECT_NE(again, help);

    run.op.press(sites, "?CLOSE");
    EXPECT_EQ(run.closeFrame(), 0);
}

// A program without a help collection shows nothing and says so to its caller.
TEST(HelpWithoutCollection, NothingOpens) {
    ui::setHelp({});
    EXPECT_FALSE(ui::showHelp(HelpPane::Contents));
    EXPECT_EQ(ui::helpWindow(), 0u);
}

}  // namespace
