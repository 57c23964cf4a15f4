#include "platform/ui/resizer.h"

namespace ui {

namespace {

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
    return static_cast<int>((static_cast<long long>(v) * now + design / 2) / design);
}

}  // namespace

Resizer::Resizer(Window& window, ResizeStrategy strategy, bool noShrink)
    : window_(window), strategy_(strategy), noShrink_(noShrink) {
    const Rect design = window_.designRect();
    if (noShrink) window_.resizable(true, Rect{0, 0, design.width, design.height});
    else window_.resizable(true, window_.minimum());
}

void Resizer::setAnchor(const ControlKey& control, Anchor horizontal, Anchor vertical) {
    const int n = window_.control(control).number();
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

void Resizer::resize() {
    const Rect design = window_.designRect();
    const Rect now = window_.rect();
    const WindowView view = window_.view();
    for (const ControlView& c : view.controls) {
        // Menus, toolbars and what they hold are laid out by the front end.
        if (c.type == ControlType::Menubar || c.type == ControlType::Menu || c.type == ControlType::Item ||
            c.type == ControlType::Toolbar)
            continue;
        if (c.parent) {
            const ControlView* p = view.control(c.parent);
            if (p && (p->type == ControlType::Toolbar || p->type == ControlType::Menu)) continue;
        }
        ControlRef ref = window_.control(c.number);
        const Rect d = ref.designRect();
        auto it = anchors_.find(c.number);
        const Rect r = it != anchors_.end() ? place(d, design, now, it->second.first, it->second.second)
                                            : scale(d, design, now, strategy_);
        if (!(r == c.rect)) ref.at(r);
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
