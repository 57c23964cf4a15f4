/*
 * Implements the handles a program thread uses on a window: ControlRef for one control and Window
 * for the window itself, both working on a WindowState shared with the runtime. Every accessor
 * takes the runtime's Lock, finds the control by number, changes its ControlView and marks the
 * window changed so front ends take a new view. Window::open registers the state with the runtime,
 * disables the owning thread's earlier windows, restores a kept position, shows every control and
 * queues OpenWindow. Window::accept then hands out one event per call: at each call it first
 * applies the default action of the event it gave last (a close that was not cycled closes the
 * window), so the procedure must call accept again after handling each event. While nothing waits,
 * accept sleeps on the runtime's condition variable, woken by changes or the window's timer.
 */
#include "platform/ui/window.h"

#include <algorithm>
#include <utility>

#include "platform/core/errors.h"
#include "platform/core/invariant.h"
#include "platform/core/settings.h"
#include "platform/core/text.h"
#include "platform/ui/detail/state.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/help.h"
#include "platform/ui/runtime.h"

namespace ui {

using namespace detail;

namespace {

// A key with a nonzero number is looked up by that number alone and its name is ignored; otherwise
// the name is turned into a number first. Null when no control has the resulting number.
ControlState* findControl(WindowState& w, const ControlKey& key) {
    const int n = key.number ? key.number : w.numberOf(key.name);
    return w.find(n);
}

// Both a plain close and a close-down count as a close.
bool isClose(const Event& e) { return e.kind == EventKind::CloseWindow || e.kind == EventKind::CloseDown; }

// Whether a close of the window is on its way: posted by the program (a handler that acted and
// closes its window), raised by a close button, or asked by the frame.
bool closePending(const WindowState& w) {
    // Looks in three places: events ready for the procedure, standard actions not yet run (a Close
    // among them), and the window's queue, where operator input is skipped and only events are
    // checked.
    if (std::any_of(w.ready.begin(), w.ready.end(), isClose)) return true;
    if (std::find(w.pendingActions.begin(), w.pendingActions.end(), StdAction::Close) != w.pendingActions.end())
        return true;
    return std::any_of(w.queue.begin(), w.queue.end(), [](const auto& item) {
        const Event* e = std::get_if<Event>(&item);
        return e && isClose(*e);
    });
}

// Runs a standard action other than Close on the calling thread; with no front end, the actions
// left to the front end do nothing.
void runStandardAction(WindowState& w, StdAction action) {
    // Printer setup, help and the front end are called here, so the thread must hold no Lock at
    // all or hold one it has unlocked, as runPendingActions does before calling.
    CORE_INVARIANT(!heldLock() || !heldLock()->owns_lock(), "a standard action runs with the runtime's lock released");
    switch (action) {
        case StdAction::None:
            break;
        case StdAction::Close:
            // Never acted on here: runPendingActions turns a Close into a CloseWindow event before
            // it would get this far.
            break;  // handled under the lock
        case StdAction::PrintSetup:
            printerSetup();
            break;
        case StdAction::HelpIndex:
            showHelp(HelpPane::Contents);
            break;
        case StdAction::HelpSearch:
            showHelp(HelpPane::Search);
            break;
        case StdAction::HelpOnHelp:
            showHelp(HelpPane::Contents, helpOnHelpPage());
            break;
        case StdAction::HelpWindow:
            showHelp(HelpPane::Contents, helpPageOf(w.procedure));
            break;
        // Cut, Copy, Paste and the child-window arrangements are left to the front end, which is
        // told the window's id.
        default:
            if (FrontEnd* fe = frontEnd()) fe->standardAction(w.id, action);
            break;
    }
}

}  // namespace

// ---- ControlRef ---------------------------------------------------------------------------

#define CONTROL_SET(body)                                       \
    {                                                           \
        Lock lock;                                              \
        WindowState& w = *window_->state_;                      \
        ControlState* c = w.find(number_);                      \
        if (c) {                                                \
            body;                                               \
            markChanged(w);                                     \
        }                                                       \
    }                                                           \
    return *this;

// The same for a setting that only changes something when `differs`: setting what a control
// already has tells nobody (a list sets its page's state at every scroll).
#define CONTROL_CHANGE(differs, body)                           \
    {                                                           \
        Lock lock;                                              \
        WindowState& w = *window_->state_;                      \
        ControlState* c = w.find(number_);                      \
        if (c && (differs)) {                                   \
            body;                                               \
            markChanged(w);                                     \
        }                                                       \
    }                                                           \
    return *this;

// Reads one setting under the lock. A ControlRef whose number names no control (control() gives
// number 0 for an unknown key) gets `fallback`, just as the setters above do nothing for it but
// still return the ref for chaining. The cast of `w` keeps it used when `expr` does not need it.
#define CONTROL_GET(fallback, expr)                             \
    Lock lock;                                                  \
    const WindowState& w = *window_->state_;                    \
    const ControlState* c = w.find(number_);                    \
    (void)w;                                                    \
    return c ? (expr) : (fallback);

// True only while the window has a control with this number.
bool ControlRef::exists() const { CONTROL_GET(false, true) }
// A missing control reports Region, a type that takes no focus and edits no text.
ControlType ControlRef::type() const { CONTROL_GET(ControlType::Region, c->v.type) }
std::string ControlRef::id() const { CONTROL_GET(std::string(), c->v.id) }

// Clears `modified`, so an edit the operator has not yet had read back is dropped, and bumps
// textVersion so front ends overwrite the text on screen.
ControlRef& ControlRef::text(std::string_view t) {
    CONTROL_SET(c->v.text = std::string(t); c->v.modified = false; ++c->v.textVersion)
}
std::string ControlRef::text() const { CONTROL_GET(std::string(), c->v.text) }
ControlRef& ControlRef::picture(std::string_view p) { CONTROL_SET(c->v.picture = std::string(p)) }
std::string ControlRef::picture() const { CONTROL_GET(std::string(), c->v.picture) }

// While the window is open the control is shown again from the new variable at once; before that,
// open shows every control.
ControlRef& ControlRef::use(Use variable) {
    CONTROL_SET(c->use = std::move(variable); if (w.open) displayControl(w, *c, true))
}

Use ControlRef::useVariable() const { CONTROL_GET(Use{}, c->use) }

// Disabling the control that has the focus moves the focus to the next tab stop, even when the
// control was already disabled; this is why the condition does not test `enabled` alone. Enabling
// or disabling to what it already is otherwise marks nothing changed.
ControlRef& ControlRef::enable(bool on) {
    CONTROL_CHANGE(c->v.enabled != on || (!on && w.focus == number_), c->v.enabled = on;
                if (!on && w.focus == number_) {
                    w.focus = tabStop(w, number_, +1);
                    ++w.focusVersion;
                })
}
bool ControlRef::enabled() const { CONTROL_GET(false, c->v.enabled) }
// Unlike enable, hiding always marks the window changed; hiding the focused control moves the
// focus forward the same way.
ControlRef& ControlRef::hide(bool on) {
    CONTROL_SET(c->v.hidden = on;
                if (on && w.focus == number_) {
                    w.focus = tabStop(w, number_, +1);
                    ++w.focusVersion;
                })
}
// A missing control counts as hidden.
bool ControlRef::hidden() const { CONTROL_GET(true, c->v.hidden) }
ControlRef& ControlRef::readOnly(bool on) { CONTROL_SET(c->v.readOnly = on) }
ControlRef& ControlRef::justify(Align align) { CONTROL_SET(c->v.justify = align) }
ControlRef& ControlRef::singleLine(bool on) { CONTROL_SET(c->v.singleLine = on) }
bool ControlRef::singleLine() const { CONTROL_GET(true, c->v.singleLine) }
ControlRef& ControlRef::skip(bool on) { CONTROL_SET(c->v.skip = on) }
ControlRef& ControlRef::scroll(bool on) { CONTROL_SET(c->v.scroll = on) }
ControlRef& ControlRef::mouseButtons(int buttons) { CONTROL_SET(c->v.mouseButtons = buttons) }
ControlRef& ControlRef::defaultButton(bool on) { CONTROL_SET(c->v.defaultButton = on) }
ControlRef& ControlRef::icon(std::string_view i) { CONTROL_SET(c->v.icon = std::string(i)) }
ControlRef& ControlRef::tip(std::string_view t) { CONTROL_SET(c->v.tip = std::string(t)) }
ControlRef& ControlRef::msg(std::string_view m) { CONTROL_SET(c->v.msg = std::string(m)) }
ControlRef& ControlRef::key(int k) { CONTROL_SET(c->v.key = k) }
ControlRef& ControlRef::std(StdAction a) { CONTROL_SET(c->v.std = a) }
ControlRef& ControlRef::font(const Font& f) { CONTROL_SET(c->v.font = f) }
// Before open the position is also kept as the design position; once the window is open only the
// current rectangle moves, and designRect keeps the layout as written.
ControlRef& ControlRef::at(const Rect& r) { CONTROL_SET(c->v.rect = r; if (!w.open) c->designRect = r) }
Rect ControlRef::rect() const { CONTROL_GET(Rect{}, c->v.rect) }
Rect ControlRef::designRect() const { CONTROL_GET(Rect{}, c->designRect) }

ControlRef& ControlRef::columns(std::vector<ListColumn> cols) {
    CONTROL_SET(c->v.columns = std::move(cols); if (w.open) displayControl(w, *c, false))
}
std::vector<ListColumn> ControlRef::columns() const { CONTROL_GET(std::vector<ListColumn>{}, c->v.columns) }
ControlRef& ControlRef::lineHeight(int h) { CONTROL_SET(c->v.lineHeight = h) }
int ControlRef::lineHeight() const { CONTROL_GET(0, c->v.lineHeight) }
// Rows that fit the control's height, less one, with 10 units used when no line height is set, and
// at least 1. Example: height 100 without a line height gives 100 / 10 - 1 = 9; height 15 gives 15
// / 10 - 1 = 0, raised to 1.
int ControlRef::pageRows() const {
    CONTROL_GET(0, std::max(1, c->v.rect.height / (c->v.lineHeight > 0 ? c->v.lineHeight : 10) - 1))
}
ControlRef& ControlRef::groups(std::vector<ColumnGroup> g) { CONTROL_SET(c->v.groups = std::move(g)) }
std::vector<ColumnGroup> ControlRef::groups() const { CONTROL_GET(std::vector<ColumnGroup>{}, c->v.groups) }
// The position is clamped to -1..100 before comparing, so thumb(150) stores 100, and a second
// thumb(150) finds 100 there and tells nobody.
ControlRef& ControlRef::thumb(int position) {
    CONTROL_CHANGE(c->v.thumb != std::clamp(position, -1, 100), c->v.thumb = std::clamp(position, -1, 100))
}
int ControlRef::thumb() const { CONTROL_GET(-1, c->v.thumb) }
// A list of 0 gives the entry its own place again, and row and column are cleared with it.
ControlRef& ControlRef::overCell(int list, int row, int column) {
    CONTROL_SET(c->v.overList = list; c->v.overRow = list ? row : 0; c->v.overColumn = list ? column : 0)
}
// Wraps the queue in a QueueRows source.
ControlRef& ControlRef::from(const core::Queue& queue) { return from(std::make_shared<QueueRows>(queue)); }
// Resets sourceVersion to 0 and, while the window is open, displays the control at once from its
// new source.
ControlRef& ControlRef::from(std::shared_ptr<RowSource> source) {
    CONTROL_SET(c->source = std::move(source); c->sourceVersion = 0; if (w.open) displayControl(w, *c, false))
}
// The list text is split into fixed rows by FixedRows::parse.
ControlRef& ControlRef::items(std::string_view list) {
    return from(std::make_shared<FixedRows>(FixedRows::parse(std::string(list))));
}
ControlRef& ControlRef::immediate(bool on) { CONTROL_CHANGE(c->v.immediate != on, c->v.immediate = on) }
// Also resets sourceVersion, like from(). The getter below returns each row's icon number as
// display worked it out, not the icon files given here.
ControlRef& ControlRef::rowIcons(std::vector<std::string> icons, int field) {
    CONTROL_SET(c->v.iconList = std::move(icons); c->v.iconField = field; c->sourceVersion = 0;
                if (w.open) displayControl(w, *c, false))
}
std::vector<int> ControlRef::rowIcons() const { CONTROL_GET(std::vector<int>{}, c->v.rowIcons) }
ControlRef& ControlRef::windowList(bool on) { CONTROL_SET(c->v.windowList = on) }
// A negative row becomes 0 (none). Only while the window is open and the control has a row source
// is the row capped at the rows shown: with 5 rows, selected(9) stores 5; before open it is kept
// as given.
ControlRef& ControlRef::selected(int row) {
    CONTROL_SET(c->v.selected = std::max(row, 0);
                if (w.open && c->source) c->v.selected = std::min(c->v.selected, static_cast<int>(c->v.rows.size()));
                ++c->v.selectionVersion)
}
int ControlRef::selected() const { CONTROL_GET(0, c->v.selected) }
int ControlRef::rowCount() const { CONTROL_GET(0, static_cast<int>(c->v.rows.size())) }

// For an Option group the option buttons that are its direct children are counted in creation
// order from 1; the nth is checked, the rest unchecked, and that button's value goes into the
// group's use variable. Example: buttons "&Yes" and "&No", choice(2) checks No and stores "No". A
// number matching no button unchecks them all and stores nothing.
ControlRef& ControlRef::choice(int n) {
    CONTROL_SET(c->v.choice = n; ++c->v.selectionVersion;
                if (c->v.type == ControlType::Option) {
                    int i = 0;
                    for (auto& o : w.controls) {
                        if (o.v.parent != number_ || o.v.type != ControlType::Radio) continue;
                        ++i;
                        o.v.checked = i == n;
                        ++o.v.textVersion;
                        if (i == n && c->use) writeUse(*c, core::Value{o.v.value});
                    }
                })
}
int ControlRef::choice() const { CONTROL_GET(0, c->v.choice) }
// The variable receives the check box's true or false value, as set by values(), rather than a
// boolean.
ControlRef& ControlRef::checked(bool on) {
    CONTROL_SET(c->v.checked = on; ++c->v.textVersion;
                if (c->use) writeUse(*c, core::Value{on ? c->trueValue : c->falseValue}))
}
bool ControlRef::checked() const { CONTROL_GET(false, c->v.checked) }
ControlRef& ControlRef::values(std::string_view t, std::string_view f) {
    CONTROL_SET(c->trueValue = std::string(t); c->falseValue = std::string(f))
}
ControlRef& ControlRef::value(std::string_view v) { CONTROL_SET(c->v.value = std::string(v)) }
// A step of 0 or less becomes 1, so an arrow always moves the value.
ControlRef& ControlRef::range(int low, int high, int step) {
    CONTROL_SET(c->v.rangeLow = low; c->v.rangeHigh = high; c->v.step = step > 0 ? step : 1)
}
ControlRef& ControlRef::progress(int value) { CONTROL_SET(c->v.progress = value) }
int ControlRef::progress() const { CONTROL_GET(0, c->v.progress) }
ControlRef& ControlRef::barColour(const Colour& colour) { CONTROL_SET(c->v.barColour = colour) }
std::optional<Colour> ControlRef::barColour() const { CONTROL_GET(std::optional<Colour>{}, c->v.barColour) }

// Slots outside 1..255 are ignored; a key code of 0 removes the slot's alert.
ControlRef& ControlRef::alert(int slot, int keyCode) {
    if (slot < 1 || slot > 255) return *this;
    CONTROL_SET(if (keyCode) c->v.alerts[slot] = keyCode; else c->v.alerts.erase(slot))
}
int ControlRef::alert(int slot) const {
    Lock lock;
    const ControlState* c = window_->state_->find(number_);
    if (!c) return 0;
    auto it = c->v.alerts.find(slot);
    return it == c->v.alerts.end() ? 0 : it->second;
}
// Asks the window, so a window-wide alert of the key counts as well as the control's own slots.
bool ControlRef::alerted(int keyCode) const { return window_->alerted(number_, keyCode); }

ControlRef& ControlRef::display() {
    // The display tells the front end itself when it changed what the control shows.
    Lock lock;
    WindowState& w = *window_->state_;
    if (ControlState* c = w.find(number_)) displayControl(w, *c, true);
    return *this;
}
// Reads back only an entry-like control the operator has modified; whether the text was accepted
// is not returned (readBack returns it), and the window is marked changed either way.
ControlRef& ControlRef::update() {
    CONTROL_SET(if (c->v.modified && editsText(c->v.type)) acceptText(w, *c))
}

// False for a missing control or one that does not edit text; true without reading anything when
// the text is unmodified; otherwise the result of reading the text back through the picture.
bool ControlRef::readBack() {
    Lock lock;
    WindowState& w = *window_->state_;
    ControlState* c = w.find(number_);
    if (!c || !editsText(c->v.type)) return false;
    if (!c->v.modified) return true;
    const bool ok = acceptText(w, *c);
    markChanged(w);
    return ok;
}

// Returns the control's refusal text and leaves it empty, so each refusal is handed out once.
std::string ControlRef::takeRefusal() {
    Lock lock;
    ControlState* c = window_->state_->find(number_);
    return c ? std::exchange(c->refusal, std::string()) : std::string();
}

#undef CONTROL_SET
#undef CONTROL_GET

// ---- Window -------------------------------------------------------------------------------

Window::Window(WindowKind kind, std::string_view caption) : state_(std::make_shared<WindowState>()) {
    // The id comes from the runtime's counter under its lock, so it differs from every other
    // window's id. A window made outside a program thread has no owner and thread 0.
    Lock lock;
    state_->id = runtime().nextWindow++;
    state_->kind = kind;
    state_->caption = std::string(caption);
    state_->owner = currentThread();
    state_->thread = state_->owner ? state_->owner->number : 0;
}

// Dropping the handle closes the window.
Window::~Window() { close(); }

// Same design-position rule as a control's at(): set before open, the position is also the design
// position.
Window& Window::at(const Rect& r) {
    Lock lock;
    state_->rect = r;
    if (!state_->open) state_->designRect = r;
    markChanged(*state_);
    return *this;
}

Rect Window::rect() const {
    Lock lock;
    return state_->rect;
}

Rect Window::designRect() const {
    Lock lock;
    return state_->designRect;
}

Window& Window::font(const Font& f) {
    Lock lock;
    state_->font = f;
    markChanged(*state_);
    return *this;
}

Font Window::font() const {
    Lock lock;
    return state_->font;
}

Window& Window::icon(std::string_view i) {
    Lock lock;
    state_->icon = std::string(i);
    markChanged(*state_);
    return *this;
}

Window& Window::background(std::string_view picture) {
    Lock lock;
    state_->background = std::string(picture);
    markChanged(*state_);
    return *this;
}

std::string Window::background() const {
    Lock lock;
    return state_->background;
}

Window& Window::resizable(bool on, Rect minimum) {
    Lock lock;
    state_->resizable = on;
    state_->minimum = minimum;
    markChanged(*state_);
    return *this;
}

bool Window::resizable() const {
    Lock lock;
    return state_->resizable;
}

Window& Window::maximize(bool on) {
    Lock lock;
    state_->maximized = on;
    markChanged(*state_);
    return *this;
}

bool Window::maximized() const {
    Lock lock;
    return state_->maximized;
}

Rect Window::minimum() const {
    Lock lock;
    return state_->minimum;
}

// In hundredths of a second, negatives giving 0 (no timer): timer(50) makes a tick every 500 ms.
// The first tick is counted from now, and waiting threads are woken so a sleeping accept sets its
// wait by the new deadline.
Window& Window::timer(int hundredths) {
    Lock lock;
    state_->timer = std::max(0, hundredths);
    state_->nextTimer = Clock::now() + std::chrono::milliseconds(10 * state_->timer);
    runtime().changed.notify_all();
    return *this;
}

int Window::timer() const {
    Lock lock;
    return state_->timer;
}

Window& Window::mdiTabs(bool on) {
    Lock lock;
    state_->mdiTabs = on;
    markChanged(*state_);
    return *this;
}

void Window::setCaption(std::string_view caption) {
    Lock lock;
    state_->caption = std::string(caption);
    markChanged(*state_);
}

std::string Window::caption() const {
    Lock lock;
    return state_->caption;
}

WindowKind Window::kind() const { return state_->kind; }

void Window::setStatus(std::string_view text) {
    Lock lock;
    state_->status = std::string(text);
    markChanged(*state_);
}

// Zones below 1 are ignored. The list grows with empty zones as needed: setStatus(3, "x") on a
// window with no zones gives "", "", "x". Setting the text a zone already has marks nothing
// changed.
void Window::setStatus(int zone, std::string_view text) {
    if (zone < 1) return;
    Lock lock;
    auto& zones = state_->statusZones;
    if (static_cast<int>(zones.size()) < zone) zones.resize(static_cast<std::size_t>(zone));
    if (zones[static_cast<std::size_t>(zone - 1)] == text) return;
    zones[static_cast<std::size_t>(zone - 1)] = std::string(text);
    markChanged(*state_);
}

// A zone that was never set, or is below 1, reads as empty text.
std::string Window::status(int zone) const {
    Lock lock;
    const auto& zones = state_->statusZones;
    return zone >= 1 && zone <= static_cast<int>(zones.size()) ? zones[static_cast<std::size_t>(zone - 1)] : std::string();
}

// The settings are kept by address and read in open, so they must outlive the call to open.
void Window::keepPosition(core::Settings& settings, std::string_view section) {
    Lock lock;
    state_->positionSettings = &settings;
    state_->positionSection = std::string(section);
}

// The number is read under one lock and used under another; if another add takes it in between,
// addNumbered finds it taken and uses the next free number instead.
ControlRef Window::add(ControlType type, std::string_view id, Rect rect, std::string_view text, int parent) {
    int number;
    {
        Lock lock;
        number = state_->nextNumber;
    }
    return addNumbered(number, type, id, rect, text, parent);
}

ControlRef Window::addNumbered(int number, ControlType type, std::string_view id, Rect rect, std::string_view text,
                               int parent) {
    Lock lock;
    WindowState& w = *state_;
    // A number of 0 or less, or one already used, is replaced by the next free number.
    if (number <= 0 || w.byNumber.count(number)) number = w.nextNumber;
    // Only a number within 1000 of the next free one moves the counter on. Example: with 5 next,
    // number 7 makes 8 next; number 5000 leaves 5 next, so later adds fill 5, 6 and lastField does
    // not count 5000.
    if (number >= w.nextNumber && number < w.nextNumber + 1000) w.nextNumber = number + 1;
    ControlState c;
    c.v.number = number;
    c.v.type = type;
    c.v.id = std::string(id);
    c.v.parent = parent;
    c.v.rect = rect;
    c.designRect = rect;
    c.v.text = std::string(text);
    // Text boxes and rich-text boxes start multi-line; every other type starts single-line.
    c.v.singleLine = !(type == ControlType::Text || type == ControlType::RichText);
    // A sheet starts on its first tab.
    if (type == ControlType::Sheet) c.v.choice = 1;
    if (type == ControlType::Radio) c.v.value = std::string(text);
    w.controls.push_back(std::move(c));
    // byNumber maps the number to the control's index in `controls`. Names are stored in capitals
    // for lookup without regard to case; emplace keeps the first control when an id is repeated.
    w.byNumber[number] = w.controls.size() - 1;
    if (!id.empty()) w.byName.emplace(core::upper(id), number);
    if (type == ControlType::Radio) {
        // An option button's value is its label without the mnemonic marker.
        std::string& v = w.controls.back().v.value;
        // "&Yes" gives the value "Yes".
        v.erase(std::remove(v.begin(), v.end(), '&'), v.end());
    }
    markChanged(w);
    return ControlRef(*this, number);
}

// An unknown key gives a ControlRef with number 0, whose getters return their fallbacks.
ControlRef Window::control(const ControlKey& key) {
    Lock lock;
    ControlState* c = findControl(*state_, key);
    return ControlRef(*this, c ? c->v.number : 0);
}

int Window::number(std::string_view id) const {
    Lock lock;
    return state_->numberOf(id);
}

std::vector<int> Window::controlNumbers() const {
    Lock lock;
    std::vector<int> numbers;
    for (auto& c : state_->controls) numbers.push_back(c.v.number);
    return numbers;
}

// 1 whenever the window has any control, whatever the controls' numbers are; lastField is one less
// than the next free number.
int Window::firstField() const {
    Lock lock;
    return state_->controls.empty() ? 0 : 1;
}

int Window::lastField() const {
    Lock lock;
    return state_->nextNumber - 1;
}

// The procedure name is taken before the lock. Opening again, or opening a closed window, does
// nothing.
void Window::open() {
    std::string procedure = core::appErrors().procedureName();
    Lock lock;
    WindowState& w = *state_;
    if (w.open || w.closed) return;
    w.procedure = std::move(procedure);
    Runtime& rt = runtime();
    w.open = true;
    rt.windows[w.id] = state_;
    // Every earlier open window of the owning thread is disabled, so only the newest one takes the
    // operator's input.
    if (w.owner) {
        for (auto& earlier : w.owner->windows) {
            if (earlier->enabled) {
                earlier->enabled = false;
                markChanged(*earlier);
            }
        }
        w.owner->windows.push_back(state_);
    }
    if (w.positionSettings) {
        core::Settings& s = *w.positionSettings;
        // A kept position is used only when both X and Y are stored; the size only when the window
        // is resizable and both Width and Height are stored, and never below the minimum.
        if (s.has(w.positionSection, "X") && s.has(w.positionSection, "Y")) {
            w.rect.x = static_cast<int>(s.fetchNumber(w.positionSection, "X"));
            w.rect.y = static_cast<int>(s.fetchNumber(w.positionSection, "Y"));
            if (w.resizable && s.has(w.positionSection, "Width") && s.has(w.positionSection, "Height")) {
                w.rect.width = std::max<int>(w.minimum.width, s.fetchNumber(w.positionSection, "Width"));
                w.rect.height = std::max<int>(w.minimum.height, s.fetchNumber(w.positionSection, "Height"));
            }
        }
    }
    // Example: controls reaching x + width 200 and y + height 120 give a 206 by 126 window, which
    // also becomes the design size.
    if (w.rect.width <= 0 || w.rect.height <= 0) {
        // No size given: room for the controls and a margin.
        int right = 0, bottom = 0;
        for (auto& c : w.controls) {
            right = std::max(right, c.v.rect.x + c.v.rect.width);
            bottom = std::max(bottom, c.v.rect.y + c.v.rect.height);
        }
        if (w.rect.width <= 0) w.rect.width = right + 6;
        if (w.rect.height <= 0) w.rect.height = bottom + 6;
        w.designRect = w.rect;
    }
    for (auto& c : w.controls) displayControl(w, c, true);
    // A focus set with select() before open is kept; otherwise the first tab stop gets it.
    if (!w.focus) w.focus = tabStop(w, 0, +1);
    w.textSelected = true;  // the first entry opens with its text selected, as if tabbed into
    ++w.focusVersion;
    w.queue.emplace_back(Event{EventKind::OpenWindow});
    // When the owner's thread is to close down, the new window's CloseDown follows its OpenWindow
    // in the queue.
    if (shouldCloseDown(w.owner)) w.queue.emplace_back(Event{EventKind::CloseDown});
    // The timer's first tick is counted from the open, not from the timer() call.
    if (w.timer > 0) w.nextTimer = Clock::now() + std::chrono::milliseconds(10 * w.timer);
    notice(0, w.id);
    activateLocked(&w);
    markChanged(w);
}

void Window::close() {
    Lock lock;
    closeLocked(*state_);
}

// A window already closed runs the release at once, with the lock released; otherwise it is kept
// for the close.
void Window::onClose(std::function<void()> release) {
    Lock lock;
    if (!state_->open && state_->closed) {
        lock.unlock();
        release();
        return;
    }
    state_->onClose.push_back(std::move(release));
}

bool Window::isOpen() const {
    Lock lock;
    return state_->open;
}

WindowId Window::id() const { return state_->id; }
int Window::thread() const { return state_->thread; }

bool Window::enabled() const {
    Lock lock;
    return state_->enabled;
}

namespace {

// The default action of the event the procedure was given last, unless it cycled: a close
// closes the window (false); a refused close-down is counted for the frame that asked.
bool finishLastEvent(Runtime& rt, WindowState& w) {
    // Clears the current event, so event() after a close gives an empty Event. Example: a
    // CloseWindow the procedure did not cycle closes the window and makes accept return false; a
    // CloseDown it cycled counts one refusal for the frame.
    const EventKind last = w.current.kind;
    const bool cycled = w.cycled;
    w.current = Event{};
    w.cycled = false;
    if (!cycled && (last == EventKind::CloseWindow || last == EventKind::CloseDown)) {
        closeLocked(w);
        return false;
    }
    if (cycled && last == EventKind::CloseDown) {
        ++rt.closeDownRefused;
        rt.changed.notify_all();
    }
    return true;
}

// The standard actions the window was asked for, each run with the lock released but a close,
// which becomes the window's next event.
void runPendingActions(Lock& lock, WindowState& w, ThreadContext* me) {
    // The list is cleared after the move, so actions asked for while the lock is released below
    // are kept for the next pass. A Close becomes a CloseWindow event in `ready` rather than
    // running here.
    auto actions = std::move(w.pendingActions);
    w.pendingActions.clear();
    for (StdAction a : actions) {
        if (a == StdAction::Close) {
            w.ready.push_back(Event{EventKind::CloseWindow});
            continue;
        }
        lock.unlock();
        runStandardAction(w, a);
        lock.lock();
    }
    // What the actions started (the help window's thread) begins now: this thread is back in
    // its accept loop.
    if (me) launchPending(*me);
}

enum class Taken { Event, Handled, Nothing };

// Takes the window's next piece of work: an event for the procedure, or the operator's key or
// input, handled here (Handled), or Nothing when none waits.
Taken takeNext(WindowState& w, Event& e) {
    // A window asked to close acts on nothing more that the operator did: a second click on a
    // button that acts and then closes its window (a double click, a click while the first
    // one's work went on) would otherwise act twice before the close comes.
    const bool closing = closePending(w);
    // Order of work: ready events, then keystrokes, then the queue, then the timer. While a close
    // is on its way, field events in `ready`, keystrokes and input are taken off but not acted on.
    if (!w.ready.empty()) {
        e = w.ready.front();
        w.ready.pop_front();
        return closing && e.isFieldEvent() ? Taken::Handled : Taken::Event;
    }
    if (!w.keystrokes.empty()) {
        const int k = w.keystrokes.front();
        w.keystrokes.pop_front();
        if (!closing) processKey(w, k);
        return Taken::Handled;
    }
    if (!w.queue.empty()) {
        auto item = std::move(w.queue.front());
        w.queue.pop_front();
        if (auto* ev = std::get_if<Event>(&item)) {
            e = *ev;
            return Taken::Event;
        }
        if (!closing) processInput(w, std::get<Input>(item));
        return Taken::Handled;
    }
    // The next tick is counted from now, so a thread busy for two seconds with a 50-hundredths
    // timer gets one Timer event, not four.
    if (w.timer > 0 && Clock::now() >= w.nextTimer) {
        w.nextTimer = Clock::now() + std::chrono::milliseconds(10 * w.timer);
        e = Event{EventKind::Timer};
        return Taken::Event;
    }
    return Taken::Nothing;
}

// Waits, the owning thread marked as waiting in this window, until the runtime changes or the
// window's timer is due.
void waitForWork(Runtime& rt, std::unique_lock<std::mutex>& lk, WindowState& w, ThreadContext* me) {
    // The owning thread is marked as waiting in this window while it sleeps, and others are woken
    // first so they can see that; a wake-up with nothing done simply leads accept round its loop
    // again.
    if (me) {
        CORE_INVARIANT(me->state == ThreadState::Running, "a program thread waits for one thing at a time");
        me->state = ThreadState::WaitingEvent;
        me->waitingIn = &w;
    }
    rt.changed.notify_all();
    if (w.timer > 0) rt.changed.wait_until(lk, w.nextTimer);
    else rt.changed.wait(lk);
    if (me) {
        me->state = ThreadState::Running;
        me->waitingIn = nullptr;
    }
}

}  // namespace

// Returns false once the window is closed, including by the default action of the previous event;
// otherwise fills `out` with the next event and keeps it as the current one.
bool Window::accept(Event& out) {
    Runtime& rt = runtime();
    Lock lock;
    auto& lk = lock.get();
    WindowState& w = *state_;
    if (!w.open) return false;
    if (!finishLastEvent(rt, w)) return false;
    ThreadContext* me = w.owner;
    // Threads the owner has started are launched now that it is back in its accept loop.
    if (me) launchPending(*me);
    for (;;) {
        if (!w.open) return false;
        if (!w.pendingActions.empty()) {
            runPendingActions(lock, w, me);
            continue;
        }
        Event e;
        const Taken taken = takeNext(w, e);
        if (taken == Taken::Handled) continue;
        if (taken == Taken::Event) {
            // Every child closes on its own thread before the frame does; when one of them
            // stays open, so does the frame.
            if (e.kind == EventKind::CloseWindow && w.kind == WindowKind::MdiFrame && !closeChildren(lk, w)) continue;
            w.current = e;
            out = e;
            return true;
        }
        // While the runtime has notices or after-unlock work outstanding, the lock is released and
        // taken again instead of sleeping, and the loop tries again.
        if (!rt.notices.empty() || rt.threadsNotice || !rt.afterUnlock.empty()) {
            lock.unlock();
            lock.lock();
            continue;
        }
        waitForWork(rt, lk, w, me);
    }
}

// Read without the lock; only accept, on the owning thread, changes it.
const Event& Window::event() const { return state_->current; }

// Read by the next accept, which then skips the default action of the current event (a close does
// not close).
void Window::cycle() { state_->cycled = true; }

// Events posted to a window that is not open are dropped.
void Window::post(const Event& e) {
    Lock lock;
    if (state_->open) queueEvent(*state_, e);
}

void Window::display() {
    Lock lock;
    for (auto& c : state_->controls) displayControl(*state_, c, false);
}

void Window::display(const ControlKey& key) {
    Lock lock;
    if (ControlState* c = findControl(*state_, key)) displayControl(*state_, *c, true);
}

// Reads back every modified entry-like control; refusals are left on each control for takeRefusal.
void Window::update() {
    Lock lock;
    for (auto& c : state_->controls)
        if (c.v.modified && editsText(c.v.type)) acceptText(*state_, c);
}

// An unknown key leaves the focus where it is.
void Window::select(const ControlKey& key) {
    Lock lock;
    if (ControlState* c = findControl(*state_, key)) moveFocus(*state_, c->v.number, true);
}

int Window::focus() const {
    Lock lock;
    return state_->focus;
}

// A `from` of 0 starts from the control that has the focus.
int Window::nextTabStop(int from) const {
    Lock lock;
    return tabStop(*state_, from ? from : state_->focus, +1);
}

int Window::previousTabStop(int from) const {
    Lock lock;
    return tabStop(*state_, from ? from : state_->focus, -1);
}

// Kept as a keystroke, which accept handles before queued input.
void Window::pressKey(int keyCode) {
    Lock lock;
    state_->keystrokes.push_back(keyCode);
    runtime().changed.notify_all();
}

void Window::alert(int keyCode) {
    Lock lock;
    state_->alerts.insert(keyCode);
    markChanged(*state_);
}

void Window::unalert(int keyCode) {
    Lock lock;
    state_->alerts.erase(keyCode);
    markChanged(*state_);
}

// True when the key is alerted window-wide or in any slot of the control; a missing control counts
// only window-wide alerts.
bool Window::alerted(int control, int keyCode) const {
    Lock lock;
    if (state_->alerts.count(keyCode)) return true;
    const ControlState* c = state_->find(control);
    if (!c) return false;
    return std::any_of(c->v.alerts.begin(), c->v.alerts.end(), [&](auto& p) { return p.second == keyCode; });
}

// A copy taken under the lock; its list rows share the model's rows rather than copying them.
WindowView Window::view() const {
    Lock lock;
    return makeView(*state_);
}

}  // namespace ui
