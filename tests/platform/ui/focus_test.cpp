// Focus, tab order and the keys the runtime handles itself.
#include <string_view>

#include "platform/core/datetime.h"
#include "ui_test_support.h"

namespace uitest {
namespace {

using ui::ControlType;
using ui::EventKind;
using ui::WindowKind;

// Fixture whose open() builds one frame holding a toolbar button, a prompt, and entries that are
// skipped, disabled or hidden, plus a list inside a group; it waits for the window by its caption.
// The tests expect the Tab cycle to hold only ?A, ?L and ?F, so every other control here is passed
// over.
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
            // The group's number is the parent given to ?L: a list inside a group still takes the
            // focus in its turn.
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
    // Each row gives a start, where Tab lands and where Shift+Tab lands; the cycle wraps, so Tab
    // from ?F reaches ?A and Shift+Tab from ?A reaches ?F.
    const Case cases[] = {{"?A", "?L", "?F"}, {"?L", "?F", "?A"}, {"?F", "?A", "?L"}};
    for (const Case& c : cases) {
        op.select(win, c.from);
        // ASSERT rather than EXPECT, because the Tab checks mean nothing if the focus never
        // reached the starting control.
        ASSERT_EQ(op.focus(win), op.control(win, c.from).number) << c.from;
        op.key(win, ui::key::Tab);
        EXPECT_EQ(op.focus(win), op.control(win, c.next).number) << "Tab from " << c.from;
        // Selected again so that Shift+Tab starts from the same control as Tab did, not from where
        // Tab left the focus.
        op.select(win, c.from);
        op.key(win, ui::key::ShiftTab);
        EXPECT_EQ(op.focus(win), op.control(win, c.previous).number) << "Shift+Tab from " << c.from;
    }
    // ?SKIPPED was added with skip(): the operator's select must leave the focus where it was.
    const int before = op.focus(win);
    op.select(win, "?SKIPPED");
    EXPECT_EQ(op.focus(win), before) << "a control that is no tab stop cannot be selected by the operator";
}

TEST_F(TabOrder, WindowReportsItsTabStopsToTheProgram) {
    // Atomics, because the lambda writes them on the thread ui::start runs and the test reads them
    // only after waitAllEnded; the -1 starts cannot match a real control number.
    std::atomic<int> next{-1}, previous{-1}, fromList{-1};
    std::atomic<int> a{0}, l{0}, f{0};
    ui::start([&] {
        ui::Window w(WindowKind::Dialog, "Informe");
        a = w.add(ControlType::Entry, "?A", {0, 0, 20, 10}).number();
        w.add(ControlType::String, "?S", {0, 12, 20, 10}, "texto");
        l = w.add(ControlType::List, "?L", {0, 24, 20, 30}).number();
        f = w.add(ControlType::Button, "?F", {0, 60, 20, 10}).number();
        w.open();
        // The expectations put the starting point at ?A: the next stop passes over the String ?S
        // to reach ?L, and the previous one wraps round to ?F.
        next = w.nextTabStop();
        previous = w.previousTabStop();
        fromList = w.nextTabStop(l);
    });
    op.waitAllEnded();
    EXPECT_EQ(next, l);
    EXPECT_EQ(previous, f);
    EXPECT_EQ(fromList, f);
}

// One row of the key table: the control to build, whether Text or RichText is multi-line, the key
// sent, the exact log lines and the control's text afterwards.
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
        // Only a button gets the caption "&Go", which is why the button rows expect "&Go" as text
        // and all the others expect an empty text or what the key typed.
        auto ctl = w.add(c.type, "?C", {0, 12, 60, 30}, c.type == ControlType::Button ? "&Go" : "");
        // multiLine has effect only for Text and RichText; for the other types the flag is
        // ignored.
        if (c.type == ControlType::Text || c.type == ControlType::RichText) ctl.singleLine(!c.multiLine);
        if (c.type == ControlType::List) ctl.items("a|b");
        // ?LAST follows ?C, so the TabMovesOn row expects "Selected ?LAST"; ?FIRST keeps ?C from
        // being the first control.
        w.add(ControlType::Entry, "?LAST", {0, 50, 20, 10});
    });
    const ui::WindowId win = op.waitForWindow("Teclas");
    op.select(win, "?C");
    // Cleared after the select, so the events of the select itself are not compared; an empty
    // expected vector then means the key raised no event at all.
    log.clear();
    op.key(win, c.key);
    EXPECT_EQ(log.lines(), c.events);
    EXPECT_EQ(op.text(win, "?C"), c.text);
}

// The lambda turns each row's name into the test's name, so every name must be unique and a valid
// identifier. For example, 'A' is sent without Shift and gives "a".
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

// Types `text` key by key into the focused control, as the operator's keyboard does.
void typeKeys(ui::Operator& op, ui::WindowId win, std::string_view text) {
    // Digits are sent as their own codes, letters through key::letter with Shift added for
    // capitals, and anything else through key::character. For example, "07:30" sends '0', '7',
    // character(':'), '3', '0'.
    for (const char c : text) {
        if (c >= '0' && c <= '9') op.key(win, c);
        else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) op.key(win, (c >= 'A' && c <= 'Z' ? ui::key::Shift : 0) | ui::key::letter(c));
        else op.key(win, ui::key::character(static_cast<unsigned char>(c)));
    }
}

// An entry the focus comes to by the keyboard (or that the program selects) has its whole
// text selected: typing replaces it, as in desktop entry fields, instead of going after the old
// value ("17:00" and "09:15" giving "17:0009:15", refused). A click leaves the caret where it
// was put, which the headless front end takes as the end of the text.
TEST_F(UiTest, EnteringAnEntryByTheKeyboardSelectsItsText) {
    // The entries are bound to these variables through use(), so a value only reaches them once
    // the entry is accepted, which Tab does here.
    std::int64_t from = core::makeTime(8, 0);
    std::int64_t to = core::makeTime(17, 0);
    std::string name = "Ana";
    startWindow(log, WindowKind::Dialog, "Horario", [&](ui::Window& w) {
        w.add(ControlType::Entry, "?FROM", {0, 0, 30, 10}).picture("@t1").use(ui::use(from));
        w.add(ControlType::Entry, "?TO", {0, 12, 30, 10}).picture("@t1").use(ui::use(to));
        w.add(ControlType::Entry, "?NAME", {0, 24, 60, 10}).picture("@s20").use(ui::use(name));
        w.add(ControlType::Button, "?OK", {0, 40, 40, 14}, "&OK");
    });
    const ui::WindowId win = op.waitForWindow("Horario");
    ASSERT_EQ(op.focus(win), op.control(win, "?FROM").number);
    EXPECT_TRUE(op.view(win).focusSelectsText) << "the first entry opens selected";
    typeKeys(op, win, "07:30");
    op.key(win, ui::key::Tab);
    // 08:00 was replaced, not added to; appended, the text would not parse under @t1.
    EXPECT_EQ(from, core::makeTime(7, 30));
    EXPECT_EQ(op.focus(win), op.control(win, "?TO").number);
    EXPECT_TRUE(op.view(win).focusSelectsText);
    typeKeys(op, win, "09:15");
    EXPECT_EQ(op.text(win, "?TO"), "09:15");
    op.key(win, ui::key::Tab);
    EXPECT_EQ(to, core::makeTime(9, 15));
    // Appending to "17:00" would give "17:0009:15", which the picture refuses and logs as
    // "Rejected ?TO".
    EXPECT_FALSE(log.contains("Rejected ?TO"));

    // Backspace empties a selected text; Shift+Tab selects as Tab does.
    op.key(win, ui::key::Backspace);
    // Tab from ?TO took the focus to ?NAME with "Ana" selected; Backspace emptied it, so only
    // "Eva" is left.
    typeKeys(op, win, "Eva");
    op.key(win, ui::key::ShiftTab);
    EXPECT_EQ(core::clip(name), "Eva");
    EXPECT_EQ(op.focus(win), op.control(win, "?TO").number);
    // Typed without a colon, "1800" is still read as 18:00 under the @t1 picture.
    typeKeys(op, win, "1800");
    op.key(win, ui::key::Tab);
    EXPECT_EQ(to, core::makeTime(18, 0));

    // A click puts the caret in the text: what is typed goes where it stands.
    op.select(win, "?NAME");
    // op.select counts as a click: nothing is selected and the caret stands at the end, so the "s"
    // typed after it gives "Evas".
    EXPECT_FALSE(op.view(win).focusSelectsText);
    typeKeys(op, win, "s");
    op.key(win, ui::key::Tab);
    EXPECT_EQ(core::clip(name), "Evas");
}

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
    // The first two log lines are dropped before the comparison. The rest shows that w.select,
    // called while handling ?A's alerted Tab, accepts ?A before it selects ?C, so ?B is never
    // selected.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()),
              (std::vector<std::string>{"AlertKey ?A Tab", "Accepted ?A", "Selected ?C"}));
    EXPECT_EQ(op.focus(win), op.control(win, "?C").number);
}

}  // namespace
}  // namespace uitest
