/*
 * Lays out a window's controls after a resize. Each rect is derived from the control's designed
 * rect and the window's designed and current sizes. Anchors decide the rect when set, otherwise
 * the strategy does, so growing and shrinking back yields the design again. resize then moves
 * strategy-placed controls off controls they were clear of in the design, and writes back only
 * changed rects. takeEvent drives it on Sized and OpenWindow.
 */
#include "platform/ui/resizer.h"

#include <vector>

namespace ui {

namespace {

// With design width 200 and now 260 (delta 60), a control at x 150 and width 40 gives Near 150/40,
// Far 210/40 and Stretch 150/100. Stretch stops the size at 0: width 40 with delta -60 gives 0.
void axis(int pos, int size, int design, int now, Anchor a, int& outPos, int& outSize) {
    const int delta = now - design;
    switch (a) {
        case Anchor::Near:
            outPos = pos;
            outSize = size;
            break;
        case Anchor::Far:
            outPos = pos + delta;
            outSize = size;
            break;
        case Anchor::Stretch:
            outPos = pos;
            outSize = size + delta < 0 ? 0 : size + delta;
            break;
    }
}

int scaled(int v, int design, int now) {
    if (design <= 0) return v;
    // Rounds to nearest, halves up: v 100 with design 200 and now 301 gives (30100 + 100) / 200 =
    // 151. The long long product keeps v * now from overflowing. A design of 0 or less leaves v
    // unchanged.
    return static_cast<int>((static_cast<long long>(v) * now + design / 2) / design);
}

}  // namespace

Resizer::Resizer(Window& window, ResizeStrategy strategy, bool noShrink)
    : window_(window), strategy_(strategy), noShrink_(noShrink) {
    const Rect design = window_.designRect();
    // With noShrink the minimum becomes the design size, and takeEvent sets it again on
    // OpenWindow. Without it, the window's own minimum stays.
    if (noShrink) window_.resizable(true, Rect{0, 0, design.width, design.height});
    else window_.resizable(true, window_.minimum());
}

void Resizer::setAnchor(const ControlKey& control, Anchor horizontal, Anchor vertical) {
    const int n = window_.control(control).number();
    // A key that resolves to control number 0 sets nothing. A later call for the same control
    // replaces its anchors.
    if (n) anchors_[n] = {horizontal, vertical};
}

Rect Resizer::place(const Rect& c, const Rect& design, const Rect& now, Anchor h, Anchor v) {
    Rect r;
    axis(c.x, c.width, design.width, now.width, h, r.x, r.width);
    axis(c.y, c.height, design.height, now.height, v, r.y, r.height);
    return r;
}

Rect Resizer::scale(const Rect& c, const Rect& design, const Rect& now, ResizeStrategy s) {
    switch (s) {
        case ResizeStrategy::Fixed:
            return c;
        case ResizeStrategy::Proportional:
            return Rect{scaled(c.x, design.width, now.width), scaled(c.y, design.height, now.height),
                        scaled(c.width, design.width, now.width), scaled(c.height, design.height, now.height)};
        case ResizeStrategy::Spread:
            return Rect{scaled(c.x, design.width, now.width), scaled(c.y, design.height, now.height), c.width,
                        c.height};
    }
    return c;
}

namespace {

bool overlaps(const Rect& a, const Rect& b) {
    // Rects of zero or negative size never overlap, and touching edges do not count: a.x + a.width
    // == b.x is clear.
    return a.width > 0 && a.height > 0 && b.width > 0 && b.height > 0 && a.x < b.x + b.width && b.x < a.x + a.width &&
           a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace

// Controls that hold or lie behind others by design: they cover nothing and nothing hides
// behind them.
bool holdsOthers(ControlType t) {
    switch (t) {
        case ControlType::Sheet:
        case ControlType::Tab:
        case ControlType::Group:
        case ControlType::Option:
        case ControlType::Panel:
        case ControlType::Box:
        case ControlType::Region:
        case ControlType::Image:
        case ControlType::Line:
            return true;
        default:
            return false;
    }
}

void Resizer::resize() {
    const Rect design = window_.designRect();
    const Rect now = window_.rect();
    const WindowView view = window_.view();
    struct Placed {
        int number = 0;
        Rect design;
        Rect rect;
        bool anchored = false;
        bool covers = false;
    };
    std::vector<Placed> placed;
    for (const ControlView& c : view.controls) {
        // Menus, toolbars and what they hold are laid out by the front end.
        if (c.type == ControlType::Menubar || c.type == ControlType::Menu || c.type == ControlType::Item ||
            c.type == ControlType::Toolbar)
            continue;
        // Only the direct parent is checked, so a child of a toolbar or menu is skipped along with
        // it.
        if (c.parent) {
            const ControlView* p = view.control(c.parent);
            if (p && (p->type == ControlType::Toolbar || p->type == ControlType::Menu)) continue;
        }
        Placed p;
        p.number = c.number;
        p.design = window_.control(c.number).designRect();
        auto it = anchors_.find(c.number);
        p.anchored = it != anchors_.end();
        p.rect = p.anchored ? place(p.design, design, now, it->second.first, it->second.second)
                            : scale(p.design, design, now, strategy_);
        // A hidden control covers nothing and is left where it is.
        p.covers = !holdsOthers(c.type) && !c.hidden;
        placed.push_back(p);
    }
    // A control the strategy moved must not land on one it lay clear of in the design (a
    // locator entry above a list that grows downwards from its top): it takes the first place
    // that keeps it clear of them all: its designed one, or its distance to the bottom, the right
    // or both edges.
    const auto clear = [&](const Placed& c, const Rect& r) {
        // A rect is refused only for a covering control it overlaps now but did not overlap in the
        // design, so controls designed on top of each other may stay that way. The other control's
        // rect is its computed one, already moved if it came earlier.
        for (const Placed& o : placed)
            if (o.number != c.number && o.covers && overlaps(r, o.rect) && !overlaps(c.design, o.design)) return false;
        return true;
    };
    for (Placed& c : placed) {
        if (strategy_ == ResizeStrategy::Fixed || c.anchored || !c.covers || clear(c, c.rect)) continue;
        const Rect candidates[] = {c.design, place(c.design, design, now, Anchor::Near, Anchor::Far),
                                   place(c.design, design, now, Anchor::Far, Anchor::Near),
                                   place(c.design, design, now, Anchor::Far, Anchor::Far)};
        // When no candidate is clear, the control falls back to its designed rect.
        c.rect = c.design;
        for (const Rect& r : candidates)
            if (clear(c, r)) {
                c.rect = r;
                break;
            }
    }
    for (const Placed& p : placed) {
        ControlRef ref = window_.control(p.number);
        if (!(p.rect == ref.rect())) ref.at(p.rect);
    }
}

bool Resizer::takeEvent(const Event& event) {
    if (event.kind == EventKind::OpenWindow && noShrink_) {
        const Rect design = window_.designRect();
        window_.resizable(true, Rect{0, 0, design.width, design.height});
    }
    if (event.kind == EventKind::Sized) resize();
    return false;
}

}  // namespace ui
