// The resizer: moves and sizes controls when the operator resizes their window.
//
// Each control follows its anchors; controls without anchors follow the strategy. Positions
// are computed from the designed window and control rects, so that growing and shrinking back
// restores the design exactly.
#pragma once

#include <map>

#include "platform/ui/window.h"
#include "platform/ui/window_manager.h"

namespace ui {

// Controls that hold or lie behind others by design (sheets, tabs, groups, panels, boxes,
// images, lines): they cover nothing and nothing hides behind them.
bool holdsOthers(ControlType t);

// Per direction: Near keeps the distance to the left (top) edge and the size; Far keeps the
// distance to the right (bottom) edge and the size; Stretch keeps both distances, so the
// control grows with the window.
enum class Anchor { Near, Far, Stretch };

// What controls without anchors do: Fixed stays; Proportional scales positions and sizes;
// Spread scales positions and keeps sizes.
enum class ResizeStrategy { Fixed = 0, Proportional = 1, Spread = 2 };

class Resizer : public WindowComponent {
public:
    // With `noShrink` the window may not become smaller than its design.
    explicit Resizer(Window& window, ResizeStrategy strategy = ResizeStrategy::Spread, bool noShrink = true);

    void setAnchor(const ControlKey& control, Anchor horizontal, Anchor vertical);
    // Applies the rules to the window's current size.
    void resize();

    // Acts on OpenWindow (the minimum size, once the design is known) and Sized; never consumes.
    bool takeEvent(const Event& event) override;

    // Where a control designed at `control` in a window designed at `design` goes when the
    // window is `now`.
    static Rect place(const Rect& control, const Rect& design, const Rect& now, Anchor horizontal, Anchor vertical);
    static Rect scale(const Rect& control, const Rect& design, const Rect& now, ResizeStrategy strategy);

private:
    Window& window_;
    ResizeStrategy strategy_;
    bool noShrink_;
    std::map<int, std::pair<Anchor, Anchor>> anchors_;
};

}  // namespace ui
