/*
 * Maps the fixed control numbers of the twelve standard buttons to ToolbarButton values and texts,
 * puts the buttons on a frame, and routes their Accepted events. On the frame's thread,
 * forwardToolbarToActive shows help itself or posts the press to the active window's thread. On
 * that thread, ToolbarManager::takeEvent passes it to the current target. The manager holds a list
 * of targets it does not own and one current target. The last target added becomes current, and
 * when the current one is removed the last remaining one takes over.
 */
#include "platform/ui/toolbar.h"

#include <algorithm>

#include "platform/ui/help.h"
#include "platform/ui/runtime.h"

namespace ui {

namespace {

struct ButtonText {
    const char* id;
    const char* icon;
    const char* tip;
};

// Indexed by the enum's value, so the rows must stay in the order of ToolbarButton.
constexpr ButtonText kButtons[kToolbarButtons] = {
    {"?Toolbar:Insert", "std:insert", "Insert a new record"},
    {"?Toolbar:Change", "std:change", "Change the selected record"},
    {"?Toolbar:Delete", "std:delete", "Delete the selected record"},
    {"?Toolbar:Top", "std:first", "Go to the first record"},
    {"?Toolbar:PageUp", "std:pageup", "Go to the previous page"},
    {"?Toolbar:Up", "std:up", "Go to the previous record"},
    {"?Toolbar:Locate", "std:locate", "Locate a record"},
    {"?Toolbar:Down", "std:down", "Go to the next record"},
    {"?Toolbar:PageDown", "std:pagedown", "Go to the next page"},
    {"?Toolbar:Bottom", "std:last", "Go to the last record"},
    {"?Toolbar:History", "std:history", "Restore the field from the last saved record"},
    {"?Toolbar:Help", "std:help", "Help on this window"},
};

}  // namespace

std::optional<ToolbarButton> toolbarButton(int control) {
    // Only kToolbarFirstControl to kToolbarFirstControl + 11 are buttons: 30004 gives 3, which is
    // First, and 30013 gives nullopt.
    if (control < kToolbarFirstControl || control >= kToolbarFirstControl + kToolbarButtons) return std::nullopt;
    return static_cast<ToolbarButton>(control - kToolbarFirstControl);
}

// No range check here, so `b` must be one of the twelve enumerators.
std::string_view toolbarTip(ToolbarButton b) { return kButtons[static_cast<int>(b)].tip; }

void addStandardToolbar(Window& frame, int toolbar) {
    for (int i = 0; i < kToolbarButtons; ++i) {
        const ButtonText& t = kButtons[i];
        // Control number first + i is the one toolbarButton maps back to enumerator i. The tip
        // text also serves as the status message.
        frame.addNumbered(kToolbarFirstControl + i, ControlType::Button, t.id, {}, {}, toolbar)
            .icon(t.icon)
            .tip(t.tip)
            .msg(t.tip);
    }
}

bool forwardToolbarToActive(const Event& event) {
    if (event.kind != EventKind::Accepted || !toolbarButton(event.control)) return false;
    // Help is the runtime's own: the active window's page, whatever that window handles.
    if (*toolbarButton(event.control) == ToolbarButton::Help) {
        showWindowHelp(activeWindow());
        return true;
    }
    const int active = activeThread();
    if (active == 0 || active == threadNumber()) return false;
    // A new event built only from the kind and control. The result of post is ignored, so this
    // returns true even when that thread has no open window.
    post(Event{EventKind::Accepted, event.control}, active);
    return true;
}

void ToolbarManager::addTarget(ToolbarTarget& target) {
    // A target is listed once; adding it again only makes it current without moving it in the
    // list.
    if (std::find(targets_.begin(), targets_.end(), &target) == targets_.end()) targets_.push_back(&target);
    current_ = &target;
}

void ToolbarManager::removeTarget(ToolbarTarget& target) {
    targets_.erase(std::remove(targets_.begin(), targets_.end(), &target), targets_.end());
    // Falls back to the most recently added target that is still listed, or to none.
    if (current_ == &target) current_ = targets_.empty() ? nullptr : targets_.back();
}

void ToolbarManager::setTarget(ToolbarTarget& target) {
    addTarget(target);
}

bool ToolbarManager::takeEvent(const Event& event) {
    if (event.kind != EventKind::Accepted) return false;
    const auto button = toolbarButton(event.control);
    if (!button) return false;
    // Consumes the button even with no current target, and ignores whether the target carried it
    // out.
    if (current_) current_->takeToolbar(*button);
    return true;
}

void ToolbarManager::kill() {
    // Drops the pointers only; the targets are neither owned nor told.
    targets_.clear();
    current_ = nullptr;
}

}  // namespace ui
