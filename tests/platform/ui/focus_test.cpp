// Focus, tab order and the keys the runtime handles itself.
#include "ui_test_support.h"

namespace uitest {
namespace {

using ui::ControlType;
using ui::EventKind;
using ui::WindowKind;

class TabOrder : public UiTest {
protected:
    ui::WindowId open() {
        startWindow(log, WindowKind::MdiFrame, "Orden de tabulacion", [](ui::Window& w) {
            const int bar = w.add(ControlType::Toolbar, "?TOOLBAR1").number();
            w.add(ControlType::Button, "?TOOL", {}, "tool", bar);
            w.add(ControlType::Prompt, "?PROMPT", {0, 0, 20, 10}, "&A:");
            w.add(ControlType::Entry, "?A", {20, 0, 20, 10});
            w.add(ControlType::Entry, "?SKIPPED", {20, 12, 20, 10}).skip();
            w.add(ControlType::Entry, "?DISABLED", {20, 24, 20, 10}).disable();
            w.add(ControlType::Button, "?HIDDEN", {20, 36, 20, 10}).hide();
            const int group = w.add(ControlType::Group, "?GROUP", {0, 48, 100, 40}).number();
            w.add(ControlType::List, "?L", {4, 52, 60, 30}, "", group).items("x|y");
            w.add(ControlType::Button, "?F", {0, 90, 40, 14}, "&F");
        });
        return op.waitForWindow("Orden de tabulacion");
    }
};

TEST_F(TabOrder, SkipsWhatCannotTakeTheFocus) {
    const ui::WindowId win = open();
    struct Case {
        const char* from;
        const char* next;
        const char* previous;
    };
    const Case cases[] = {{"?A", "?L", "?F"}, {"?L", "?F", "?A"}, {"?F", "?A", "?L"}};
    for (const Case& c : cases) {
        op.select(win, c.from);
        ASSERT_EQ(op.focus(win), op.control(win, c.from).number) << c.from;
        op.key(win, ui::key::Tab);
        EXPECT_EQ(op.focus(win), op.control(win, c.next).number) << "Tab from " << c.from;
        op.select(win, c.from);
        op.key(win, ui::key::ShiftTab);
        EXPECT_EQ(op.focus(win), op.control(win, c.previous).number) << "Shift+Tab from " << c.from;
    }
    const int before = op.focus(win);
    op.select(win, "?SKIPPED");
    EXPECT_EQ(op.focus(win), before) << "a control that is no tab stop cannot be selected by the operator";
}

TEST_F(TabOrder, WindowReportsItsTabStopsToTheProgram) {
    std::atomic<int> next{-1}, previous{-1}, fromList{-1};
    std::atomic<int> a{0}, l{0}, f{0};
    ui::start([&] {
        ui::Window w(WindowKind::Dialog, "Informe");
        a = w.add(ControlType::Entry, "?A", {0, 0, 20, 10}).number();
        w.add(ControlType::String, "?S", {0, 12, 20, 10}, "texto");
        l = w.add(ControlType::List, "?L", {0, 24, 20, 30}).number();
        f = w.add(ControlType::Button, "?F", {0, 60, 20, 10}).number();
        w.open();
        next = w.nextTabStop();
        previous = w.previousTabStop();
        fromList = w.nextTabStop(l);
    });
    op.waitAllEnded();
    EXPECT_EQ(next, l);
    EXPECT_EQ(previous, f);
    EXPECT_EQ(fromList, f);
}

struct KeyCase {
    const char* name;
    ControlType type;
    bool multiLine;
    int key;
    std::vector<std::string> events;  // after the control is selected
    std::string text;                 // the control's text afterwards
};

class DefaultKeys : public UiTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(DefaultKeys, KeyInTheFocusedControl) {
    const KeyCase c = GetParam();
    startWindow(log, WindowKind::Dialog, "Teclas", [&](ui::Window& w) {
        w.add(ControlType::Entry, "?FIRST", {0, 0, 20, 10});
        auto ctl = w.add(c.type, "?C", {0, 12, 60, 30}, c.type == ControlType::Button ? "&Go" : "");
        if (c.type == ControlType::Text || c.type == ControlType::RichText) ctl.singleLine(!c.multiLine);
        if (c.type == ControlType::List) ctl.items("a|b");
        w.add(ControlType::Entry, "?LAST", {0, 50, 20, 10});
    });
    const ui::WindowId win = op.waitForWindow("Teclas");
    op.select(win, "?C");
    log.clear();
    op.key(win, c.key);
    EXPECT_EQ(log.lines(), c.events);
    EXPECT_EQ(op.text(win, "?C"), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DefaultKeys,
    ::testing::Values(
        KeyCase{"EnterPressesButton", ControlType::Button, false, ui::key::Enter, {"Accepted ?C"}, "&Go"},
        KeyCase{"SpacePressesButton", ControlType::Button, false, ui::key::Space, {"Accepted ?C"}, "&Go"},
        KeyCase{"ArrowsDoNothingOnAButton", ControlType::Button, false, ui::key::Down, {}, "&Go"},
        KeyCase{"EnterAcceptsAnEntryInPlace", ControlType::Entry, false, ui::key::Enter, {"Accepted ?C"}, ""},
        KeyCase{"EnterAcceptsAList", ControlType::List, false, ui::key::Enter, {"Accepted ?C"}, ""},
        KeyCase{"DownMovesInAList", ControlType::List, false, ui::key::Down, {"NewSelection ?C"}, ""},
        KeyCase{"EnterBreaksTheLineInMultiLineText", ControlType::Text, true, ui::key::Enter, {}, "\r\n"},
        KeyCase{"ShiftEnterBreaksTheLineInMultiLineText", ControlType::Text, true, ui::key::ShiftEnter, {}, "\r\n"},
        KeyCase{"ShiftEnterDoesNothingInSingleLineText", ControlType::Text, false, ui::key::ShiftEnter, {}, ""},
        KeyCase{"ShiftKeyAloneDoesNothing", ControlType::Entry, false, ui::key::Shift | ui::key::ShiftKey, {}, ""},
        KeyCase{"LettersAreTyped", ControlType::Entry, false, 'A', {}, "a"},
        KeyCase{"TabMovesOn", ControlType::Text, false, ui::key::Tab, {"Selected ?LAST"}, ""}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(UiTest, ProgramSelectAcceptsTheEntryItLeaves) {
    startWindow(
        log, WindowKind::Dialog, "Seleccionar",
        [](ui::Window& w) {
            w.add(ControlType::Entry, "?A", {0, 0, 20, 10}).alert(249, ui::key::Tab);
            w.add(ControlType::Entry, "?B", {0, 12, 20, 10});
            w.add(ControlType::Entry, "?C", {0, 24, 20, 10});
        },
        [](ui::Window& w, const ui::Event& e) {
            // Tab is alerted on ?A: the program moves the focus itself, past ?B.
            if (e.kind == EventKind::AlertKey && e.key == ui::key::Tab) w.select("?C");
        });
    const ui::WindowId win = op.waitForWindow("Seleccionar");
    op.type(win, "?A", "12");
    const auto lines = log.lines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()),
              (std::vector<std::string>{"AlertKey ?A Tab", "Accepted ?A", "Selected ?C"}));
    EXPECT_EQ(op.focus(win), op.control(win, "?C").number);
}

}  // namespace
}  // namespace uitest
