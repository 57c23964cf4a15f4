// The help window drawn by the Qt front end in the program's frame on Xvfb: the Help menu's
// three items and F1 open it on their pages, a word typed into its search finds the one page
// that holds it, and its screenshots stay in the build folder (screenshots/help_*.png).
#include <gtest/gtest.h>

#include <QHelpEngine>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>

#include <string>
#include <vector>

#include "attendance/shell/main_frame.h"
#include "attendance/shell/program.h"
#include "platform/qt/qt_front_end.h"
#include "platform/qt/qt_support.h"
#include "platform/ui/keys.h"
#include "tests/attendance/help/help_support.h"
#include "tests/attendance/masterdata/master_window.h"
#include "tests/attendance/shell/shell_test_support.h"
#include "tests/support/qt_screen.h"

namespace {

using helptest::waitForHelp;
using ui::HelpPane;

// What the help window shows: the page's address and text, and the pane chosen beside it.
struct Shown {
    std::string source;
    std::string text;
    int tab = -1;
};

Shown shownIn(qtui::QtFrontEnd& fe, ui::WindowId help) {
    Shown s;
    testsupport::onWindow(fe, help, [&](QWidget& window) {
        auto* page = window.findChild<QTextBrowser*>(QStringLiteral("helpPage"));
        auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("helpTabs"));
        ASSERT_NE(page, nullptr);
        ASSERT_NE(tabs, nullptr);
        s.source = page->source().toString().toStdString();
        s.text = page->toPlainText().toStdString();
        s.tab = tabs->currentIndex();
    });
    return s;
}

// Waits until the page shown on screen is `page` (the contents are read in the background).
Shown waitShown(qtui::QtFrontEnd& fe, ui::WindowId help, const std::string& page) {
    Shown s;
    for (int i = 0; i < 600; ++i) {
        s = shownIn(fe, help);
        if (s.source.size() >= page.size() && s.source.compare(s.source.size() - page.size(), page.size(), page) == 0)
            return s;
        QTest::qWait(100);
    }
    ADD_FAILURE() << "the help window shows " << s.source << ", not " << page;
    return s;
}

TEST(HelpScreen, MenuItemsAndF1OpenTheirPagesAndASearchFindsItsPage) {
    testsupport::QtScreen qt("help_screen_test", testsupport::kClerkScreen);
    qt.app().setQuitOnLastWindowClosed(false);
    // The viewer keeps its own collection and index in the cache folder: this test's own.
    shelltest::TempFolder cache("help_cache");
    setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
    shelltest::DemoInstallation inst;
    shelltest::WorkingFolder here(inst.path());
    helptest::registerAllProcedures();
    attendance::setUpHelp(helptest::collection());
    qtui::setIconFolder(TARVO_ICONS);
    qtui::QtFrontEnd fe;
    ui::Operator op;
    auto gui = [&](const std::function<void()>& f) { fe.onGui(f, true); };

    const auto operate = [&](ui::WindowId frame) {
        std::string model;
        op.press(frame, "?HELPINDEX");
        const ui::WindowId help = waitForHelp("rutina.html", HelpPane::Contents, &model);
        ASSERT_NE(help, 0u) << model;
        Shown s = waitShown(fe, help, "/rutina.html");
        EXPECT_EQ(s.tab, 0) << "the contents";
        EXPECT_NE(s.text.find("La rutina de cada mañana"), std::string::npos) << s.text;
        QTest::qWait(300);
        testsupport::shoot(fe, help, "help_contents.png");

        op.activate(frame);
        op.press(frame, "?HELPONHELP");
        ASSERT_NE(waitForHelp("ayuda.html", HelpPane::Contents, &model), 0u) << model;
        s = waitShown(fe, help, "/ayuda.html");
        EXPECT_NE(s.text.find("Cómo usar la ayuda"), std::string::npos) << s.text;

        op.activate(frame);
        op.press(frame, "?HELPSEARCH");
        ASSERT_NE(waitForHelp("rutina.html", HelpPane::Search, &model), 0u) << model;
        EXPECT_EQ(waitShown(fe, help, "/rutina.html").tab, 2) << "the search";

        // A word that stands on one page only: typed and searched as the clerk does.
        gui([&] {
            QWidget* window = fe.windowWidget(help);
            ASSERT_NE(window, nullptr);
            auto* engine = window->findChild<QHelpEngine*>();
            ASSERT_NE(engine, nullptr);
            auto* input = engine->searchEngine()->queryWidget()->findChild<QLineEdit*>();
            ASSERT_NE(input, nullptr);
            input->setText(QStringLiteral("almanaque"));
            QTest::keyClick(input, Qt::Key_Return);
        });
        std::vector<std::string> found;
        for (int i = 0; i < 600 && found.empty(); ++i) {
            QTest::qWait(100);
            gui([&] {
                auto* engine = fe.windowWidget(help)->findChild<QHelpEngine*>();
                QHelpSearchEngine* search = engine->searchEngine();
                for (const QHelpSearchResult& r : search->searchResults(0, search->searchResultCount()))
                    found.push_back(r.url().toString().toStdString());
            });
        }
        ASSERT_EQ(found.size(), 1u) << "the search finds the one page that holds the word";
        EXPECT_NE(found[0].find("/parte.html"), std::string::npos) << found[0];
        QTest::qWait(300);
        testsupport::shoot(fe, help, "help_search.png");

        // F1 in the frame, and in a list as the keyboard gives it: their own pages.
        op.activate(frame);
        op.key(frame, ui::key::F1);
        ASSERT_NE(waitForHelp("marco.html", HelpPane::Contents, &model), 0u) << model;
        waitShown(fe, help, "/marco.html");

        op.press(frame, "?RSEDE");
        const ui::WindowId sites = attendance::testing::findMasterWindow("Sedes de los Relojes", false);
        op.waitIdle();
        const int list = op.view(sites).focus;
        gui([&] {
            QWidget* w = fe.controlWidget(sites, list);
            ASSERT_NE(w, nullptr);
            w->setFocus();
            QTest::keyClick(w, Qt::Key_F1);
        });
        ASSERT_NE(waitForHelp("sedes.html", HelpPane::Contents, &model), 0u) << model;
        s = waitShown(fe, help, "/sedes.html");
        EXPECT_NE(s.text.find("Sedes de los relojes"), std::string::npos) << s.text;
        QTest::qWait(300);
        testsupport::shoot(fe, help, "help_f1_sites.png");

        op.press(sites, "?CLOSE");
        op.close(help);
        op.waitIdle();
    };
    const std::vector<std::string> arguments{std::to_string(inst.launchCode())};
    EXPECT_EQ(testsupport::runInFrame(fe, op, attendance::kFrameCaption, [&] { attendance::ProgramMain(arguments); },
                                      operate),
              0);
    ui::setHelp({});
    helptest::unregisterAllProcedures();
}

}  // namespace
