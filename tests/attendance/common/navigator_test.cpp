// The keyboard navigator on a window with one control of each kind: which keys move the focus,
// which keep their own meaning, and the navigator's exclusions and explicit successors.
#include "attendance/common/keyboard_navigator.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/ui/headless.h"
#include "platform/ui/keys.h"
#include "platform/ui/operator.h"
#include "platform/ui/runtime.h"
#include "platform/ui/window_manager.h"

namespace attendance {
namespace {

namespace key = ui::key;
using ui::ControlType;

// Each field is one thing a test can vary when it opens the form. The defaults give a navigator
// that is initialised with no exclusions, no explicit successors and no alerts from other parts of
// the window.
struct Options {
    // When false, the form never calls Init, so only the alerts in ownAlerts act on the keys;
    // NothingIsHandledBeforeInit relies on this.
    bool init = true;
    // Passed straight to Init. When true, lists keep Left and Right for themselves, as
    // ListsKeepLeftAndRightWhenAsked checks.
    bool skipLeftRight = false;
    // Control ids that init turns into numbers and hands to exclude before the window opens.
    std::vector<std::string> excluded;
    // Pairs of (control, next control) for setNextTabStop, given as ids and turned into numbers in
    // init.
    std::vector<std::pair<std::string, std::string>> successors;
    // Alerts some other part of the window installs: control, slot, key.
    std::vector<std::tuple<std::string, int, int>> ownAlerts;
};

// Lines written on the form's thread, which ui::start runs, and read on the test thread, so every
// access holds the mutex.
class Log {
public:
    void add(std::string s) {
        std::lock_guard g(mutex_);
        lines_.push_back(std::move(s));
    }
    // Returns everything logged so far and leaves the log empty, so each check sees only what
    // happened since the last take.
    std::vector<std::string> take() {
        std::lock_guard g(mutex_);
        // Reading and clearing happen under one lock, so a line added at the same moment is kept
        // for the next take and never lost.
        return std::exchange(lines_, {});
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// A form with every kind of control the navigator knows, in this tab order.
class Form : public ui::WindowManager {
public:
    // The options are copied into the form, but the log is only referenced, so the log must
    // outlive the form's run; the fixture's log does.
    Form(const Options& o, Log& log) : WindowManager(window_), options_(o), log_(log) {}

    // The base init runs first so the response starts as cancelled. The controls are added in the
    // tab order that the key tables rely on. Exclusions, successors and foreign alerts are set
    // before the window opens. Init runs last, once the window is open.
    core::Level init() override {
        WindowManager::init();
        ui::Window& w = window_;
        w.at({0, 0, 240, 200});
        w.add(ControlType::Entry, "?E1", {4, 4, 60, 10});
        w.add(ControlType::Entry, "?E2", {4, 18, 60, 10});
        w.add(ControlType::Button, "?B1", {4, 32, 40, 14}, "&Aceptar");
        // The list starts on row 1. KeyTable reads the selected row just before each key, so its
        // Up and Down checks work whatever row an earlier case left selected.
        w.add(ControlType::List, "?L1", {4, 50, 80, 40}).items("uno|dos|tres").selected(1);
        // A multi-line box, which keeps Enter, Up and Down. ?T2 below is single-line and moves on
        // like an entry.
        w.add(ControlType::Text, "?T1", {90, 4, 80, 30}).singleLine(false);
        w.add(ControlType::Text, "?T2", {90, 38, 80, 10}).singleLine(true);
        w.add(ControlType::Check, "?C1", {90, 52, 60, 10}, "&Activo");
        w.add(ControlType::Combo, "?CB", {90, 66, 60, 10}).items("a|b");
        // The spin box runs from 0 to 9 and starts at "5", so Up from ?S1 is expected to give "6".
        w.add(ControlType::Spin, "?S1", {90, 80, 40, 10}).range(0, 9).text("5");
        w.add(ControlType::Entry, "?E3", {90, 94, 60, 10});
        w.add(ControlType::Radio, "?R1", {90, 108, 60, 10}, "&Uno");
        w.add(ControlType::DropList, "?DL", {90, 122, 60, 10}).items("x|y");
        for (const auto& id : options_.excluded) navigator_.exclude(w.number(id));
        for (const auto& [a, b] : options_.successors) navigator_.setNextTabStop(w.number(a), w.number(b));
        // Alerts installed as another part of the window would install them, in the given slot, so
        // a test can check whether the navigator leaves them alone or takes them.
        for (const auto& [id, slot, k] : options_.ownAlerts) w.control(id).alert(slot, k);
        w.open();
        setAlerts();
        if (options_.init) navigator_.Init(options_.skipLeftRight);
        return core::Level::Benign;
    }

    // The navigator sees each event first. When it handles the event, the form returns Notify
    // without logging anything, which is why key cases that only move the focus expect an empty
    // `reached`. Otherwise Accepted and AlertKey events are logged as "<event> <control id>", with
    // the key name added for alerts (for example "AlertKey ?E1 Down"), and the base manager
    // dispatches them.
    core::Level takeEvent() override {
        if (navigator_.TakeEvent()) return core::Level::Notify;
        const ui::Event& e = event();
        if (e.kind == ui::EventKind::Accepted || e.kind == ui::EventKind::AlertKey) {
            std::string line = std::string(ui::eventName(e.kind)) + " " + window_.control(e.control).id();
            if (e.kind == ui::EventKind::AlertKey) line += " " + key::name(e.key);
            log_.add(line);
        }
        return WindowManager::takeEvent();
    }

private:
    ui::Window window_{ui::WindowKind::Dialog, "Navegador"};
    const Options options_;
    Log& log_;
    KeyboardNavigator navigator_{window_};
};

// The fixture gives each test a headless session and an operator that drives the form from the
// test thread while the form runs on a thread of its own.
class Navigator : public ::testing::Test {
protected:
    // Starts the form on a program thread and waits for its caption. It then drops whatever the
    // opening logged, so every test begins with an empty log.
    ui::WindowId open(const Options& o) {
        // The options are captured by value, so the thread keeps its own copy after open returns.
        ui::start([this, o] { Form(o, log).run(); });
        const ui::WindowId w = op.waitForWindow("Navegador");
        log.take();
        return w;
    }
    int number(ui::WindowId w, const char* id) { return op.control(w, id).number; }
    // Returns the id of the focused control, or an empty string when the view has no control at
    // the focus number.
    std::string focused(ui::WindowId w) {
        const ui::WindowView v = op.view(w);
        const ui::ControlView* c = v.control(v.focus);
        return c ? c->id : "";
    }

    Log log;
    ui::HeadlessSession session;
    ui::Operator op{&session.frontEnd()};
};

// One row of a key table: select `from`, press `key`, then expect the focus on `to` and exactly
// the lines in `reached` in the log.
struct KeyCase {
    const char* from;
    int key;
    const char* to;              // where the focus is afterwards
    std::vector<std::string> reached;  // what reached the window's own handler
};


// The tab order is ?E1 ?E2 ?B1 ?L1 ?T1 ?T2 ?C1 ?CB ?S1 ?E3 ?R1 ?DL. Enter from ?DL wraps round to
// ?E1, and Left from ?L1 goes back to ?B1.
TEST_F(Navigator, KeyTable) {
    const ui::WindowId w = open({});
    const std::vector<KeyCase> cases = {
        {"?E1", key::Enter, "?E2", {}},
        {"?E2", key::Up, "?E1", {}},
        {"?E1", key::Down, "?E2", {}},
        {"?E2", key::ShiftTab, "?E1", {}},
        // A button keeps Enter, which presses it; the arrows move on.
        {"?B1", key::Enter, "?B1", {"Accepted ?B1"}},
        {"?B1", key::Down, "?L1", {}},
        {"?B1", key::Right, "?L1", {}},
        {"?B1", key::Up, "?E2", {}},
        {"?B1", key::Left, "?E2", {}},
        // A list keeps Up and Down for its rows; Enter, Left and Right move on.
        {"?L1", key::Down, "?L1", {}},
        {"?L1", key::Up, "?L1", {}},
        {"?L1", key::Enter, "?T1", {}},
        {"?L1", key::Left, "?B1", {}},
        {"?L1", key::Right, "?T1", {}},
        // A multi-line text box keeps its lines: Enter is a new line, Up and Down stay.
        {"?T1", key::Enter, "?T1", {}},
        {"?T1", key::Down, "?T1", {}},
        {"?T1", key::Up, "?T1", {}},
        {"?T2", key::Enter, "?C1", {}},
        {"?T2", key::Down, "?C1", {}},
        {"?T2", key::Up, "?T1", {}},
        {"?C1", key::Enter, "?CB", {}},
        {"?C1", key::Up, "?T2", {}},
        {"?C1", key::Right, "?CB", {}},
        {"?CB", key::Enter, "?S1", {}},
        {"?S1", key::Enter, "?E3", {}},
        {"?S1", key::Up, "?S1", {}},
        {"?E3", key::Enter, "?R1", {}},
        {"?R1", key::Enter, "?DL", {}},
        {"?DL", key::Enter, "?E1", {}},
        {"?DL", key::Left, "?R1", {}},
    };
    // Each case selects its starting control first, because the previous case may have left the
    // focus elsewhere. It also records the list row and spin text before the key, so the keys that
    // stay in their control can be checked against them.
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + key::name(c.key));
        op.select(w, c.from);
        // Selecting a control can accept the one that is left, and that line must not count
        // against the case.
        log.take();  // a changed control accepted on the way
        const int selected = op.control(w, "?L1").selected;
        const std::string spin = op.text(w, "?S1");
        op.key(w, c.key);
        EXPECT_EQ(focused(w), c.to);
        EXPECT_EQ(log.take(), c.reached);
        // What the keys that stay did in their control.
        const std::string from = c.from;
        // For the keys that stay, the focus check alone cannot tell whether the control used the
        // key. So each one's own effect is checked: the list row moves by one, the multi-line box
        // gets a line break, and the spin value goes up by one.
        if (from == "?L1" && c.key == key::Down) {
            EXPECT_EQ(op.control(w, "?L1").selected, selected + 1);
        } else if (from == "?L1" && c.key == key::Up) {
            EXPECT_EQ(op.control(w, "?L1").selected, selected - 1);
        } else if (from == "?T1" && c.key == key::Enter) {
            // ?T1 has no text of its own and no earlier case types into it, so the Enter leaves
            // exactly one CR LF.
            EXPECT_EQ(op.text(w, "?T1"), "\r\n");
        } else if (from == "?S1" && c.key == key::Up) {
            EXPECT_EQ(op.text(w, "?S1"), std::to_string(std::stoi(spin) + 1));
        }
    }
}

// The alert slots as installed, per kind of control.
TEST_F(Navigator, SlotsByControlType) {
    // Each control's alerts are reported as a map from slot to key, and the whole map is compared.
    // A slot that is missing or extra fails the check, not only a wrong key.
    const ui::WindowId w = open({});
    using Slots = std::map<int, int>;
    const std::vector<std::pair<const char*, Slots>> expected = {
        {"?E1", {{253, key::Down}, {254, key::Enter}, {255, key::Up}}},
        {"?B1", {{252, key::Up}, {253, key::Down}, {254, key::Right}, {255, key::Left}}},
        {"?L1", {{253, key::Enter}, {254, key::Right}, {255, key::Left}}},
        {"?T1", {{254, key::Enter}}},
        {"?T2", {{253, key::Down}, {254, key::Enter}, {255, key::Up}}},
        {"?C1", {{251, key::Enter}, {252, key::Up}, {253, key::Down}, {254, key::Right}, {255, key::Left}}},
        {"?CB", {{255, key::Enter}}},
        {"?S1", {{254, key::Enter}}},
        {"?R1", {{251, key::Enter}}},
        {"?DL", {{253, key::Enter}, {254, key::Right}, {255, key::Left}}},
    };
    for (const auto& [id, slots] : expected) EXPECT_EQ(op.control(w, id).alerts, slots) << id;
}

// With skipLeftRight, the list's alerts shrink to Enter alone in slot 253. Left then stays in the
// list, while Enter still moves on to ?T1.
TEST_F(Navigator, ListsKeepLeftAndRightWhenAsked) {
    Options o;
    o.skipLeftRight = true;
    const ui::WindowId w = open(o);
    EXPECT_EQ(op.control(w, "?L1").alerts, (std::map<int, int>{{253, key::Enter}}));
    op.select(w, "?L1");
    op.key(w, key::Left);
    EXPECT_EQ(focused(w), "?L1");
    op.key(w, key::Enter);
    EXPECT_EQ(focused(w), "?T1");
}

// Without Init, the only alert on ?E1 is its own slot 10 for Down. Down reaches the form as that
// alert, and the focus does not move.
TEST_F(Navigator, NothingIsHandledBeforeInit) {
    Options o;
    o.init = false;
    o.ownAlerts = {{"?E1", 10, key::Down}};
    const ui::WindowId w = open(o);
    op.select(w, "?E1");
    op.key(w, key::Down);
    EXPECT_EQ(focused(w), "?E1");
    EXPECT_EQ(log.take(), (std::vector<std::string>{"AlertKey ?E1 Down"}));
}

// An excluded control gets none of the navigator's slots; only its own slot 10 for Up is left. Up
// reaches the form as an alert and the focus stays. Down is not alerted at all, so the entry keeps
// it.
TEST_F(Navigator, ExcludedControlsAreLeftAlone) {
    Options o;
    o.excluded = {"?E2"};
    o.ownAlerts = {{"?E2", 10, key::Up}};
    const ui::WindowId w = open(o);
    EXPECT_EQ(op.control(w, "?E2").alerts, (std::map<int, int>{{10, key::Up}}));
    op.select(w, "?E2");
    op.key(w, key::Up);
    EXPECT_EQ(focused(w), "?E2");
    EXPECT_EQ(log.take(), (std::vector<std::string>{"AlertKey ?E2 Up"}));
    op.key(w, key::Down);  // not alerted: the entry's own keys
    EXPECT_EQ(focused(w), "?E2");
}

// The explicit successor makes the navigator alert Tab on ?E1 and Shift+Tab on ?E3 in its own
// slots. Tab then jumps from ?E1 to ?E3 past the controls in between, and Shift+Tab comes back.
// ?E2 keeps the plain order. On ?T2, a Tab that another part of the window alerts in slot 10 is
// still taken by the navigator, which moves on to ?C1 and logs nothing.
TEST_F(Navigator, ExplicitSuccessorAndAlertedTab) {
    Options o;
    o.successors = {{"?E1", "?E3"}};
    o.ownAlerts = {{"?T2", 10, key::Tab}};
    const ui::WindowId w = open(o);
    EXPECT_EQ(op.control(w, "?E1").alerts.at(KeyboardNavigator::kTabSlot), key::Tab);
    EXPECT_EQ(op.control(w, "?E3").alerts.at(KeyboardNavigator::kShiftTabSlot), key::ShiftTab);
    const std::vector<KeyCase> cases = {
        {"?E1", key::Tab, "?E3", {}},
        {"?E3", key::ShiftTab, "?E1", {}},
        {"?E1", key::Enter, "?E3", {}},   // the pressed Tab comes back as an alert
        {"?E3", key::Up, "?E1", {}},      // and so does the pressed Shift+Tab
        {"?E2", key::ShiftTab, "?E1", {}},
        // Tab alerted by another part of the window: the navigator takes it and moves on.
        {"?T2", key::Tab, "?C1", {}},
    };
    // This loop is the same as KeyTable's, without the checks on what the keys did inside their
    // control.
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + key::name(c.key));
        op.select(w, c.from);
        log.take();
        op.key(w, c.key);
        EXPECT_EQ(focused(w), c.to);
        EXPECT_EQ(log.take(), c.reached);
    }
}

}  // namespace
}  // namespace attendance
