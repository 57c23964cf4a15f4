// Events that a window's accept loop delivers.
#pragma once

#include <string_view>

namespace ui {

enum class EventKind {
    None,
    // Control events (Event::control names the control).
    Accepted,      // the operator completed a control: left a changed entry, pressed a button;
                   // on a list, Event::code is kDoubleClicked when a double click accepted it
    NewSelection,  // a list, drop list, sheet or spin box moved to another row, tab or value
    Selected,      // the control got the focus
    Rejected,      // the text left in an entry does not read through its picture
    AlertKey,      // an alerted key was pressed (Event::key)
    ScrollUp,      // scroll requests of a list that its program pages itself
    ScrollDown,
    PageUp,
    PageDown,
    ScrollTop,
    ScrollBottom,
    ScrollDrag,     // the operator dragged the thumb of such a list to Event::code (0..100)
    HeaderPressed,  // a column header was clicked: Event::code the column, Event::key the
                    // modifiers held (key::Ctrl, key::Shift)
    ColumnResized,  // the operator changed the width of column Event::code
    ContextMenu,    // right click on a list (Event::code the row under the mouse, 0 none)
    MouseDown,      // a mouse button went down on a region that reacts to it: Event::code
                    // the button (mouse::Left, mouse::Right)
    // Window events (Event::control is 0).
    OpenWindow,
    CloseWindow,
    CloseDown,     // the program is closing: every window must close
    GainFocus,
    LoseFocus,
    Sized,
    Moved,
    Timer,
    // Posted by the program; Event::code tells them apart. May name a control.
    User,
};

std::string_view eventName(EventKind kind);

constexpr int kDoubleClicked = 1;

namespace mouse {
constexpr int Left = 1;
constexpr int Right = 2;
}  // namespace mouse

struct Event {
    EventKind kind = EventKind::None;
    int control = 0;  // control number; 0 for window events
    int key = 0;      // AlertKey: the key code
    int code = 0;     // User: the program's own code

    bool isFieldEvent() const { return control != 0; }
    friend bool operator==(const Event&, const Event&) = default;
};

}  // namespace ui
