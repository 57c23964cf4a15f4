// Windows of several threads: disabling earlier windows, posting across threads, the active
// window, the frame's toolbar forwarding and close-down, kept positions, and resizing.
#include <atomic>

#include "platform/core/settings.h"
#include "platform/ui/resizer.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/window_manager.h"
#include "ui_test_support.h"

namespace uitest {
namespace {

using ui::ControlType;
using ui::EventKind;
using ui::WindowKind;
using Lines = std::vector<std::string>;

// The form's accept loop runs inside the list's react callback, so the list's own accept loop
// cannot resume until the form closes; meanwhile the runtime keeps the list disabled.
TEST_F(UiTest, WindowOpenedOnTheSameThreadDisablesTheEarlierOnes) {
    startWindow(
        log, WindowKind::MdiChild, "Lista",
        [](ui::Window& w) { w.add(ControlType::Button, "?CHANGE", {0, 0, 40, 14}, "&Cambiar"); },
        [&](ui::Window&, const ui::Event& e) {
            // Only the button's Accepted event opens the form; every other event of the list is
            // just logged by runWindow.
            if (e.kind != EventKind::Accepted) return;
            // A form called directly on the list's thread.
            ui::Window form(WindowKind::MdiChild, "Formulario");
            form.add(ControlType::Button, "?OK", {0, 0, 40, 14}, "&OK");
            form.open();
            ui::Event fe;
            // While this nested loop runs, events meant for the list wait, because nothing on this
            // thread calls the list's accept.
            while (form.accept(fe)) {
                log.add("form " + describe(form, fe));
                // Closing the form ends this loop, returns from the callback and lets the list's
                // accept loop take its next event.
                if (fe.kind == EventKind::Accepted) form.close();
            }
        });
    const ui::WindowId list = op.waitForWindow("Lista");
    op.press(list, "?CHANGE");
    const ui::WindowId form = op.waitForWindow("Formulario");
    EXPECT_FALSE(op.view(list).enabled);
    EXPECT_TRUE(op.view(form).enabled);
    // ui::input reports whether the window took the input, so false here means the press was
    // refused.
    EXPECT_FALSE(ui::input(list, ui::Input{ui::InputKind::Press, op.control(list, "?CHANGE").number}))
        << "a disabled window takes no input";
    // Cleared so that whatever the list logs on getting the focus back would show up in the
    // comparison below.
    log.clear();
    op.press(form, "?OK");
    EXPECT_FALSE(op.isOpen(form));
    EXPECT_TRUE(op.view(list).enabled);
    EXPECT_TRUE(op.view(list).active);
    EXPECT_EQ(log.lines(), (Lines{"form Accepted ?OK"}))
        << "the list's loss of the focus, still waiting, and its return cancel out";
}

// Both windows log into the same Log, so a line logged by the target's thread can be checked after
// waiting on the other window.
TEST_F(UiTest, EventPostedToAnotherThreadReachesItsWindow) {
    // Atomic because the Origen thread reads it. It is assigned before that thread is started.
    std::atomic<int> target{0};
    target = startWindow(log, WindowKind::MdiChild, "Destino",
                         [](ui::Window& w) { w.add(ControlType::Entry, "?E", {0, 0, 40, 10}); });
    op.waitForWindow("Destino");
    std::atomic<bool> posted{false};
    startWindow(
        log, WindowKind::MdiChild, "Origen", [](ui::Window&) {},
        [&](ui::Window&, const ui::Event& e) {
            // The event's second field is the control number 1, which describe prints as the
            // entry's id ?E, and its fourth is the code 7, which gives the logged line "User ?E
            // code=7".
            if (e.kind == EventKind::OpenWindow) posted = ui::post(ui::Event{EventKind::User, 1, 0, 7}, target);
        });
    op.waitForWindow("Origen");
    EXPECT_TRUE(posted);
    EXPECT_TRUE(log.contains("User ?E code=7"));
    // A thread number that no program thread in this test has, so post returns false instead of
    // delivering.
    EXPECT_FALSE(ui::post(ui::Event{EventKind::User}, 999999)) << "no such thread";
}

// Each newly opened window becomes the active one, and the active thread is the thread that owns
// it.
TEST_F(UiTest, ActiveWindowFollowsOpeningAndTheOperator) {
    const int a = startWindow(log, WindowKind::MdiChild, "A", {});
    const ui::WindowId wa = op.waitForWindow("A");
    EXPECT_EQ(ui::activeThread(), a);
    const int b = startWindow(log, WindowKind::MdiChild, "B", {});
    const ui::WindowId wb = op.waitForWindow("B");
    EXPECT_EQ(ui::activeThread(), b);
    EXPECT_EQ(ui::activeWindow(), wb);
    log.clear();
    // Activating A makes B lose the focus and A gain it. Both threads log into one Log, so each
    // kind is counted once across the two windows.
    op.activate(wa);
    EXPECT_EQ(ui::activeThread(), a);
    const Lines lines = log.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "LoseFocus"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "GainFocus"), 1);
    // Once A has closed, the active window falls back to B, which was active before A was
    // activated.
    op.close(wa);
    op.waitForWindowClosed("A");
    EXPECT_EQ(ui::activeThread(), b) << "the window active before takes over";
}

// ---- The frame ---------------------------------------------------------------------------------

// A child window whose toolbar manager hands the standard buttons to a browse-like target.
class LoggingTarget : public ui::ToolbarTarget {
public:
    // Holds the fixture's Log by reference; the fixture's Log outlives the program threads.
    explicit LoggingTarget(Log& log) : log_(log) {}
    // Records the button as an int together with the running thread's number; the frame test
    // compares that number with the child's thread to show where the button was handled.
    bool takeToolbar(ui::ToolbarButton b) override {
        log_.add("child toolbar " + std::to_string(static_cast<int>(b)) + " on " + std::to_string(ui::threadNumber()));
        return true;
    }

private:
    Log& log_;
};

// A window manager that owns its window, adds a toolbar manager forwarding to a LoggingTarget, and
// can refuse its first close-down.
class Child : public ui::WindowManager {
public:
    // refuseCloseDown refuses only the first CloseDown; takeCloseEvent clears the flag afterwards.
    Child(Log& log, std::string caption, bool refuseCloseDown = false)
        : WindowManager(window_), log_(log), target_(log), refuse_(refuseCloseDown),
          window_(WindowKind::MdiChild, caption) {}
    // The toolbar manager is added as an item before the target is attached to it, and
    // cancelControl is set to the close button's number before the window opens.
    core::Level init() override {
        WindowManager::init();
        addItem(toolbar_);
        toolbar_.addTarget(target_);
        window_.add(ControlType::Button, "?CLOSE", {0, 0, 40, 14}, "&Cerrar");
        cancelControl = window_.number("?CLOSE");
        window_.open();
        return core::Level::Benign;
    }
    // On CloseDown it logs the caption, thread and refusal. When refusing it returns Notify
    // instead of calling the base, so the window stays open; the second close-down goes to
    // WindowManager::takeCloseEvent.
    core::Level takeCloseEvent() override {
        if (event().kind == EventKind::CloseDown) {
            log_.add(window_.caption() + " close-down on " + std::to_string(ui::threadNumber()) +
                     (refuse_ ? " refused" : ""));
            if (refuse_) {
                refuse_ = false;
                return core::Level::Notify;
            }
        }
        return WindowManager::takeCloseEvent();
    }

private:
    Log& log_;
    ui::ToolbarManager toolbar_;
    LoggingTarget target_;
    bool refuse_;
    ui::Window window_;
};

// A frame whose buttons start children; standard buttons go to the active child.
void frame(Log& log, std::atomic<int>& refusals) {
    // Two toolbar rows: the first holds the standard buttons, the second the frame's own Abrir and
    // Terco buttons.
    ui::Window w(WindowKind::MdiFrame, "Marco");
    const int row1 = w.add(ControlType::Toolbar, "?TOOLBAR1").number();
    ui::addStandardToolbar(w, row1);
    const int row2 = w.add(ControlType::Toolbar, "?TOOLBAR2").number();
    const int open = w.add(ControlType::Button, "?OPEN", {}, "Abrir", row2).number();
    const int stubborn = w.add(ControlType::Button, "?STUBBORN", {}, "Terco", row2).number();
    w.open();
    ui::Event e;
    int children = 0;
    while (w.accept(e)) {
        // When forwardToolbarToActive handles the event, the frame skips it. With no child active
        // the event falls through to the toolbarButton branch below.
        if (ui::forwardToolbarToActive(e)) continue;
        if (e.kind == EventKind::Accepted && e.control == open) {
            // The counter numbers the children in opening order: the first is "Hijo 1", the second
            // "Hijo 2".
            const std::string caption = "Hijo " + std::to_string(++children);
            // The log is captured by reference and the caption by value, because the caption is
            // local to this loop iteration while the child thread runs on.
            ui::start([&log, caption] { Child(log, caption).run(); });
        } else if (e.kind == EventKind::Accepted && e.control == stubborn) {
            ui::start([&log] { Child(log, "Terco", true).run(); });
        } else if (e.kind == EventKind::Accepted && ui::toolbarButton(e.control)) {
            log.add("frame kept its own toolbar button");
        } else if (e.kind == EventKind::CloseWindow) {
            // Counts the frame's own thread too, so "1 thread(s) left" means every child had ended
            // before the frame got CloseWindow.
            log.add("frame closes with " + std::to_string(ui::liveThreads()) + " thread(s) left");
        }
        (void)refusals;
    }
}

// With no child open, the frame is the active window and keeps the standard buttons. Once a child
// opens, they reach the child's target on the child's thread.
TEST_F(UiTest, FrameForwardsStandardButtonsToTheActiveChildsThread) {
    std::atomic<int> refusals{0};
    ui::start([&] { frame(log, refusals); });
    const ui::WindowId f = op.waitForWindow("Marco");
    EXPECT_EQ(op.view(f).controls.size(), 16u);
    op.press(f, ui::toolbarControl(ui::ToolbarButton::Change));
    EXPECT_TRUE(log.contains("frame kept its own toolbar button")) << "no child: the frame is the active window";
    op.press(f, "?OPEN");
    op.waitForWindow("Hijo 1");
    // Read right after the child opens, this is the child's thread, because a newly opened window
    // becomes active.
    const int childThread = ui::activeThread();
    op.press(f, ui::toolbarControl(ui::ToolbarButton::Change));
    // Change logs as button 1 and Last as button 9, the ints LoggingTarget writes.
    EXPECT_TRUE(log.contains("child toolbar 1 on " + std::to_string(childThread)));
    op.press(f, ui::toolbarControl(ui::ToolbarButton::Last));
    EXPECT_TRUE(log.contains("child toolbar 9 on " + std::to_string(childThread)));
}

// After the clear, exactly three lines are expected: the close-down of each child, then the
// frame's CloseWindow line.
TEST_F(UiTest, ClosingTheFrameClosesEveryChildOnItsOwnThreadFirst) {
    std::atomic<int> refusals{0};
    ui::start([&] { frame(log, refusals); });
    const ui::WindowId f = op.waitForWindow("Marco");
    op.press(f, "?OPEN");
    op.waitForWindow("Hijo 1");
    op.press(f, "?OPEN");
    const ui::WindowId second = op.waitForWindow("Hijo 2");
    // The second child's thread number, compared with the thread named in its close-down line.
    const int secondThread = op.view(second).thread;
    log.clear();
    op.close(f);
    op.waitAllEnded();
    const Lines lines = log.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines.back(), "frame closes with 1 thread(s) left") << "the children had ended";
    EXPECT_TRUE(log.contains("Hijo 2 close-down on " + std::to_string(secondThread)));
}

// The Terco child refuses once, so the first close of the frame leaves both windows open.
TEST_F(UiTest, ChildThatStaysOpenKeepsTheFrameOpen) {
    std::atomic<int> refusals{0};
    ui::start([&] { frame(log, refusals); });
    const ui::WindowId f = op.waitForWindow("Marco");
    op.press(f, "?STUBBORN");
    const ui::WindowId child = op.waitForWindow("Terco");
    op.close(f);
    EXPECT_TRUE(op.isOpen(f));
    EXPECT_TRUE(op.isOpen(child));
    EXPECT_TRUE(log.contains("Terco close-down on " + std::to_string(op.view(child).thread) + " refused"));
    op.close(f);  // the second time the child gives in
    op.waitAllEnded();
    EXPECT_FALSE(op.isOpen(f));
}

// ---- Position and size -------------------------------------------------------------------------

TEST_F(UiTest, WindowPositionIsKeptInTheSettingsFile) {
    // The settings file lives in a temporary folder, so nothing written here outlasts the test.
    TempFolder folder;
    core::Settings settings;
    settings.open(folder.path() / "Tarvo.INI");
    auto show = [&] {
        return startWindow(log, WindowKind::MdiChild, "Posicion", [&](ui::Window& w) {
            // The window is placed at 10,20 with size 200x100. Resizable with a minimum of
            // 200x100, so no resize can make it smaller than that.
            w.at({10, 20, 200, 100}).resizable(true, {0, 0, 200, 100});
            // The position is saved under the section "Posicion" of the settings file and read
            // back from it when the window is built again.
            w.keepPosition(settings, "Posicion");
        });
    };
    show();
    ui::WindowId win = op.waitForWindow("Posicion");
    EXPECT_EQ(op.view(win).rect, (ui::Rect{10, 20, 200, 100}));
    // A raw Move input: only x and y of its rect are set (33,44). The later resize then sets the
    // size.
    ui::Input move{ui::InputKind::Move};
    move.rect = {33, 44, 0, 0};
    ASSERT_TRUE(ui::input(win, move));
    op.resize(win, 250, 90);  // below the minimum height: kept at 100
    EXPECT_EQ(op.view(win).rect, (ui::Rect{33, 44, 250, 100}));
    op.close(win);
    op.waitAllEnded();
    // Read only after the window has closed and its thread has ended.
    EXPECT_EQ(core::readIniEntry(folder.path() / "Tarvo.INI", "Posicion", "X"), "33");
    EXPECT_EQ(core::readIniEntry(folder.path() / "Tarvo.INI", "Posicion", "Width"), "250");
    // The second showing builds the same window again and gets the saved 33,44 and 250x100 instead
    // of the designed rect.
    show();
    win = op.waitForWindow("Posicion");
    EXPECT_EQ(op.view(win).rect, (ui::Rect{33, 44, 250, 100}));
    op.close(win);  // before the settings manager goes
    op.waitAllEnded();
}

// The design is 200x100 and the window is now 260x130, 60 wider and 30 taller.
TEST(ResizerRules, AnchorsKeepTheirDistances) {
    const ui::Rect design{0, 0, 200, 100};
    const ui::Rect now{0, 0, 260, 130};
    const ui::Rect control{10, 20, 50, 14};
    struct Case {
        ui::Anchor h, v;
        ui::Rect expected;
    };
    // Near keeps 10,20. Far adds the growth to the position (10+60=70, 20+30=50). Stretch adds it
    // to the size (50+60=110, 14+30=44).
    const Case cases[] = {
        {ui::Anchor::Near, ui::Anchor::Near, {10, 20, 50, 14}},
        {ui::Anchor::Far, ui::Anchor::Far, {70, 50, 50, 14}},
        {ui::Anchor::Stretch, ui::Anchor::Near, {10, 20, 110, 14}},
        {ui::Anchor::Stretch, ui::Anchor::Stretch, {10, 20, 110, 44}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::Resizer::place(control, design, now, c.h, c.v), c.expected)
            << static_cast<int>(c.h) << "/" << static_cast<int>(c.v);
    // Spread scales only the position by 260/200 and 130/100: 10→13 and 20→26. Proportional also
    // scales the size: 50→65 and 14→18.2, kept as 18. Fixed leaves the control as designed.
    EXPECT_EQ(ui::Resizer::scale(control, design, now, ui::ResizeStrategy::Spread), (ui::Rect{13, 26, 50, 14}));
    EXPECT_EQ(ui::Resizer::scale(control, design, now, ui::ResizeStrategy::Proportional), (ui::Rect{13, 26, 65, 18}));
    EXPECT_EQ(ui::Resizer::scale(control, design, now, ui::ResizeStrategy::Fixed), control);
}

// With the Fixed strategy, only anchored controls follow the window. The hidden toolbox button has
// no anchor and keeps its designed rect.
TEST_F(UiTest, ResizerMovesControlsWhenTheOperatorResizes) {
    ui::start([] {
        ui::Window w(WindowKind::MdiChild, "Redimensionar");
        w.at({0, 0, 200, 100});
        w.add(ControlType::List, "?BROWSE:5", {4, 4, 150, 70});
        w.add(ControlType::Button, "?CLOSE", {150, 80, 45, 14}, "&Cerrar");
        w.add(ControlType::Button, "?TOOLBOX:4", {4, 80, 45, 14}, "&Toolbox").hide();
        ui::WindowManager manager(w);
        ui::Resizer resizer(w, ui::ResizeStrategy::Fixed);
        resizer.setAnchor("?BROWSE:5", ui::Anchor::Stretch, ui::Anchor::Stretch);
        resizer.setAnchor("?CLOSE", ui::Anchor::Far, ui::Anchor::Far);
        manager.addItem(resizer);
        w.open();
        manager.run();
    });
    const ui::WindowId win = op.waitForWindow("Redimensionar");
    // The minimum is the designed rect, so any smaller size is clamped to 200x100.
    EXPECT_EQ(op.view(win).minimum, (ui::Rect{0, 0, 200, 100})) << "no smaller than designed";
    // The window grows by 100x50. The list stretches to 150+100 by 70+50, and the far-anchored
    // button moves to 150+100, 80+50.
    op.resize(win, 300, 150);
    EXPECT_EQ(op.control(win, "?BROWSE:5").rect, (ui::Rect{4, 4, 250, 120}));
    EXPECT_EQ(op.control(win, "?CLOSE").rect, (ui::Rect{250, 130, 45, 14}));
    EXPECT_EQ(op.control(win, "?TOOLBOX:4").rect, (ui::Rect{4, 80, 45, 14}));
    // 100x50 is below the minimum, so the window stays at 200x100 and every control is back at its
    // design.
    op.resize(win, 100, 50);
    EXPECT_EQ(op.control(win, "?BROWSE:5").rect, (ui::Rect{4, 4, 150, 70})) << "back at the design";
}

// Controls the strategy spreads never land on one they lay clear of in the design: a locator
// entry above a list that grows from its top, a prompt beside it, a note below the list. Each
// keeps the first place that is clear: its spread one, its designed one, or its distance to the
// bottom (the right) edge.
TEST_F(UiTest, SpreadControlsNeverLandOnAnotherOne) {
    // The prompt and the two entries sit on a tab inside a stretching sheet. ?OTHERTAB overlaps
    // ?LOCATOR by design, so the overlap check below leaves it out.
    ui::start([] {
        ui::Window w(WindowKind::MdiChild, "Localizador");
        w.at({0, 0, 200, 120});
        const int sheet = w.add(ControlType::Sheet, "?CURRENTTAB", {4, 4, 192, 90}).number();
        const int tab = w.add(ControlType::Tab, "?TAB:1", {}, "Sede", sheet).number();
        w.add(ControlType::Prompt, "?LOCATOR:PROMPT", {10, 20, 30, 10}, "Busca:", tab);
        w.add(ControlType::Entry, "?LOCATOR", {44, 20, 40, 10}, {}, tab);
        w.add(ControlType::Entry, "?OTHERTAB", {44, 20, 60, 10}, {}, tab);  // on it by design
        w.add(ControlType::List, "?BROWSE:5", {10, 34, 180, 56});
        w.add(ControlType::String, "?NOTE", {10, 100, 60, 10}, "Nota");
        w.add(ControlType::Button, "?CLOSE", {150, 100, 45, 14}, "&Cerrar");
        ui::WindowManager manager(w);
        ui::Resizer resizer(w, ui::ResizeStrategy::Spread);
        resizer.setAnchor("?CURRENTTAB", ui::Anchor::Stretch, ui::Anchor::Stretch);
        resizer.setAnchor("?BROWSE:5", ui::Anchor::Stretch, ui::Anchor::Stretch);
        resizer.setAnchor("?CLOSE", ui::Anchor::Far, ui::Anchor::Far);
        manager.addItem(resizer);
        w.open();
        manager.run();
    });
    const ui::WindowId win = op.waitForWindow("Localizador");
    struct Case {
        int width, height;
        ui::Rect prompt, locator, note;
    };
    // At 400 wide the x positions double: prompt 10→20, locator 44→88, note 10→20. At 400x360 the
    // note's spread place (20,300) and its designed one (10,100) both overlap the list, which
    // spans y 34 to 330. It keeps its distance to the bottom instead, 360-20=340, with its
    // designed x.
    const Case cases[] = {
        // Wider only: spread along the row, clear of the list below.
        {400, 120, {20, 20, 30, 10}, {88, 20, 40, 10}, {20, 100, 60, 10}},
        // Taller: spread downwards they would lie on the list, so they keep their places above
        // it; the note below the list keeps its distance to the bottom.
        {200, 240, {10, 20, 30, 10}, {44, 20, 40, 10}, {10, 220, 60, 10}},
        {400, 360, {10, 20, 30, 10}, {44, 20, 40, 10}, {10, 340, 60, 10}},
        // Back at the design, everything is where it was designed.
        {200, 120, {10, 20, 30, 10}, {44, 20, 40, 10}, {10, 100, 60, 10}},
    };
    for (const Case& c : cases) {
        op.resize(win, c.width, c.height);
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        EXPECT_EQ(op.control(win, "?LOCATOR:PROMPT").rect, c.prompt) << size;
        EXPECT_EQ(op.control(win, "?LOCATOR").rect, c.locator) << size;
        EXPECT_EQ(op.control(win, "?NOTE").rect, c.note) << size;
        const ui::Rect list = op.control(win, "?BROWSE:5").rect;
        for (const char* id : {"?LOCATOR:PROMPT", "?LOCATOR", "?NOTE", "?CLOSE"}) {
            const ui::Rect r = op.control(win, id).rect;
            // Open-interval intersection, so rectangles that only touch along an edge do not count
            // as overlapping.
            const bool overlaps = r.x < list.x + list.width && list.x < r.x + r.width && r.y < list.y + list.height &&
                                  list.y < r.y + r.height;
            EXPECT_FALSE(overlaps) << id << " behind the list at " << size;
        }
    }
    op.close(win);
    op.waitAllEnded();
}

// A window that a later window of its thread has disabled takes no operator input, but its new
// size still arrives: once it is the thread's window again its controls fit the size it has.
TEST_F(UiTest, AResizedWindowBehindALaterOneLaysItselfOutWhenItComesBack) {
    // No window manager: the list's loop feeds every event to the resizer itself. While the form's
    // nested loop runs, the list's events, including its new size, wait until that loop ends.
    ui::start([] {
        ui::Window w(WindowKind::MdiChild, "Lista");
        w.at({0, 0, 200, 100});
        w.add(ControlType::List, "?BROWSE:5", {4, 4, 190, 70});
        const int insert = w.add(ControlType::Button, "?INSERT", {150, 80, 45, 14}, "&Insertar").number();
        ui::Resizer resizer(w, ui::ResizeStrategy::Spread);
        resizer.setAnchor("?BROWSE:5", ui::Anchor::Stretch, ui::Anchor::Stretch);
        resizer.setAnchor("?INSERT", ui::Anchor::Far, ui::Anchor::Far);
        w.open();
        ui::Event e;
        while (w.accept(e)) {
            // Every event goes to the resizer first, whatever the rest of the loop does with it.
            resizer.takeEvent(e);
            if (e.kind != ui::EventKind::Accepted || e.control != insert) continue;
            ui::Window form(WindowKind::MdiChild, "Formulario");
            form.at({0, 0, 100, 60});
            const int ok = form.add(ControlType::Button, "?OK", {50, 40, 45, 14}, "&OK").number();
            form.open();
            ui::Event f;
            while (form.accept(f))
                if (f.kind == ui::EventKind::Accepted && f.control == ok) form.close();
        }
    });
    const ui::WindowId list = op.waitForWindow("Lista");
    op.resize(list, 400, 300);
    // Spread with a far anchor on both axes: the window grew by 200 each way, so the button moves
    // to 150+200, 80+200.
    EXPECT_EQ(op.control(list, "?INSERT").rect, (ui::Rect{350, 280, 45, 14}));
    op.press(list, "?INSERT");
    const ui::WindowId form = op.waitForWindow("Formulario");
    ASSERT_FALSE(op.view(list).enabled);
    // The workspace puts the list back to its normal size while the form is open.
    ui::Input size{ui::InputKind::Resize};
    // The input carries the list's normal size, 200x100.
    size.rect = {0, 0, 200, 100};
    EXPECT_TRUE(ui::input(list, size)) << "a new size reaches a disabled window";
    EXPECT_FALSE(ui::input(list, ui::Input{ui::InputKind::Close})) << "what the operator asks of it does not";
    op.press(form, "?OK");
    op.waitForWindowClosed("Formulario");
    // Once the form is gone, the list's loop takes the pending resize and the resizer lays its
    // controls out for 200x100.
    op.waitIdle();
    EXPECT_EQ(op.view(list).rect.width, 200);
    EXPECT_EQ(op.control(list, "?INSERT").rect, (ui::Rect{150, 80, 45, 14})) << "the button is back inside the list";
    EXPECT_EQ(op.control(list, "?BROWSE:5").rect, (ui::Rect{4, 4, 190, 70}));
    op.close(list);
    op.waitAllEnded();
}

}  // namespace
}  // namespace uitest
