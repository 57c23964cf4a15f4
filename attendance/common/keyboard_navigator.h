// The keyboard navigator: Enter and the arrow keys move the focus between a window's controls
// the way Tab and Shift+Tab do, so that a form can be filled with Enter and the arrows alone.
//
// Every window procedure of the program owns one through its base (window_procedure.h), which
// initialises it once the window has opened and its components have installed their alert
// keys, and offers it every event before any other handling; an event the navigator handled
// goes no further.
#pragma once

#include <cstdint>

#include "platform/core/queue.h"
#include "platform/ui/window.h"

namespace attendance {

class KeyboardNavigator {
public:
    // The alert slots the navigator writes.
    static constexpr int kTabSlot = 249;
    static constexpr int kShiftTabSlot = 250;
    static constexpr int kFirstSlot = 251;
    static constexpr int kLastSlot = 255;
    // The Shift key itself with the Shift bit, pressed after a Shift+Enter.
    static constexpr int kShiftKeyWithShift = 0x110;

    explicit KeyboardNavigator(ui::Window& window);
    virtual ~KeyboardNavigator();
    KeyboardNavigator(const KeyboardNavigator&) = delete;
    KeyboardNavigator& operator=(const KeyboardNavigator&) = delete;

    // Installs the alert keys on every control of the window by its type; with
    // `skipLeftRight` lists keep Left and Right for themselves. Events are handled from now on.
    virtual void Init(bool skipLeftRight);
    // True (1) when the current event of the window was the navigator's to handle; the caller
    // then drops the event.
    virtual bool TakeEvent();

    // Controls the navigator leaves alone (before Init).
    void exclude(int control);
    // After `control` the focus goes to `next`, and back from `next` to `control` (before Init).
    void setNextTabStop(int control, int next);
    bool initialised() const { return INITED != 0; }

private:
    bool excluded(int control);
    // The explicit successor of `control` (its entry's NEXTCT), or its predecessor (the CT of
    // the entry whose NEXTCT it is); 0 when it has none.
    int successorOf(int control);
    int predecessorOf(int control);
    void press(int keyCode);

    ui::Window& window_;
    core::Queue EXCLUDEDCONTROL{{{"CT", core::FieldType::Short}}};
    core::Queue NEXTTABSTOPCONTROLQ{{{"CT", core::FieldType::Long}, {"NEXTCT", core::FieldType::Long}}};
    std::uint8_t INITED = 0;
};

}  // namespace attendance
