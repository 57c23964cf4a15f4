/*
 * Keeps two queues, filled before Init(): the controls to leave alone and the explicit tab links.
 * Init() installs alert keys by control type, plus a Tab/Shift+Tab pair for each link. TakeEvent()
 * turns an alerted key into a focus change or into synthetic key presses, which come back through
 * the window's events.
 */
#include "attendance/common/keyboard_navigator.h"

#include "platform/ui/keys.h"

namespace attendance {

using ui::ControlType;
namespace key = ui::key;

KeyboardNavigator::KeyboardNavigator(ui::Window& window) : window_(window) {}

KeyboardNavigator::~KeyboardNavigator() {
    EXCLUDEDCONTROL.free();
    NEXTTABSTOPCONTROLQ.free();
}

// A control is queued at most once, so a repeated exclude() adds nothing.
void KeyboardNavigator::exclude(int control) {
    if (excluded(control)) return;
    EXCLUDEDCONTROL.set(1, core::Value{std::int64_t{control}});
    EXCLUDEDCONTROL.add();
}

// Both directions come from this one entry: successorOf() matches CT and predecessorOf() matches
// NEXTCT.
void KeyboardNavigator::setNextTabStop(int control, int next) {
    NEXTTABSTOPCONTROLQ.set(1, core::Value{std::int64_t{control}});
    NEXTTABSTOPCONTROLQ.set(2, core::Value{std::int64_t{next}});
    NEXTTABSTOPCONTROLQ.add();
}

// A getByValue() result of 0 counts as a match here, so a control is excluded exactly when an
// entry with its number exists.
bool KeyboardNavigator::excluded(int control) {
    // CT is a USHORT: the control number as the queue keeps it.
    return EXCLUDEDCONTROL.getByValue(1, core::Value{std::int64_t{control}}) == 0;
}

int KeyboardNavigator::successorOf(int control) {
    // On a match the entry's other field is read. With no match the result is 0, which callers
    // take as no link, so a link to control 0 reads as none.
    if (NEXTTABSTOPCONTROLQ.getByValue(1, core::Value{std::int64_t{control}}) != 0) return 0;
    return static_cast<int>(NEXTTABSTOPCONTROLQ.integer(2));
}

int KeyboardNavigator::predecessorOf(int control) {
    if (NEXTTABSTOPCONTROLQ.getByValue(2, core::Value{std::int64_t{control}}) != 0) return 0;
    return static_cast<int>(NEXTTABSTOPCONTROLQ.integer(1));
}

void KeyboardNavigator::press(int keyCode) {
    // Pressed keys arrive later as the operator's keystrokes would: a Tab moves the focus by
    // the window's tab order, or comes back here when Tab is alerted on the focused control.
    window_.pressKey(keyCode);
}

void KeyboardNavigator::Init(bool skipLeftRight) {
    const int first = window_.firstField();
    const int last = window_.lastField();
    // The n > 0 test ends the loop at once when first is 0 or less.
    for (int n = first; n <= last && n > 0; ++n) {
        ui::ControlRef c = window_.control(n);
        if (!c.exists()) continue;
        const bool singleLine = static_cast<const ui::ControlRef&>(c).singleLine();
        if (!excluded(n)) {
            // Slots 251 to 255, in order; 0 leaves a slot alone.
            int slots[5] = {0, 0, 0, 0, 0};
            // For example, a single-line Text control gets Down in slot 253, Enter in 254 and Up
            // in 255. A multi-line one gets only Enter in 254, so its arrows are not alerted.
            switch (c.type()) {
                case ControlType::Text:
                case ControlType::RichText:
                    if (singleLine) slots[2] = key::Down;
                    slots[3] = key::Enter;
                    if (singleLine) slots[4] = key::Up;
                    break;
                case ControlType::Spin:
                    slots[3] = key::Enter;
                    break;
                case ControlType::Entry:
                    slots[2] = key::Down;
                    slots[3] = key::Enter;
                    slots[4] = key::Up;
                    break;
                case ControlType::DropCombo:
                case ControlType::Combo:
                    slots[4] = key::Enter;
                    break;
                case ControlType::List:
                case ControlType::DropList:
                    slots[2] = key::Enter;
                    // With skipLeftRight a list keeps Left and Right. Navigated always passes
                    // false.
                    if (!skipLeftRight) {
                        slots[3] = key::Right;
                        slots[4] = key::Left;
                    }
                    break;
                case ControlType::Button:
                    slots[1] = key::Up;
                    slots[2] = key::Down;
                    slots[3] = key::Right;
                    slots[4] = key::Left;
                    break;
                case ControlType::Radio:
                    slots[0] = key::Enter;
                    break;
                case ControlType::Check:
                    slots[0] = key::Enter;
                    slots[1] = key::Up;
                    slots[2] = key::Down;
                    slots[3] = key::Right;
                    slots[4] = key::Left;
                    break;
                default:
                    break;
            }
            for (int i = 0; i < 5; ++i)
                if (slots[i]) c.alert(kFirstSlot + i, slots[i]);
        }
        // A link alerts Tab on the control and Shift+Tab on its successor, so both keys come back
        // to TakeEvent() instead of following the window's own order.
        if (const int next = successorOf(n)) {
            c.alert(kTabSlot, key::Tab);
            window_.control(next).alert(kShiftTabSlot, key::ShiftTab);
        }
    }
    // This is set only after every control is done. Until then TakeEvent() declines every event.
    INITED = 1;
}

bool KeyboardNavigator::TakeEvent() {
    const ui::Event& e = window_.event();
    // Only alert-key events on controls that are not excluded are taken. Anything else returns
    // false, and the caller handles it.
    if (!INITED || !e.isFieldEvent() || e.kind != ui::EventKind::AlertKey || excluded(e.control)) return false;
    const ui::ControlRef c = window_.control(e.control);
    switch (e.key) {
        case key::Enter:
            // A single-line Text moves on with Tab, then Shift+Enter and the Shift key. A
            // multi-line Text or RichText gets the last two without the Tab.
            if (c.type() == ControlType::Text && c.singleLine()) {
                press(key::Tab);
                press(key::ShiftEnter);
                press(kShiftKeyWithShift);
            } else if (c.type() == ControlType::Text || c.type() == ControlType::RichText) {
                press(key::ShiftEnter);
                press(kShiftKeyWithShift);
            } else {
                press(key::Tab);
            }
            return true;
        case key::Up:
        case key::Left:
            press(key::ShiftTab);
            return true;
        case key::Down:
        case key::Right:
            press(key::Tab);
            return true;
        case key::ShiftTab:
            // Init() alerts Shift+Tab and Tab only for linked controls. The link's partner is
            // selected when there is one, else the window's neighbouring tab stop.
            if (const int ct = predecessorOf(e.control)) window_.select(ct);
            else window_.select(window_.previousTabStop(e.control));
            return true;
        case key::Tab:
            if (const int next = successorOf(e.control)) window_.select(next);
            else window_.select(window_.nextTabStop(e.control));
            return true;
        default:
            return false;
    }
}

}  // namespace attendance
