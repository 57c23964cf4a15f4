/*
 * Supplies the names used for control types, events and keys, and predicates that sort control
 * types by focus, text editing and rows. It also looks up controls in window views and builds Use
 * bindings. A Use ties a program variable to a control through a getter and a setter that capture
 * the variable by reference, with optional range limits checked by Use::accepts. Two row sources
 * end the file: one reads from a queue, the other from a fixed list of texts split at '|'. Rows in
 * both are numbered from 1, and a row out of range reads as empty text.
 */
#include <cstdint>
#include <cstdio>
#include <variant>

#include "platform/core/numbers.h"
#include "platform/core/picture.h"
#include "platform/ui/event.h"
#include "platform/ui/keys.h"
#include "platform/ui/row_source.h"
#include "platform/ui/types.h"
#include "platform/ui/use.h"
#include "platform/ui/view.h"
#include "platform/core/text.h"

namespace ui {

std::string_view typeName(ControlType t) {
    switch (t) {
        case ControlType::Entry: return "entry";
        case ControlType::Button: return "button";
        case ControlType::Check: return "check";
        case ControlType::List: return "list";
        case ControlType::Combo: return "combo";
        case ControlType::Spin: return "spin";
        case ControlType::Text: return "text";
        case ControlType::Radio: return "radio";
        case ControlType::DropList: return "droplist";
        case ControlType::DropCombo: return "dropcombo";
        case ControlType::RichText: return "richtext";
        case ControlType::Prompt: return "prompt";
        case ControlType::String: return "string";
        case ControlType::Sheet: return "sheet";
        case ControlType::Tab: return "tab";
        case ControlType::Group: return "group";
        case ControlType::Option: return "option";
        case ControlType::Panel: return "panel";
        case ControlType::Box: return "box";
        case ControlType::Line: return "line";
        case ControlType::Image: return "image";
        case ControlType::Progress: return "progress";
        case ControlType::Region: return "region";
        case ControlType::Menubar: return "menubar";
        case ControlType::Menu: return "menu";
        case ControlType::Item: return "item";
        case ControlType::Toolbar: return "toolbar";
        case ControlType::Help: return "help";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

// Types that can hold the input focus; every other type returns false.
bool takesFocus(ControlType t) {
    switch (t) {
        case ControlType::Entry:
        case ControlType::Button:
        case ControlType::Check:
        case ControlType::List:
        case ControlType::Combo:
        case ControlType::Spin:
        case ControlType::Text:
        case ControlType::Radio:
        case ControlType::DropList:
        case ControlType::DropCombo:
        case ControlType::RichText:
            return true;
        default:
            return false;
    }
}

// The focus types whose value is typed as text; Button, Check, List, Radio and DropList are
// excluded.
bool editsText(ControlType t) {
    switch (t) {
        case ControlType::Entry:
        case ControlType::Combo:
        case ControlType::Spin:
        case ControlType::Text:
        case ControlType::DropCombo:
        case ControlType::RichText:
            return true;
        default:
            return false;
    }
}

// The types whose contents come from a row source.
bool showsRows(ControlType t) {
    return t == ControlType::List || t == ControlType::DropList || t == ControlType::Combo ||
           t == ControlType::DropCombo;
}

std::string_view eventName(EventKind kind) {
    switch (kind) {
        case EventKind::None: return "None";
        case EventKind::Accepted: return "Accepted";
        case EventKind::NewSelection: return "NewSelection";
        case EventKind::Selected: return "Selected";
        case EventKind::Rejected: return "Rejected";
        case EventKind::AlertKey: return "AlertKey";
        case EventKind::ScrollUp: return "ScrollUp";
        case EventKind::ScrollDown: return "ScrollDown";
        case EventKind::PageUp: return "PageUp";
        case EventKind::PageDown: return "PageDown";
        case EventKind::ScrollTop: return "ScrollTop";
        case EventKind::ScrollBottom: return "ScrollBottom";
        case EventKind::ScrollDrag: return "ScrollDrag";
        case EventKind::HeaderPressed: return "HeaderPressed";
        case EventKind::ColumnResized: return "ColumnResized";
        case EventKind::ContextMenu: return "ContextMenu";
        case EventKind::MouseDown: return "MouseDown";
        case EventKind::OpenWindow: return "OpenWindow";
        case EventKind::CloseWindow: return "CloseWindow";
        case EventKind::CloseDown: return "CloseDown";
        case EventKind::GainFocus: return "GainFocus";
        case EventKind::LoseFocus: return "LoseFocus";
        case EventKind::Sized: return "Sized";
        case EventKind::Moved: return "Moved";
        case EventKind::Timer: return "Timer";
        case EventKind::User: return "User";
    }
    return "?";
}

// Modifiers come first, in the order Ctrl, Alt, Shift, so Ctrl and Shift with F5 give
// "Ctrl+Shift+F5". With the Char flag the base code is printed as a character, whatever its value.
std::string key::name(int code) {
    std::string s;
    if (code & Ctrl) s += "Ctrl+";
    if (code & Alt) s += "Alt+";
    if (code & Shift) s += "Shift+";
    const int b = base(code);
    if (code & Char) return s + static_cast<char>(b);
    switch (b) {
        case Backspace: return s + "BackSpace";
        case Tab: return s + "Tab";
        case Enter: return s + "Enter";
        case ShiftKey: return s + "Shift";
        case CtrlKey: return s + "Ctrl";
        case AltKey: return s + "Alt";
        case Esc: return s + "Esc";
        case Space: return s + "Space";
        case PgUp: return s + "PgUp";
        case PgDn: return s + "PgDn";
        case End: return s + "End";
        case Home: return s + "Home";
        case Left: return s + "Left";
        case Up: return s + "Up";
        case Right: return s + "Right";
        case Down: return s + "Down";
        case Insert: return s + "Ins";
        case Delete: return s + "Del";
        case Quote: return s + "'";
        default: break;
    }
    // Relies on F1 to F12 being consecutive codes: F1 + 4 gives "F5".
    if (b >= F1 && b <= F12) return s + "F" + std::to_string(b - F1 + 1);
    if ((b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')) return s + static_cast<char>(b);
    char buf[8];
    // Any other code prints as two or more hex digits, for example 200 as "#C8".
    std::snprintf(buf, sizeof buf, "#%02X", b);
    return s + buf;
}

// ---- Views ----------------------------------------------------------------------------------

const ControlView* WindowView::control(int number) const {
    // The first control with that number; nullptr when none has it.
    for (auto& c : controls)
        if (c.number == number) return &c;
    return nullptr;
}

const ControlView* WindowView::control(std::string_view id) const {
    // The comparison ignores case, so "?Name" finds a control whose id is "?NAME".
    const std::string wanted = core::upper(id);
    for (auto& c : controls)
        if (core::upper(c.id) == wanted) return &c;
    return nullptr;
}

// ---- Use variables --------------------------------------------------------------------------

// A use variable takes the number a text starts with, as the window runtime does ("12abc" into
// a LONG is 12).
std::int64_t toInteger(const core::Value& v) { return core::integerOf(v, core::NumberRule::Leading); }

// Uses the same leading-number rule as toInteger.
double toReal(const core::Value& v) { return core::realOf(v, core::NumberRule::Leading); }

std::string toText(const core::Value& v) { return core::plainText(v); }

// The lambdas hold a reference, so the variable must outlive the returned Use.
Use use(std::string& variable) {
    return Use([&variable] { return core::Value{variable}; },
               [&variable](const core::Value& v) { variable = toText(v); });
}

Use use(std::int64_t& variable) {
    return Use([&variable] { return core::Value{variable}; },
               [&variable](const core::Value& v) { variable = toInteger(v); });
}

Use use(std::int32_t& variable) {
    // The setter narrows with a plain cast. The within limits let accepts refuse values outside
    // the type's range before they get here.
    return Use([&variable] { return core::Value{static_cast<std::int64_t>(variable)}; },
               [&variable](const core::Value& v) { variable = static_cast<std::int32_t>(toInteger(v)); })
        .within(INT32_MIN, INT32_MAX);
}

Use use(std::int16_t& variable) {
    return Use([&variable] { return core::Value{static_cast<std::int64_t>(variable)}; },
               [&variable](const core::Value& v) { variable = static_cast<std::int16_t>(toInteger(v)); })
        .within(INT16_MIN, INT16_MAX);
}

Use use(std::uint8_t& variable) {
    return Use([&variable] { return core::Value{static_cast<std::int64_t>(variable)}; },
               [&variable](const core::Value& v) { variable = static_cast<std::uint8_t>(toInteger(v)); })
        .within(0, UINT8_MAX);
}

bool Use::accepts(const core::Value& v) const {
    // A Use without limits accepts everything.
    if (!limited_) return true;
    // A real is compared as it stands, so 255.5 is refused for a uint8_t, while the text "255abc"
    // reads as 255 through toInteger and is accepted.
    if (const auto* d = std::get_if<double>(&v)) return *d >= static_cast<double>(low_) && *d <= static_cast<double>(high_);
    const std::int64_t n = toInteger(v);
    return n >= low_ && n <= high_;
}

// A real variable gets no limits, so accepts takes any value.
Use use(double& variable) {
    return Use([&variable] { return core::Value{variable}; },
               [&variable](const core::Value& v) { variable = toReal(v); });
}

// ---- Row sources ----------------------------------------------------------------------------

core::Value QueueRows::cell(std::size_t row, int field) const {
    // An out-of-range row reads as empty text rather than failing.
    if (const core::Value* held = heldCell(row, field)) return *held;
    return core::Value{std::string()};
}

const core::Value* QueueRows::heldCell(std::size_t row, int field) const {
    // Rows run from 1 to records(), so 0 and anything past the end give nullptr. The field number
    // is passed on unchecked.
    if (row < 1 || row > queue_.records()) return nullptr;
    return &queue_.rowField(row, field);
}

// Passes the row number straight to the queue, without the range check heldCell makes.
const std::vector<core::Value>* QueueRows::heldRow(std::size_t row) const { return queue_.row(row); }

// Splits at every '|' and keeps empty pieces: "a||b" gives "a", "", "b", and "a|" gives "a", "".
// An empty string gives no rows at all.
FixedRows FixedRows::parse(const std::string& items) {
    std::vector<std::string> out;
    if (items.empty()) return FixedRows(out);
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = items.find('|', start);
        out.push_back(items.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return FixedRows(out);
}

core::Value FixedRows::cell(std::size_t row, int field) const {
    // Each item is a single field, so only field 1 exists; row 1 is items_[0].
    if (row < 1 || row > items_.size() || field != 1) return core::Value{std::string()};
    return core::Value{items_[row - 1]};
}

}  // namespace ui
