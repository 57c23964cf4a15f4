/*
 * Drives the program from outside its threads. Each action reads a fresh view of the window, turns
 * the ControlKey into a control number, and queues an Input on that window through the runtime. It
 * then waits until every program thread is idle. Every wait runs through patiently, which repeats
 * a bounded runtime wait while the runtime's activity counter keeps moving. Dialogs come from the
 * headless front end and are answered through settle. Every failure throws std::runtime_error with
 * the prefix "operator: ".
 */
#include "platform/ui/operator.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "platform/core/text.h"
#include "platform/ui/headless.h"
#include "platform/ui/runtime.h"

namespace ui {

namespace {

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("operator: " + what); }

// Both captions pass through core::clip before they are compared, so whatever clip removes does
// not affect a match.
bool sameCaption(std::string_view a, std::string_view b) { return core::clip(a) == core::clip(b); }

// Every '&' is dropped and the rest goes through core::upper, so "&No" and "No" give the same
// string.
std::string withoutMnemonic(std::string_view label) {
    std::string s;
    for (char c : label)
        if (c != '&') s.push_back(c);
    return core::upper(s);
}

}  // namespace

Operator::Operator(HeadlessFrontEnd* frontEnd, std::chrono::milliseconds patience)
    : frontEnd_(frontEnd), patience_(patience) {}

// Each round records the activity counter and waits up to one patience. It tries again only when
// the counter moved during that round. With a patience of 30 s, a program that moves a progress
// bar is waited for until kLongestWork. A program that changes nothing for 30 s fails after the
// first round. The deadline is checked only after a round ends, so a wait can run past
// kLongestWork by up to one patience.
bool Operator::patiently(const std::function<bool(std::chrono::milliseconds)>& wait) const {
    const auto giveUp = std::chrono::steady_clock::now() + kLongestWork;
    for (;;) {
        const std::uint64_t before = activity();
        if (wait(patience_)) return true;
        if (activity() == before || std::chrono::steady_clock::now() >= giveUp) return false;
    }
}

WindowId Operator::waitForWindow(std::string_view caption) {
    WindowId found = 0;
    // The condition runs inside waitForViews on this thread, against views rebuilt on each
    // wake-up; found keeps the id of the first open match.
    const bool ok = patiently([&](std::chrono::milliseconds limit) {
        return waitForViews(
            [&](const std::vector<WindowView>& views) {
                for (auto& v : views)
                    if (sameCaption(v.caption, caption)) {
                        found = v.id;
                        return true;
                    }
                return false;
            },
            limit);
    });
    if (!ok) fail("no window \"" + std::string(caption) + "\" opened");
    // Waiting for idle lets the program work through what is already queued before the caller
    // reads the window or acts on it.
    waitIdle();
    return found;
}

// Succeeds as soon as no open window matches, so a caption that was never open passes at once.
void Operator::waitForWindowClosed(std::string_view caption) {
    const bool ok = patiently([&](std::chrono::milliseconds limit) {
        return waitForViews(
            [&](const std::vector<WindowView>& views) {
                for (auto& v : views)
                    if (sameCaption(v.caption, caption)) return false;
                return true;
            },
            limit);
    });
    if (!ok) fail("window \"" + std::string(caption) + "\" did not close");
    waitIdle();
}

// Looks once at the windows open now, without waiting.
std::optional<WindowId> Operator::findWindow(std::string_view caption) const {
    for (auto& v : windowViews())
        if (sameCaption(v.caption, caption)) return v.id;
    return std::nullopt;
}

WindowView Operator::view(WindowId window) const {
    auto v = windowView(window);
    if (!v) fail("window " + std::to_string(window) + " is not open");
    return *v;
}

bool Operator::isOpen(WindowId window) const { return windowView(window).has_value(); }

ControlView Operator::control(WindowId window, const ControlKey& key) const {
    const WindowView v = view(window);
    // A nonzero key.number picks the control by number; only number 0 falls back to key.name.
    const ControlView* c = key.number ? v.control(key.number) : v.control(key.name);
    if (!c) fail("window \"" + v.caption + "\" has no control " + (key.number ? std::to_string(key.number) : key.name));
    return *c;
}

int Operator::resolve(WindowId window, const ControlKey& key) const { return control(window, key).number; }

// ui::input returns false when the window is not open, or when it is disabled and the input is
// neither a resize nor a move. Either case therefore throws here.
void Operator::send(WindowId window, const Input& in) {
    if (!input(window, in)) fail("window " + std::to_string(window) + " does not take input (closed or disabled)");
    waitIdle();
}

void Operator::select(WindowId window, const ControlKey& key) {
    send(window, Input{InputKind::Select, resolve(window, key)});
}

void Operator::type(WindowId window, const ControlKey& key, std::string_view text, bool leave) {
    Input in{InputKind::Type, resolve(window, key)};
    in.text = std::string(text);
    // The text and the Tab are queued by two calls before one waitIdle, so the program handles
    // both before this returns. Only the first call's result is checked.
    if (!ui::input(window, in)) fail("window " + std::to_string(window) + " does not take input");
    if (leave) {
        Input tab{InputKind::Key};
        tab.key = 0x09;
        ui::input(window, tab);
    }
    waitIdle();
}

void Operator::press(WindowId window, const ControlKey& key) {
    send(window, Input{InputKind::Press, resolve(window, key)});
}

void Operator::press(WindowId window, const ControlKey& key, int times) {
    // All presses go to the window in one call, which queues them under a single hold of the
    // runtime's lock. The program therefore finds every press waiting when it takes the first. A
    // count of zero or less queues nothing.
    const std::vector<Input> presses(static_cast<std::size_t>(std::max(times, 0)), Input{InputKind::Press, resolve(window, key)});
    if (!input(window, presses)) fail("window " + std::to_string(window) + " does not take input (closed or disabled)");
    waitIdle();
}

void Operator::key(WindowId window, int keyCode) {
    Input in{InputKind::Key};
    in.key = keyCode;
    send(window, in);
}

void Operator::pick(WindowId window, const ControlKey& key, int row) {
    Input in{InputKind::Pick, resolve(window, key)};
    in.row = row;
    send(window, in);
}

void Operator::doubleClick(WindowId window, const ControlKey& key, int row) {
    Input in{InputKind::DoubleClick, resolve(window, key)};
    in.row = row;
    send(window, in);
}

void Operator::clickHeader(WindowId window, const ControlKey& list, int column, int modifiers) {
    // The Input's row field carries the column and its key field carries the modifiers.
    Input in{InputKind::HeaderClick, resolve(window, list)};
    in.row = column;
    in.key = modifiers;
    send(window, in);
}

void Operator::resizeColumn(WindowId window, const ControlKey& list, int column, int width) {
    Input in{InputKind::ColumnResize, resolve(window, list)};
    in.row = column;
    in.rect.width = width;
    send(window, in);
}

void Operator::rightClick(WindowId window, const ControlKey& list, int row) {
    Input in{InputKind::RightClick, resolve(window, list)};
    in.row = row;
    send(window, in);
}

void Operator::click(WindowId window, const ControlKey& region, int button) {
    Input in{InputKind::Click, resolve(window, region)};
    in.key = button;
    send(window, in);
}

// Zones are numbered from 1. With three zones, zone 3 reads index 2, while zone 0 or 4 gives an
// empty string; only a closed window throws.
std::string Operator::status(WindowId window, int zone) const {
    const WindowView v = view(window);
    return zone >= 1 && zone <= static_cast<int>(v.statusZones.size()) ? v.statusZones[static_cast<std::size_t>(zone - 1)]
                                                                        : std::string();
}

void Operator::dragThumb(WindowId window, const ControlKey& list, int position) {
    Input in{InputKind::Thumb, resolve(window, list)};
    in.row = position;
    send(window, in);
}

void Operator::clickScrollBar(WindowId window, const ControlKey& list, int step) {
    Input in{InputKind::Scroll, resolve(window, list)};
    in.row = step;
    send(window, in);
}

void Operator::close(WindowId window) { send(window, Input{InputKind::Close}); }

// Unlike send this does not fail, because ui::activate ignores a closed or disabled window.
void Operator::activate(WindowId window) {
    ui::activate(window);
    waitIdle();
}

void Operator::resize(WindowId window, int width, int height) {
    Input in{InputKind::Resize};
    in.rect = Rect{0, 0, width, height};
    send(window, in);
}

std::shared_ptr<DialogRequest> Operator::waitForDialog() {
    if (!frontEnd_) fail("dialogs are answered through the headless front end");
    std::shared_ptr<DialogRequest> d;
    // The result of patiently is not needed: a null d after the loop is the failure.
    patiently([&](std::chrono::milliseconds limit) {
        d = frontEnd_->waitForDialog(limit);
        return d != nullptr;
    });
    if (!d) fail("no dialog appeared");
    return d;
}

void Operator::settle(const std::shared_ptr<DialogRequest>& dialog, DialogRequest::Answer answer) {
    // DialogRequest::answer also ignores any answer after the first.
    if (!dialog || dialog->answered()) fail("the dialog is already answered");
    dialog->answer(std::move(answer));
    waitIdle();
}

void Operator::answer(const std::shared_ptr<DialogRequest>& box, int button) {
    if (box->kind != DialogKind::Message) fail("not a message box");
    // Buttons are numbered from 1: a box with "Yes" and "No" takes 1 or 2.
    if (button < 1 || button > static_cast<int>(box->buttons.size())) fail("the box has no button " + std::to_string(button));
    DialogRequest::Answer a;
    a.button = button;
    settle(box, a);
}

void Operator::answer(const std::shared_ptr<DialogRequest>& box, std::string_view label) {
    // The first button whose label matches after dropping '&' and upper-casing wins, and its
    // 1-based index goes to the numeric overload.
    for (std::size_t i = 0; i < box->buttons.size(); ++i)
        if (withoutMnemonic(box->buttons[i]) == withoutMnemonic(label)) return answer(box, static_cast<int>(i) + 1);
    fail("the box has no button \"" + std::string(label) + "\"");
}

void Operator::answerDate(const std::shared_ptr<DialogRequest>& dialog, std::optional<core::Date> date) {
    DialogRequest::Answer a;
    a.date = date;
    settle(dialog, a);
}

void Operator::answerFile(const std::shared_ptr<DialogRequest>& dialog, std::optional<std::filesystem::path> path) {
    DialogRequest::Answer a;
    a.path = std::move(path);
    settle(dialog, a);
}

void Operator::answerChoice(const std::shared_ptr<DialogRequest>& dialog, std::optional<int> choice) {
    DialogRequest::Answer a;
    a.choice = choice;
    settle(dialog, a);
}

void Operator::waitIdle() {
    // Settled means the runtime counts every program thread as idle: none running, and none with
    // an event, answer or thread end already waiting for it.
    if (!patiently([](std::chrono::milliseconds limit) { return ui::waitIdle(limit); })) fail("the program did not settle");
}

void Operator::waitAllEnded() {
    if (!patiently([](std::chrono::milliseconds limit) { return ui::waitAllEnded(limit); }))
        fail("program threads did not end");
}

}  // namespace ui
