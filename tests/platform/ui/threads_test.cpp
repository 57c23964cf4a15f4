// Program threads: when a started procedure begins, the per-thread hooks and values, and what
// happens when a procedure fails.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "ui_test_support.h"

namespace uitest {
namespace {

using ui::ControlType;
using ui::EventKind;
using ui::WindowKind;

TEST_F(UiTest, StartedProcedureBeginsOnceItsStarterIsBackInItsAcceptLoop) {
    std::atomic<bool> childRan{false};
    std::atomic<bool> childHadRunBeforeAccept{true};
    std::atomic<int> childThread{0};
    std::atomic<int> starterThread{0};
    ui::start([&] {
        starterThread = ui::threadNumber();
        ui::Window w(WindowKind::MdiFrame, "Starter");
        w.open();
        ui::Event e;
        while (w.accept(e)) {
            if (e.kind == EventKind::OpenWindow) {
                childThread = ui::start([&] { childRan = true; });
                // Work done before coming back to the loop: the child must not have begun.
                for (int i = 0; i < 1000 && !childRan; ++i) std::this_thread::yield();
                childHadRunBeforeAccept = childRan.load();
            }
        }
    });
    op.waitForWindow("Starter");
    op.waitIdle();
    EXPECT_FALSE(childHadRunBeforeAccept);
    EXPECT_TRUE(childRan);
    EXPECT_NE(childThread, starterThread);
    EXPECT_GT(childThread, 0);
}

TEST_F(UiTest, ProcedureStartedOutsideProgramThreadsBeginsAtOnceAndCallsRunOnTheCaller) {
    std::atomic<int> outer{0}, inner{0};
    const int number = ui::start([&] {
        outer = ui::threadNumber();
        auto called = [&] { inner = ui::threadNumber(); };  // a procedure called directly
        called();
    });
    op.waitAllEnded();
    EXPECT_EQ(outer, number);
    EXPECT_EQ(inner, number);
    EXPECT_EQ(ui::threadNumber(), 0) << "the test's own thread is no program thread";
}

TEST_F(UiTest, ThreadHooksWrapEveryStartedProcedureAndValuesStartAtZero) {
    Log hooks;
    const int a = ui::addThreadHooks([&] { hooks.add("open dictionary " + std::to_string(ui::threadNumber())); },
                                     [&] { hooks.add("kill dictionary " + std::to_string(ui::threadNumber())); });
    const int b = ui::addThreadHooks([&] { hooks.add("second start"); }, [&] { hooks.add("second end"); });
    std::atomic<int> seenRequest{-1}, seenResponse{-1}, seenVcr{-1};
    const int parent = ui::start([&] {
        ui::threadValues() = {1, 2, 3};  // a browse about to call a form on its own thread
        ui::start([&] {
            seenRequest = ui::threadValues().request;
            seenResponse = ui::threadValues().response;
            seenVcr = ui::threadValues().vcrRequest;
        });
    });
    op.waitAllEnded();
    ui::removeThreadHooks(a);
    ui::removeThreadHooks(b);
    const auto lines = hooks.lines();
    ASSERT_EQ(lines.size(), 8u);
    const std::string p = std::to_string(parent);
    const std::string c = std::to_string(parent + 1);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
              (std::vector<std::string>{"open dictionary " + p, "second start", "second end", "kill dictionary " + p}))
        << "the parent ends before its child begins, because it never comes back to an accept loop";
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.end()),
              (std::vector<std::string>{"open dictionary " + c, "second start", "second end", "kill dictionary " + c}));
    EXPECT_EQ(seenRequest, 0);
    EXPECT_EQ(seenResponse, 0);
    EXPECT_EQ(seenVcr, 0);
}

TEST_F(UiTest, FailingProcedureEndsItsThreadAndClosesItsWindows) {
    Log hooks;
    const int h = ui::addThreadHooks({}, [&] { hooks.add("end"); });
    ui::start([] {
        ui::Window w(WindowKind::Dialog, "Falla");
        w.open();
        ui::Event e;
        while (w.accept(e))
            if (e.kind == EventKind::User) throw std::runtime_error("broken procedure");
    });
    const ui::WindowId win = op.waitForWindow("Falla");
    ui::post(win, ui::Event{EventKind::User});
    op.waitAllEnded();
    ui::removeThreadHooks(h);
    EXPECT_FALSE(op.isOpen(win));
    EXPECT_EQ(hooks.lines(), (std::vector<std::string>{"end"}));
}

// A teardown whose close-down leaves a program thread running stops the test program, naming
// the thread, what it is doing and its window, instead of going on to destroy what the thread
// still uses. Closing down threads that do end returns, with none left.
TEST_F(UiTest, ATeardownThatCannotEndAThreadStopsTheProgramNamingIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ui::start([] {
                ui::Window w(WindowKind::Dialog, "Sin fin");
                w.open();
                // Never back to its accept loop: the close-down never reaches it.
                for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
            });
            // Open, and busy for good: waiting for the program to settle would wait for ever.
            ui::waitForViews(
                [](const std::vector<ui::WindowView>& views) {
                    for (const auto& v : views)
                        if (v.caption == "Sin fin") return true;
                    return false;
                },
                std::chrono::seconds(60));
            session.frontEnd().closeDownOrStop(std::chrono::milliseconds(300));
            std::fprintf(stderr, "went on\n");
            std::exit(0);
        },
        ::testing::ExitedWithCode(EXIT_FAILURE),
        "Stopping: 1 program thread.*\n  program thread [0-9]+, running, window \"Sin fin\"");

    startWindow(log, WindowKind::Dialog, "Con fin", {});
    op.waitForWindow("Con fin");
    session.frontEnd().closeDownOrStop(std::chrono::seconds(60));
    EXPECT_EQ(ui::liveThreads(), 0);
    EXPECT_TRUE(log.contains("CloseDown")) << "the window was asked to close";
}

}  // namespace
}  // namespace uitest
