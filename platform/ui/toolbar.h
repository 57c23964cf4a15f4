// The frame's twelve standard record buttons and the toolbar manager that carries them out in
// a child window.
//
// The buttons have fixed control numbers, the same in every window, so that the frame can post
// an Accepted event for one of them to the thread of the active child, whose toolbar manager
// hands it to the browse or form that is its current target.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/ui/window.h"
#include "platform/ui/window_manager.h"

namespace ui {

enum class ToolbarButton { Insert, Change, Delete, First, PageUp, Up, Locate, Down, PageDown, Last, History, Help };

constexpr int kToolbarFirstControl = 30001;
constexpr int kToolbarButtons = 12;
constexpr int toolbarControl(ToolbarButton b) { return kToolbarFirstControl + static_cast<int>(b); }
std::optional<ToolbarButton> toolbarButton(int control);
std::string_view toolbarTip(ToolbarButton b);

// Adds the twelve buttons to the toolbar row `toolbar` of a frame, in the order of the enum.
void addStandardToolbar(Window& frame, int toolbar);

// For the frame's handler: when `event` is an Accepted event of a standard button and the
// active window belongs to another thread, posts the same event to that thread and returns
// true (the frame then drops the event). The help button shows the active window's help page
// (the frame's own when it is the active window) and returns true.
bool forwardToolbarToActive(const Event& event);

// What a browse or a form does with a standard button.
class ToolbarTarget {
public:
    virtual ~ToolbarTarget() = default;
    // True when the target carried the command out.
    virtual bool takeToolbar(ToolbarButton button) = 0;
};

class ToolbarManager : public WindowComponent {
public:
    void addTarget(ToolbarTarget& target);
    void removeTarget(ToolbarTarget& target);
    // The target that receives the buttons (the last added until set otherwise).
    void setTarget(ToolbarTarget& target);
    ToolbarTarget* target() const { return current_; }

    bool takeEvent(const Event& event) override;
    void kill() override;

private:
    std::vector<ToolbarTarget*> targets_;
    ToolbarTarget* current_ = nullptr;
};

}  // namespace ui
