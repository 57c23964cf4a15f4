// Message boxes: a request from a program thread that blocks it until the operator answers.
#pragma once

#include <string_view>

#include "platform/core/errors.h"
#include "platform/ui/types.h"

namespace ui {

// The standard buttons. A set of them is written Button::Yes | Button::No.
enum class Button : unsigned {
    Ok = 1,
    Yes = 2,
    No = 4,
    Cancel = 8,
    Abort = 16,
    Retry = 32,
    Ignore = 64,
    Help = 128,
};

struct Buttons {
    Buttons(Button b) : bits(static_cast<unsigned>(b)) {}
    explicit Buttons(unsigned b) : bits(b) {}
    unsigned bits;
};
inline Buttons operator|(Button a, Button b) { return Buttons(static_cast<unsigned>(a) | static_cast<unsigned>(b)); }
inline Buttons operator|(Buttons a, Button b) { return Buttons(a.bits | static_cast<unsigned>(b)); }

// Shows a box with buttons given by their labels, separated by '|' ("&Si|&No"); returns the
// 1-based number of the button pressed (the default button when the box is closed otherwise).
int message(std::string_view text, std::string_view caption = {}, Icon icon = Icon::None,
            std::string_view buttons = "&OK", int defaultButton = 1);

// Shows a box with standard buttons (in the order OK, Yes, No, Abort, Retry, Ignore, Cancel,
// Help); returns the button pressed.
Button message(std::string_view text, std::string_view caption, Icon icon, Buttons buttons, Button defaultButton);

class ControlRef;

// Tells the operator in a box why the text last typed into `control` was refused (the form a
// date or time is written in, the range a number must lie in), once: a refusal told is not
// told again. Nothing when nothing was refused.
void tellRefused(ControlRef control);

// Shows the error manager's messages as message boxes: notes and failures with an OK button,
// confirmations (level Cancel) with Yes and No, where Yes answers Benign and No Cancel.
void installErrorDisplay(core::ErrorManager& errors = core::appErrors());

// Shows `message` (when not empty) in a box captioned "Halt" with the stop icon, then ends the
// process with `exitCode`.
[[noreturn]] void halt(std::string_view message = {}, int exitCode = 0);

}  // namespace ui
