// The accept loop: which events a window gets, in which order, and what its use variables hold.
#include <atomic>
#include <memory>

#include "platform/core/picture.h"
#include "platform/core/queue.h"
#include "platform/ui/keys.h"
#include "ui_test_support.h"

namespace uitest {
namespace {

using ui::ControlType;
using ui::EventKind;
using ui::WindowKind;

using Lines = std::vector<std::string>;

// The prompt is not a tab stop, so the focus starts on ?E1. Typing into ?E1 accepts it and moves
// the focus to ?E2, and pressing ?OK selects it before accepting it. The log lists the window's
// events in the order they arrived.
TEST_F(UiTest, OperatorActionsArriveInOrder) {
    startWindow(log, WindowKind::Dialog, "Orden", [](ui::Window& w) {
        w.add(ControlType::Prompt, "?PROMPT1", {4, 4, 30, 10}, "&Codigo:");
        w.add(ControlType::Entry, "?E1", {40, 4, 30, 10});
        w.add(ControlType::Entry, "?E2", {40, 20, 30, 10});
        w.add(ControlType::Button, "?OK", {40, 40, 30, 14}, "&OK");
    });
    const ui::WindowId win = op.waitForWindow("Orden");
    EXPECT_EQ(op.control(win, "?E1").number, op.focus(win)) << "the first tab stop has the focus";
    op.type(win, "?E1", "abc");
    op.press(win, "?OK");
    op.close(win);
    op.waitForWindowClosed("Orden");
    EXPECT_EQ(log.lines(), (Lines{"OpenWindow", "GainFocus", "Accepted ?E1", "Selected ?E2", "Selected ?OK",
                                  "Accepted ?OK", "CloseWindow"}));
}

// One row of the picture table: the entry's picture, the text the operator types, and the value
// handed to the use variable's setter.
struct PictureCase {
    const char* picture;
    const char* typed;
    core::Value stored;  // what the use variable receives
};

// Fixture for the picture table: UiTest supplies the operator and the log, and the parameter
// interface supplies one PictureCase per run.
class EntryPictures : public UiTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(EntryPictures, TypedTextIsReadBackThroughThePicture) {
    const PictureCase c = GetParam();
    std::atomic<bool> done{false};
    core::Value seen;
    std::mutex m;
    startWindow(
        log, WindowKind::Dialog, "Pictures",
        [&](ui::Window& w) {
            // The use variable is a getter that always returns 0 and a setter that records what
            // the entry stores and flags that it ran.
            w.add(ControlType::Entry, "?E", {0, 0, 40, 10}).picture(c.picture).use(ui::Use(
                [] { return core::Value{std::int64_t{0}}; },
                [&](const core::Value& v) {
                    std::lock_guard g(m);
                    seen = v;
                    done = true;
                }));
            w.add(ControlType::Button, "?B", {0, 20, 40, 10}, "B");
        });
    const ui::WindowId win = op.waitForWindow("Pictures");
    op.type(win, "?E", c.typed);
    // op.type is expected to return only after the window has taken the typed text. done turns a
    // setter that never ran into a failure before seen is read.
    ASSERT_TRUE(done);
    std::lock_guard g(m);
    EXPECT_EQ(seen, c.stored);
    // The variable of this test always reads 0: what the entry shows comes from the variable
    // (a text without its trailing blanks).
    EXPECT_EQ(core::clip(op.text(win, "?E")), core::clip(core::format(core::Value{std::int64_t{0}}, c.picture)));
}

// Three number pictures, a date and a string. The date is typed day first, but it is stored as the
// integer makeDate gives for the same day, whose arguments are month, day, year.
INSTANTIATE_TEST_SUITE_P(Table, EntryPictures,
                         ::testing::Values(PictureCase{"@n_3b", "12", core::Value{std::int64_t{12}}},
                                           PictureCase{"@n-7", "-5", core::Value{std::int64_t{-5}}},
                                           PictureCase{"@n04", "7", core::Value{std::int64_t{7}}},
                                           PictureCase{"@d6", "31/12/2024",
                                                       core::Value{std::int64_t{core::makeDate(12, 31, 2024)}}},
                                           PictureCase{"@s10", "hola", core::Value{std::string("hola")}}));

// The handler binds ?N to a thread-local int at OpenWindow. Typing writes the variable before
// Accepted is handled, so the handler already sees 77. Setting the variable to 321 and calling
// display shows the new value.
TEST_F(UiTest, UseVariableIsWrittenWhenTheEntryIsAccepted) {
    std::atomic<int> valueAtAccept{-1};
    std::atomic<int> valueAfterDisplay{-1};
    startWindow(
        log, WindowKind::Dialog, "Use",
        [&](ui::Window& w) {
            w.add(ControlType::Entry, "?N", {0, 0, 40, 10}).picture("@n3");
            w.add(ControlType::Button, "?SET", {0, 20, 40, 10}, "set");
        },
        [&](ui::Window& w, const ui::Event& e) {
            // Static and thread-local, so it outlives each handler call and the reference given to
            // ui::use at OpenWindow stays valid for the window's whole life.
            static thread_local std::int32_t n = 0;
            if (e.kind == EventKind::OpenWindow) {
                n = 5;
                w.control("?N").use(ui::use(n));
            }
            if (e.kind == EventKind::Accepted && e.control == w.number("?N")) valueAtAccept = n;
            if (e.kind == EventKind::Accepted && e.control == w.number("?SET")) {
                n = 321;
                w.display();
                valueAfterDisplay = std::stoi(w.control("?N").text());
            }
        });
    const ui::WindowId win = op.waitForWindow("Use");
    // Under "@n3" the value 5 is shown three characters wide, right aligned: two blanks, then 5.
    EXPECT_EQ(op.text(win, "?N"), "  5");
    op.type(win, "?N", "77");
    EXPECT_EQ(valueAtAccept, 77);
    op.press(win, "?SET");
    EXPECT_EQ(valueAfterDisplay, 321);
    EXPECT_EQ(op.text(win, "?N"), "321");
}

// "12x" cannot be read as a number under "@n3", so the entry is rejected. Retyping a readable "12"
// is accepted, and the focus then moves on to the next entry, ?M.
TEST_F(UiTest, TextThatDoesNotReadThroughThePictureIsRejected) {
    startWindow(log, WindowKind::Dialog, "Rechazo", [](ui::Window& w) {
        w.add(ControlType::Entry, "?N", {0, 0, 40, 10}).picture("@n3");
        w.add(ControlType::Entry, "?M", {0, 20, 40, 10});
    });
    const ui::WindowId win = op.waitForWindow("Rechazo");
    op.type(win, "?N", "12x");
    EXPECT_EQ(op.focus(win), op.control(win, "?N").number) << "the focus stays in the rejected entry";
    EXPECT_EQ(op.text(win, "?N"), "") << "the entry shows its (blank) value again, not the refused text";
    EXPECT_TRUE(log.contains("Rejected ?N"));
    EXPECT_FALSE(log.contains("Accepted ?N"));
    op.type(win, "?N", "12");
    EXPECT_TRUE(log.contains("Accepted ?N"));
    EXPECT_EQ(op.focus(win), op.control(win, "?M").number);
}

// A number the variable cannot hold is refused like text the picture cannot read: a SHORT
// would otherwise keep the low 16 bits (40000 stored as -25536).
TEST_F(UiTest, NumberOutsideItsVariableIsRejectedAndNothingStored) {
    // Both variables live on the test's stack and are checked between typed inputs; the window
    // thread writes to them only when their entry is accepted.
    std::int16_t shortValue = 7;
    std::uint8_t byteValue = 9;
    startWindow(log, WindowKind::Dialog, "Rango", [&](ui::Window& w) {
        w.add(ControlType::Entry, "?S", {0, 0, 40, 10}).picture("@n-7").use(ui::use(shortValue));
        w.add(ControlType::Entry, "?B", {0, 12, 40, 10}).picture("@n-7").use(ui::use(byteValue));
        w.add(ControlType::Entry, "?M", {0, 24, 40, 10});
    });
    const ui::WindowId win = op.waitForWindow("Rango");
    struct Case {
        const char* control;
        const char* typed;
        bool accepted;
        int stored;  // the variable afterwards
    };
    // An int16 holds -32768 to 32767 and a uint8 holds 0 to 255. Each bound is accepted, while one
    // past it is refused and leaves the variable at its start value of 7 or 9.
    const Case cases[] = {
        {"?S", "40000", false, 7},  {"?S", "32768", false, 7},   {"?S", "-32769", false, 7},
        {"?S", "32767", true, 32767}, {"?S", "-32768", true, -32768},
        {"?B", "256", false, 9},    {"?B", "-1", false, 9},      {"?B", "255", true, 255},
    };
    for (const Case& c : cases) {
        log.clear();
        op.type(win, c.control, c.typed);
        const std::string accepted = std::string("Accepted ") + c.control;
        const std::string rejected = std::string("Rejected ") + c.control;
        EXPECT_EQ(log.contains(accepted), c.accepted) << c.control << " " << c.typed;
        EXPECT_EQ(log.contains(rejected), !c.accepted) << c.control << " " << c.typed;
        op.type(win, "?M", "x");  // waits for the window's thread; leaves a rejected entry be
        // The second character of the control name tells the two variables apart: ?S is the short
        // and ?B is the byte.
        const int stored = c.control[1] == 'S' ? shortValue : byteValue;
        EXPECT_EQ(stored, c.stored) << c.control << " " << c.typed;
    }
}

// Refused input never stays on screen: the control shows its variable again, so that what the
// operator sees is what the program acts on ("Copias" showing 0 while two copies print).
TEST_F(UiTest, RefusedInputShowsTheVariableAgain) {
    std::int16_t code = 12;
    std::uint8_t copies = 2;
    startWindow(log, WindowKind::Dialog, "Refused", [&](ui::Window& w) {
        w.add(ControlType::Entry, "?CODE", {0, 0, 40, 10}).picture("@n_3").use(ui::use(code));
        w.add(ControlType::Spin, "?COPIES", {0, 12, 40, 10}).picture("@n1").range(0, 3).use(ui::use(copies));
        w.add(ControlType::Entry, "?M", {0, 24, 40, 10});
    });
    const ui::WindowId win = op.waitForWindow("Refused");
    struct Case {
        const char* control;
        const char* typed;
        const char* why;
        const char* shown;  // the variable's value, shown again
    };
    // The code's "@n_3" shows 12 three characters wide, as " 12". The spin box's range of 0 to 3
    // refuses 9 even though a byte could hold it.
    const Case cases[] = {
        {"?CODE", "1x2", "not a number", " 12"},
        {"?CODE", "40000", "more than the variable holds", " 12"},
        {"?COPIES", "9", "above the spin box's range", "2"},
        {"?COPIES", "-1", "below the spin box's range", "2"},
    };
    for (const Case& c : cases) {
        log.clear();
        op.type(win, c.control, c.typed);
        EXPECT_TRUE(log.contains(std::string("Rejected ") + c.control)) << c.typed << ": " << c.why;
        EXPECT_EQ(code, 12) << c.why;
        EXPECT_EQ(copies, 2) << c.why;
        EXPECT_EQ(op.text(win, c.control), c.shown) << c.typed << ": " << c.why;
        // Besides showing the variable again, a refused control is left not marked as modified.
        EXPECT_FALSE(op.control(win, c.control).modified);
    }
    // In range, the spin box takes what is typed.
    op.type(win, "?COPIES", "3");
    EXPECT_EQ(copies, 3);
    EXPECT_EQ(op.text(win, "?COPIES"), "3");
}

// A program that takes the values itself (update) is refused the same way: the variable keeps
// its value and the screen shows it. The button takes no focus, so the typed text is still
// there when the handler takes it, as with a toolbar button or an accelerator.
TEST_F(UiTest, TakingARefusedValueLeavesTheVariableAndShowsIt) {
    std::uint8_t copies = 2;
    std::atomic<int> taken{-1};
    startWindow(
        log, WindowKind::Dialog, "Take",
        [&](ui::Window& w) {
            w.add(ControlType::Spin, "?COPIES", {0, 0, 40, 10}).picture("@n1").range(0, 3).use(ui::use(copies));
            w.add(ControlType::Button, "?PRINT", {0, 12, 40, 10}, "Print").skip();
        },
        [&](ui::Window& w, const ui::Event& e) {
            if (e.kind == EventKind::Accepted && e.control == w.number("?PRINT")) {
                w.update();
                taken = copies;
            }
        });
    const ui::WindowId win = op.waitForWindow("Take");
    // Passing false leaves "9" typed but not accepted. The handler's update is what takes it, and
    // 9 lies outside the range 0 to 3, so copies keeps 2 and the control shows 2 again.
    op.type(win, "?COPIES", "9", false);
    EXPECT_EQ(op.text(win, "?COPIES"), "9") << "still being typed";
    op.press(win, "?PRINT");
    EXPECT_EQ(taken, 2) << "nine copies were never asked for";
    EXPECT_EQ(op.text(win, "?COPIES"), "2");
}

// The arrows move by the model's step and stay inside the range.
TEST_F(UiTest, SpinArrowsMoveByTheStepInsideTheRange) {
    std::int32_t value = 10;
    startWindow(log, WindowKind::Dialog, "Spin", [&](ui::Window& w) {
        // The range is 0 to 15 with a step of 5, starting at 10. Up gives 15 and a second Up stays
        // at 15. The four Downs give 10, 5, 0 and 0.
        w.add(ControlType::Spin, "?S", {0, 0, 40, 10}).range(0, 15, 5).use(ui::use(value));
    });
    const ui::WindowId win = op.waitForWindow("Spin");
    EXPECT_EQ(op.control(win, "?S").step, 5);
    // The spin box must have the focus for the arrow keys to reach it.
    op.select(win, "?S");
    op.key(win, ui::key::Up);
    EXPECT_EQ(op.text(win, "?S"), "15");
    op.key(win, ui::key::Up);
    EXPECT_EQ(op.text(win, "?S"), "15") << "not past the top";
    op.key(win, ui::key::Down);
    op.key(win, ui::key::Down);
    op.key(win, ui::key::Down);
    op.key(win, ui::key::Down);
    EXPECT_EQ(op.text(win, "?S"), "0") << "not below the bottom";
}

// The handler cycles only the first CloseWindow, which keeps the window open. The second close
// goes through, so the handler sees exactly two closes.
TEST_F(UiTest, CycledCloseKeepsTheWindowOpen) {
    std::atomic<int> closes{0};
    startWindow(
        log, WindowKind::Dialog, "Cerrar", [](ui::Window&) {},
        [&](ui::Window& w, const ui::Event& e) {
            // ++closes == 1 is true only on the first close event.
            if (e.kind == EventKind::CloseWindow && ++closes == 1) w.cycle();
        });
    const ui::WindowId win = op.waitForWindow("Cerrar");
    op.close(win);
    EXPECT_TRUE(op.isOpen(win));
    op.close(win);
    op.waitForWindowClosed("Cerrar");
    EXPECT_EQ(closes, 2);
}

// A button that acts and then asks its window to close: whatever the operator did after the
// first press, queued before the program took it (a double click, a click or a key while the
// program worked), is not taken any more. The window acts once and closes.
TEST_F(UiTest, WindowAskedToCloseTakesNothingMoreFromTheOperator) {
    struct Case {
        const char* what;
        std::vector<ui::Input> after;  // queued behind the first press
    };
    // These are the inputs queued behind the first press: an Enter key, the typed text "99", and a
    // Tab that would otherwise accept the entry.
    ui::Input enter{ui::InputKind::Key};
    enter.key = ui::key::Enter;
    ui::Input typed{ui::InputKind::Type};
    typed.text = "99";
    ui::Input tab{ui::InputKind::Key};
    tab.key = ui::key::Tab;
    const Case cases[] = {
        {"a second press", {ui::Input{ui::InputKind::Press}}},
        {"a press and Enter on the default button", {ui::Input{ui::InputKind::Press}, enter}},
        {"typing into the entry", {typed, tab}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        std::atomic<int> sent{0};
        std::atomic<int> stored{0};
        startWindow(
            log, WindowKind::Dialog, "Enviar",
            [&](ui::Window& w) {
                // The entry is bound to stored through a getter and a setter. If the typed 99 were
                // ever taken, the setter would move stored away from 0.
                w.add(ControlType::Entry, "?N", {0, 0, 40, 10}).picture("@n3").use(ui::Use(
                    [&] { return core::Value{std::int64_t{stored}}; },
                    [&](const core::Value& v) { stored = static_cast<int>(ui::toInteger(v)); }));
                w.add(ControlType::Button, "?OK", {0, 20, 40, 14}, "Enviar").defaultButton();
            },
            [&](ui::Window& w, const ui::Event& e) {
                if (e.kind == EventKind::Accepted && e.control == w.number("?OK")) {
                    ++sent;
                    // The window is asked to close right after the first accept; from then on,
                    // everything queued behind that press must be dropped.
                    w.post(ui::Event{EventKind::CloseWindow});
                }
            });
        const ui::WindowId win = op.waitForWindow("Enviar");
        const int ok = op.control(win, "?OK").number;
        const int entry = op.control(win, "?N").number;
        // All inputs are handed over in one ui::input call, so they are already queued before the
        // window's thread handles the first press.
        std::vector<ui::Input> inputs{ui::Input{ui::InputKind::Press, ok}};
        // Each input is copied by value, so filling in its control number leaves the case table
        // untouched. Press inputs get the button and Type inputs the entry, whose numbers are
        // known only once the window is open.
        for (ui::Input in : c.after) {
            if (in.kind == ui::InputKind::Press) in.control = ok;
            if (in.kind == ui::InputKind::Type) in.control = entry;
            inputs.push_back(in);
        }
        ASSERT_TRUE(ui::input(win, inputs));
        op.waitForWindowClosed("Enviar");
        EXPECT_EQ(sent, 1);
        EXPECT_EQ(stored, 0);
        // The log has one Accepted ?OK and no line for the typed text or a second press, because
        // only the first press was taken.
        EXPECT_EQ(log.lines(), (Lines{"OpenWindow", "GainFocus", "Selected ?OK", "Accepted ?OK", "CloseWindow"}));
    }
}

// A close the program refuses (it cycles the close event) leaves the window taking input again.
TEST_F(UiTest, RefusedCloseTakesTheOperatorsInputAgain) {
    std::atomic<int> sent{0};
    startWindow(
        log, WindowKind::Dialog, "Enviar", [](ui::Window& w) { w.add(ControlType::Button, "?OK", {0, 20, 40, 14}, "Enviar"); },
        [&](ui::Window& w, const ui::Event& e) {
            // Only the first accept posts a close, and the handler cycles that close while sent is
            // 1, so the window stays open. The next press is taken, which makes sent 2 and ends
            // the cycling.
            if (e.kind == EventKind::Accepted && e.control == w.number("?OK") && ++sent == 1)
                w.post(ui::Event{EventKind::CloseWindow});
            if (e.kind == EventKind::CloseWindow && sent == 1) w.cycle();
        });
    const ui::WindowId win = op.waitForWindow("Enviar");
    op.press(win, "?OK", 2);
    EXPECT_EQ(sent, 1);
    EXPECT_TRUE(op.isOpen(win));
    op.press(win, "?OK");
    EXPECT_EQ(sent, 2);
    // sent is now 2, so this close is not cycled and the window closes.
    op.close(win);
    op.waitForWindowClosed("Enviar");
}

// A timer of 1 keeps sending Timer events, and the handler closes the window on the third one.
TEST_F(UiTest, TimerEventsArriveUntilTheWindowCloses) {
    std::atomic<int> ticks{0};
    startWindow(
        log, WindowKind::Dialog, "Reloj", [](ui::Window& w) { w.timer(1); },
        [&](ui::Window& w, const ui::Event& e) {
            if (e.kind == EventKind::Timer && ++ticks == 3) w.close();
        });
    op.waitForWindowClosed("Reloj");
    // Waiting for the window's thread to end ensures that no further Timer can arrive after the
    // count is read, so exactly 3 is checked.
    op.waitAllEnded();
    EXPECT_EQ(ticks, 3);
}

TEST_F(UiTest, AlertedKeysBecomeAlertKeyEvents) {
    startWindow(log, WindowKind::Dialog, "Alertas", [](ui::Window& w) {
        // ?E1 alerts Enter and Down under 254 and 253, and F5 is alerted for the whole window.
        w.add(ControlType::Entry, "?E1", {0, 0, 40, 10}).alert(254, ui::key::Enter).alert(253, ui::key::Down);
        w.add(ControlType::Entry, "?E2", {0, 20, 40, 10});
        w.alert(ui::key::fn(5));
    });
    const ui::WindowId win = op.waitForWindow("Alertas");
    // std::map is ordered by its first number, so 253 comes first whatever the order of the alert
    // calls.
    EXPECT_EQ(op.control(win, "?E1").alerts, (std::map<int, int>{{253, ui::key::Down}, {254, ui::key::Enter}}));
    op.key(win, ui::key::Enter);
    op.key(win, ui::key::Down);
    op.key(win, ui::key::fn(5));
    op.select(win, "?E2");
    op.key(win, ui::key::Enter);  // not alerted here: accepts the entry
    op.key(win, ui::key::fn(5));
    const Lines lines = log.lines();
    // The first two lines, OpenWindow and GainFocus, are skipped. A window-wide alert names the
    // control that has the focus, so F5 is logged against ?E1 and later against ?E2.
    EXPECT_EQ(Lines(lines.begin() + 2, lines.end()),
              (Lines{"AlertKey ?E1 Enter", "AlertKey ?E1 Down", "AlertKey ?E1 F5", "Selected ?E2", "Accepted ?E2",
                     "AlertKey ?E2 F5"}));
}

// Keys pressed by the handler are handled before the event it posts in the same call. The two Tabs
// move the focus from ?A to ?B and then ?C, and only after that is user code 2 taken.
TEST_F(UiTest, PressedKeysAreHandledBeforeFurtherEvents) {
    startWindow(
        log, WindowKind::Dialog, "Teclas",
        [](ui::Window& w) {
            w.add(ControlType::Entry, "?A", {0, 0, 40, 10});
            w.add(ControlType::Entry, "?B", {0, 20, 40, 10});
            w.add(ControlType::Entry, "?C", {0, 40, 40, 10});
        },
        [](ui::Window& w, const ui::Event& e) {
            if (e.kind == EventKind::User && e.code == 1) {
                w.pressKey(ui::key::Tab);
                w.pressKey(ui::key::Tab);
                w.post(ui::Event{EventKind::User, 0, 0, 2});
            }
        });
    const ui::WindowId win = op.waitForWindow("Teclas");
    // Posted from the test thread; the fourth field is the user code, which the log shows as
    // code=1.
    ASSERT_TRUE(ui::post(win, ui::Event{EventKind::User, 0, 0, 1}));
    op.waitIdle();
    const Lines lines = log.lines();
    EXPECT_EQ(Lines(lines.begin() + 2, lines.end()), (Lines{"User code=1", "Selected ?B", "Selected ?C", "User code=2"}));
    EXPECT_EQ(op.focus(win), op.control(win, "?C").number);
}

// ---- Lists -----------------------------------------------------------------------------------

core::Queue staffQueue() {
    // The queue has two fields, a name string of width 10 and a Long number. set fills the buffer
    // by field number counting from 1, and add appends the buffer as a row, giving three rows.
    core::Queue q({{"Nombre", core::FieldType::String, 10}, {"Legajo", core::FieldType::Long}});
    const std::pair<const char*, int> rows[] = {{"Ana", 1001}, {"Luis", 2002}, {"Marta", 3003}};
    for (auto [name, number] : rows) {
        q.set(1, core::Value{std::string(name)});
        q.set(2, core::Value{std::int64_t{number}});
        q.add();
    }
    return q;
}

// The list is added at OpenWindow and bound to a queue that the handler owns. "@s5" cuts or pads
// names to five characters and "@n05" shows numbers five wide with leading zeros, so 1001 shows as
// "01001".
TEST_F(UiTest, ListShowsItsQueueThroughColumnPictures) {
    startWindow(
        log, WindowKind::Dialog, "Lista",
        [](ui::Window&) {},
        [](ui::Window& w, const ui::Event& e) {
            // Static and thread-local, so the queue survives between handler calls; it is created
            // at OpenWindow and destroyed at CloseWindow.
            static thread_local std::unique_ptr<core::Queue> q;
            if (e.kind == EventKind::OpenWindow) {
                q = std::make_unique<core::Queue>(staffQueue());
                q->clearBuffer();
                w.add(ControlType::List, "?BROWSE:5", {0, 0, 100, 60})
                    .columns({{"Nombre", 40, "@s5"}, {"Legajo", 30, "@n05", ui::Align::Right}})
                    .from(*q);
            }
            // Checked before the general User branch, which would otherwise also run for code 1;
            // the return keeps that from happening.
            if (e.kind == EventKind::User && e.code == 1) {
                // Rows taken away and rows appended whole show as the queue now has them.
                q->free();
                q->append({core::Value{std::string("Sol")}, core::Value{std::int64_t{4004}}});
                // The second row's number is given as text, yet the column still shows it as
                // "05005", and "Bartolo" is cut to "Barto".
                q->append({core::Value{std::string("Bartolo")}, core::Value{std::string("5005")}});
                w.display();
                return;
            }
            if (e.kind == EventKind::User) {
                // Change the queue and show it again; the buffer the program left is not touched.
                q->get(2);
                // Row 2 is loaded into the buffer, renamed and written back with put. The buffer
                // is then changed without put, so only the row shows the new name.
                q->set(1, core::Value{std::string("Luisa")});
                q->put();
                q->set(1, core::Value{std::string("buffer")});
                w.display();
                // The list's own text is set to the buffer's field 1, "buffer" padded to the
                // field's width of 10.
                w.control("?BROWSE:5").text(q->text(1));
            }
            if (e.kind == EventKind::CloseWindow) q.reset();
        });
    const ui::WindowId win = op.waitForWindow("Lista");
    EXPECT_EQ(op.control(win, "?BROWSE:5").rows,
              (std::vector<std::vector<std::string>>{{"Ana  ", "01001"}, {"Luis ", "02002"}, {"Marta", "03003"}}));
    // This event carries no code of 1, so the handler's general User branch runs.
    ASSERT_TRUE(ui::post(win, ui::Event{EventKind::User}));
    op.waitIdle();
    EXPECT_EQ(op.control(win, "?BROWSE:5").rows[1][0], "Luisa");
    EXPECT_EQ(op.control(win, "?BROWSE:5").text, "buffer    ") << "displaying leaves the queue's buffer alone";
    ui::Event replace{EventKind::User};
    replace.code = 1;
    ASSERT_TRUE(ui::post(win, replace));
    op.waitIdle();
    EXPECT_EQ(op.control(win, "?BROWSE:5").rows, (std::vector<std::vector<std::string>>{{"Sol  ", "04004"}, {"Barto", "05005"}}));
}

// pick selects row 2, logging Selected and NewSelection, and Down moves to row 3. A second Down on
// the last row logs nothing, and Home goes back to row 1. The double click on row 3 selects it and
// accepts the list, for four NewSelection lines in all.
TEST_F(UiTest, ListSelectionMovesWithPicksAndKeys) {
    startWindow(log, WindowKind::Dialog, "Seleccion", [](ui::Window& w) {
        w.add(ControlType::Entry, "?E", {0, 0, 40, 10});
        w.add(ControlType::List, "?L", {0, 20, 100, 40}).items("uno|dos|tres");
    });
    const ui::WindowId win = op.waitForWindow("Seleccion");
    op.pick(win, "?L", 2);
    EXPECT_EQ(op.control(win, "?L").selected, 2);
    op.key(win, ui::key::Down);
    op.key(win, ui::key::Down);  // already on the last row: nothing
    op.key(win, ui::key::Home);
    op.doubleClick(win, "?L", 3);
    const Lines lines = log.lines();
    EXPECT_EQ(Lines(lines.begin() + 2, lines.end()),
              (Lines{"Selected ?L", "NewSelection ?L", "NewSelection ?L", "NewSelection ?L", "NewSelection ?L",
                     "Accepted ?L"}));
    EXPECT_EQ(op.control(win, "?L").selected, 3);
}

TEST_F(UiTest, ListPagedByItsProgramAsksForRowsBeyondItsEdges) {
    startWindow(log, WindowKind::Dialog, "Paginas", [](ui::Window& w) {
        // With three rows and row 1 selected, the first Up is already above the top.
        w.add(ControlType::List, "?L", {0, 0, 100, 40}).items("a|b|c").immediate().selected(1);
    });
    const ui::WindowId win = op.waitForWindow("Paginas");
    struct KeyCase {
        int key;
        const char* logged;
    };
    // Starting from row 1, Up logs ScrollUp and the next two Downs move to rows 2 and 3. The third
    // Down is past the bottom and logs ScrollDown. The page keys and Ctrl+Home/End each log their
    // own event.
    const KeyCase cases[] = {
        {ui::key::Up, "ScrollUp ?L"},         {ui::key::Down, "NewSelection ?L"},  {ui::key::Down, "NewSelection ?L"},
        {ui::key::Down, "ScrollDown ?L"},     {ui::key::PgUp, "PageUp ?L"},        {ui::key::PgDn, "PageDown ?L"},
        {ui::key::CtrlHome, "ScrollTop ?L"},  {ui::key::CtrlEnd, "ScrollBottom ?L"},
    };
    for (const KeyCase& c : cases) {
        log.clear();
        op.key(win, c.key);
        EXPECT_EQ(log.lines(), (Lines{c.logged})) << ui::key::name(c.key);
    }
}

// ---- Check boxes, options, drop lists, sheets ------------------------------------------------

TEST_F(UiTest, CheckOptionAndDropListWriteTheirVariables) {
    // What the window's thread writes outlives this body: the session's close-down still
    // sends the window an event after the last check, and its handler locks the mutex.
    struct Seen {
        std::mutex m;
        std::string flag, kind, place;
    };
    // Shared, so the handler's copy keeps the object alive after the test body returns.
    const auto seen = std::make_shared<Seen>();
    std::mutex& m = seen->m;
    std::string &flag = seen->flag, &kind = seen->kind, &place = seen->place;
    startWindow(
        log, WindowKind::Dialog, "Opciones",
        [](ui::Window& w) {
            // A checked box stores "S" and an unchecked one "N"; the variable starts at "N", so
            // the box starts unchecked.
            w.add(ControlType::Check, "?FLAG", {0, 0, 40, 10}, "&Modificar").values("S", "N");
            const int option = w.add(ControlType::Option, "?KIND", {0, 20, 80, 30}).number();
            // The radios belong to the option control, whose variable holds a radio's text.
            // "Devueltas" therefore selects the second radio, giving choice 2, and pressing
            // ?KIND:1 stores "Trabajadas".
            w.add(ControlType::Radio, "?KIND:1", {4, 24, 40, 10}, "&Trabajadas", option);
            w.add(ControlType::Radio, "?KIND:2", {4, 36, 40, 10}, "&Devueltas", option);
            // The drop list's variable "Sur" matches row 2, and picking row 3 stores "Este".
            w.add(ControlType::DropList, "?PLACE", {0, 60, 60, 10}).items("Norte|Sur|Este");
        },
        [seen](ui::Window& w, const ui::Event& e) {
            // Thread-local statics bound at OpenWindow, so they keep their values for the window's
            // whole life.
            static thread_local std::string f = "N", k = "Devueltas", p = "Sur";
            if (e.kind == EventKind::OpenWindow) {
                w.control("?FLAG").use(ui::use(f));
                w.control("?KIND").use(ui::use(k));
                w.control("?PLACE").use(ui::use(p));
            }
            // Every event copies the three variables into seen, so after each operator action the
            // test reads what the handler holds.
            std::lock_guard g(seen->m);
            seen->flag = f;
            seen->kind = k;
            seen->place = p;
        });
    const ui::WindowId win = op.waitForWindow("Opciones");
    EXPECT_FALSE(op.control(win, "?FLAG").checked);
    EXPECT_EQ(op.control(win, "?KIND").choice, 2) << "the option shows its variable";
    EXPECT_TRUE(op.control(win, "?KIND:2").checked);
    EXPECT_EQ(op.control(win, "?PLACE").selected, 2);
    op.press(win, "?FLAG");
    op.press(win, "?KIND:1");
    op.pick(win, "?PLACE", 3);
    {
        std::lock_guard g(m);
        EXPECT_EQ(flag, "S");
        EXPECT_EQ(kind, "Trabajadas");
        EXPECT_EQ(place, "Este");
    }
    EXPECT_TRUE(log.contains("Accepted ?KIND"));
    EXPECT_TRUE(log.contains("Accepted ?PLACE"));
    op.key(win, ui::key::Space);  // the focus is on the drop list: Space does nothing there
    op.select(win, "?FLAG");
    // With the focus on the check box, Space toggles it back and the variable returns to "N".
    op.key(win, ui::key::Space);
    std::lock_guard g(m);
    EXPECT_EQ(flag, "N");
}

// A drop list shows the first row whose text is its variable's, however long the list, and
// finds it again when its rows change under it.
TEST_F(UiTest, ALongDropListShowsTheFirstRowOfItsVariableAfterItsRowsChange) {
    auto items = [](int first, int last, int step) {
        // Joins "FILA i" texts with "|". The loop condition uses <= or >= according to the sign of
        // step, so items(200, 1, -1) counts down.
        std::string out;
        for (int i = first; step > 0 ? i <= last : i >= last; i += step)
            out += (out.empty() ? "" : "|") + std::string("FILA ") + std::to_string(i);
        return out;
    };
    // Both lists have 200 rows; in downwards, FILA n is row 201 - n.
    const std::string upwards = items(1, 200, 1), downwards = items(200, 1, -1);
    startWindow(
        log, WindowKind::Dialog, "Larga",
        [&](ui::Window& w) { w.add(ControlType::DropList, "?D", {0, 0, 60, 10}).items(upwards); },
        [&](ui::Window& w, const ui::Event& e) {
            static thread_local std::string shown = "FILA 150";
            if (e.kind == EventKind::OpenWindow) w.control("?D").use(ui::use(shown));
            if (e.kind != EventKind::User) return;
            // Each user event: the next step of the table below.
            static thread_local int step = 0;
            // step counts the user events on this thread. Each event runs one case, and display
            // then shows the variable.
            switch (step++) {
                case 0: shown = "FILA 7"; break;
                case 1: shown = "FILA 199"; break;
                case 2: w.control("?D").items(downwards); break;
                case 3:
                    // Adds a 201st row whose text is the same as row 161's.
                    w.control("?D").items(downwards + "|FILA 40");
                    shown = "FILA 40";
                    break;
                case 4: shown = "FILA 201"; break;
                case 5: shown = "FILA 40"; break;
                default: break;
            }
            w.display();
        });
    const ui::WindowId win = op.waitForWindow("Larga");
    // FILA 150 is row 150 of the upward list.
    EXPECT_EQ(op.control(win, "?D").selected, 150);
    // The row each step shows: by text among the first rows, by text far down, the same text
    // after the rows were turned round, the first of two rows of that text, no row at all, and
    // the first of the two again once the same rows were looked up more than once.
    for (const int expected : {7, 199, 2, 161, 0, 161}) {
        ASSERT_TRUE(ui::post(win, ui::Event{EventKind::User}));
        op.waitIdle();
        // Tracing each step: FILA 7 is row 7 and FILA 199 is row 199 of upwards. Reversed, FILA
        // 199 becomes row 2. FILA 40 is row 161 and also row 201, and the first one wins. FILA 201
        // matches no row, giving 0, and FILA 40 gives 161 again.
        EXPECT_EQ(op.control(win, "?D").selected, expected);
    }
}

// Entries belong to tabs and tabs belong to the sheet, and only the selected tab's controls are
// visible. Choosing tab 2 hides ?CODE, shows ?NAME and moves the focus to ?NAME.
TEST_F(UiTest, SheetShowsTheControlsOfItsSelectedTab) {
    startWindow(log, WindowKind::Dialog, "Hojas", [](ui::Window& w) {
        const int sheet = w.add(ControlType::Sheet, "?CURRENTTAB", {0, 0, 100, 80}).number();
        const int tab1 = w.add(ControlType::Tab, "?TAB1", {}, "Cod", sheet).number();
        const int tab2 = w.add(ControlType::Tab, "?TAB2", {}, "Descripcion", sheet).number();
        w.add(ControlType::Entry, "?CODE", {4, 20, 30, 10}, "", tab1);
        w.add(ControlType::Entry, "?NAME", {4, 20, 60, 10}, "", tab2);
        w.add(ControlType::Button, "?CLOSE", {4, 90, 40, 14}, "&Cerrar");
    });
    const ui::WindowId win = op.waitForWindow("Hojas");
    EXPECT_TRUE(op.control(win, "?CODE").visible);
    EXPECT_FALSE(op.control(win, "?NAME").visible);
    EXPECT_EQ(op.focus(win), op.control(win, "?CODE").number);
    op.pick(win, "?CURRENTTAB", 2);
    EXPECT_EQ(op.control(win, "?CURRENTTAB").choice, 2);
    EXPECT_FALSE(op.control(win, "?CODE").visible);
    EXPECT_TRUE(op.control(win, "?NAME").visible);
    EXPECT_EQ(op.focus(win), op.control(win, "?NAME").number) << "the focus leaves the hidden tab";
    EXPECT_TRUE(log.contains("NewSelection ?CURRENTTAB"));
    // ui::windowView, read separately from op, also has ?CODE hidden.
    EXPECT_EQ(ui::windowView(win)->control("?CODE")->visible, false);
}

}  // namespace
}  // namespace uitest
