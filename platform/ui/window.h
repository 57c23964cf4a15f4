// The window model: a window of a procedure, its controls and its accept loop.
//
// A Window belongs to the thread that creates it; only that thread calls its members. The
// front end reads copies of the model (WindowView) and sends the operator's input back, which
// the accept loop turns into events.
//
//     ui::Window w(ui::WindowKind::MdiChild, "Sedes de los Relojes");
//     w.add(ui::ControlType::Entry, "?SED:SED_CODIGO", {40, 8, 30, 10}).picture("@n_3b").use(ui::use(code));
//     auto ok = w.add(ui::ControlType::Button, "?OK", {10, 30, 40, 14}, "&OK");
//     w.open();
//     ui::Event e;
//     while (w.accept(e)) {
//         if (e.kind == ui::EventKind::Accepted && e.control == ok.number()) w.close();
//     }
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/queue.h"
#include "platform/ui/event.h"
#include "platform/ui/row_source.h"
#include "platform/ui/types.h"
#include "platform/ui/use.h"
#include "platform/ui/view.h"

namespace core {
class Settings;
}

namespace ui {

namespace detail {
struct WindowState;
}

// A control by its number or by its id as written ("?SED:SED_CODIGO", "?BROWSE:5"; without
// regard to case).
struct ControlKey {
    ControlKey(int n) : number(n) {}
    ControlKey(const char* s) : name(s) {}
    ControlKey(std::string_view s) : name(s) {}
    ControlKey(const std::string& s) : name(s) {}
    int number = 0;
    std::string name;
};

class Window;

// One control of a window, for the window's own thread. Setters return the reference so that
// a control can be described in one statement.
class ControlRef {
public:
    ControlRef(Window& window, int number) : window_(&window), number_(number) {}

    int number() const { return number_; }
    bool exists() const;
    ControlType type() const;
    std::string id() const;

    ControlRef& text(std::string_view text);
    std::string text() const;
    ControlRef& picture(std::string_view picture);
    std::string picture() const;
    ControlRef& use(Use variable);
    // The control's use variable (an empty Use when it has none).
    Use useVariable() const;
    ControlRef& enable(bool on = true);
    ControlRef& disable() { return enable(false); }
    bool enabled() const;
    ControlRef& hide(bool on = true);
    ControlRef& unhide() { return hide(false); }
    bool hidden() const;
    ControlRef& readOnly(bool on = true);
    // Entries: the text left, centred or right in the box.
    ControlRef& justify(Align align);
    ControlRef& singleLine(bool on = true);
    bool singleLine() const;
    ControlRef& skip(bool on = true);
    // An image shown at its own size inside the control, with scroll bars when it is larger.
    ControlRef& scroll(bool on = true);
    // A region: the mouse buttons it reacts to (mouse::Left | mouse::Right; 0 none), each
    // press raising MouseDown with the button in Event::code.
    ControlRef& mouseButtons(int buttons);
    ControlRef& defaultButton(bool on = true);
    ControlRef& icon(std::string_view icon);
    ControlRef& tip(std::string_view tip);
    ControlRef& msg(std::string_view message);
    ControlRef& key(int keyCode);
    ControlRef& std(StdAction action);
    ControlRef& font(const Font& font);
    ControlRef& at(const Rect& rect);
    Rect rect() const;
    Rect designRect() const;

    // Lists, drop lists, combos.
    ControlRef& columns(std::vector<ListColumn> columns);
    std::vector<ListColumn> columns() const;
    ControlRef& lineHeight(int height);
    int lineHeight() const;
    // How many rows the list shows at its present height.
    int pageRows() const;
    // Headers over groups of adjacent columns.
    ControlRef& groups(std::vector<ColumnGroup> groups);
    std::vector<ColumnGroup> groups() const;
    // A list its program pages: where its scroll bar's thumb stands (0..100; -1 by the rows).
    ControlRef& thumb(int position);
    int thumb() const;
    // An entry: shows it over cell (`row`, `column`) of list `list` (both 1-based, the row as
    // shown); list 0 gives it back its own place.
    ControlRef& overCell(int list, int row, int column);
    ControlRef& from(const core::Queue& queue);
    ControlRef& from(std::shared_ptr<RowSource> source);
    ControlRef& items(std::string_view itemsSeparatedByBars);
    ControlRef& immediate(bool on = true);
    // Icons per row: each row shows before its first cell the icon numbered by its field
    // `field` (1-based into `icons`; 0 or a number past the list shows none).
    ControlRef& rowIcons(std::vector<std::string> icons, int field);
    // The icon number of each row as last displayed.
    std::vector<int> rowIcons() const;
    // A menu that lists the frame's open windows.
    ControlRef& windowList(bool on = true);
    ControlRef& selected(int row);
    int selected() const;
    int rowCount() const;

    // Sheets, options, check boxes, option buttons, spin boxes, progress bars.
    ControlRef& choice(int n);
    int choice() const;
    ControlRef& checked(bool on);
    bool checked() const;
    ControlRef& values(std::string_view trueValue, std::string_view falseValue);
    ControlRef& value(std::string_view optionValue);
    // Spin boxes: typed values outside the range are refused; the arrows move by `step`.
    ControlRef& range(int low, int high, int step = 1);
    ControlRef& progress(int value);
    int progress() const;
    ControlRef& barColour(const Colour& colour);
    std::optional<Colour> barColour() const;

    // Alert keys in numbered slots (1..255); key 0 clears a slot.
    ControlRef& alert(int slot, int keyCode);
    int alert(int slot) const;
    bool alerted(int keyCode) const;

    // Shows the use variable (and the rows) again.
    ControlRef& display();
    // Reads the screen text back into the use variable.
    ControlRef& update();
    // The same for an entry, telling whether the text read through the picture (false: nothing
    // was stored and the control shows its variable again).
    bool readBack();
    // Why the text last typed into the control was refused (it did not read through the
    // picture, or lay outside the range the control or its variable takes), for the operator;
    // empty when nothing was refused since it was last taken.
    std::string takeRefusal();

private:
    Window* window_;
    int number_;
};

class Window {
public:
    Window(WindowKind kind, std::string_view caption);
    ~Window();  // closes the window if it is still open
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // ---- Description (before or after opening) ------------------------------------------
    Window& at(const Rect& rect);
    Rect rect() const;
    Rect designRect() const;  // the rect given before the window opened
    Window& font(const Font& font);
    Font font() const;
    Window& icon(std::string_view icon);
    // A picture, by file name like an icon, tiled over the client area behind the controls;
    // controls without a background of their own (prompts, strings, groups) show it through.
    // "" gives the window its plain colour again.
    Window& background(std::string_view picture);
    std::string background() const;
    // Resizable by the operator; `minimum` width and height (0: no minimum).
    Window& resizable(bool on, Rect minimum = {});
    bool resizable() const;
    // Opens filling the frame's client area (the screen when there is no frame); the
    // operator may restore it to its own size.
    Window& maximize(bool on = true);
    bool maximized() const;
    Rect minimum() const;
    Window& timer(int hundredths);
    int timer() const;
    Window& mdiTabs(bool on);
    void setCaption(std::string_view caption);
    std::string caption() const;
    WindowKind kind() const;
    // Frame: the status-bar text.
    void setStatus(std::string_view text);
    // The text of zone `zone` (from 1) of the window's status bar; setting one gives a window
    // its status bar, with as many zones as the highest zone set.
    void setStatus(int zone, std::string_view text);
    std::string status(int zone) const;
    // Keeps the window's position (and size, when resizable) in `settings` under `section`:
    // read when the window opens, written when it closes.
    void keepPosition(core::Settings& settings, std::string_view section);
    // Runs `release` once when the window closes, outside the runtime's lock: what belongs to
    // the window (an automation container and its documents) goes with it.
    void onClose(std::function<void()> release);

    // Adds a control; `parent` is the control number of its container (menu, toolbar, sheet,
    // tab, group, option), 0 for the window itself. Controls are numbered 1, 2, ... in the
    // order they are added.
    ControlRef add(ControlType type, std::string_view id, Rect rect = {}, std::string_view text = {},
                   int parent = 0);
    // Adds a control with a fixed number (the frame's standard toolbar buttons).
    ControlRef addNumbered(int number, ControlType type, std::string_view id, Rect rect = {},
                           std::string_view text = {}, int parent = 0);
    ControlRef operator[](const ControlKey& key) { return control(key); }
    // The control, or a reference whose exists() is false.
    ControlRef control(const ControlKey& key);
    // The number of a control by its id; 0 when none.
    int number(std::string_view id) const;
    std::vector<int> controlNumbers() const;
    int firstField() const;  // lowest and highest number of the sequentially numbered controls
    int lastField() const;

    // ---- Life and the accept loop --------------------------------------------------------
    // Opens the window: disables the thread's earlier windows, makes it the active window,
    // displays every control and queues OpenWindow (and GainFocus).
    void open();
    // Closes the window now; accept() then returns false.
    void close();
    bool isOpen() const;
    WindowId id() const;
    int thread() const;
    bool enabled() const;  // false while a later window of the thread is open

    // Waits for the next event. Before waiting, carries out the default action of the event
    // delivered last (unless cycle() was called for it): a CloseWindow or CloseDown closes the
    // window. Returns false once the window is closed.
    bool accept(Event& event);
    const Event& event() const;
    // Drops the rest of the current event, including its default action.
    void cycle();
    // Posts an event to this window.
    void post(const Event& event);

    // ---- Screen and variables -------------------------------------------------------------
    // Shows every use variable (and list rows) again; entries the operator is editing keep
    // their text.
    void display();
    void display(const ControlKey& key);
    // Reads every changed screen text back into its use variable.
    void update();

    // ---- Focus and keys -------------------------------------------------------------------
    // Puts the focus on a control (Selected follows; a changed entry that loses the focus is
    // accepted first).
    void select(const ControlKey& key);
    int focus() const;
    // The tab stop after (before) `from` (0: the focused control) in tab order, wrapping.
    int nextTabStop(int from = 0) const;
    int previousTabStop(int from = 0) const;
    // Queues keystrokes as if the operator typed them; they are handled before further events.
    void pressKey(int keyCode);
    // Window-wide alerted keys (any control).
    void alert(int keyCode);
    void unalert(int keyCode);
    // Whether `keyCode` raises an AlertKey event on `control` (0: window-wide only).
    bool alerted(int control, int keyCode) const;

    WindowView view() const;

    // For the runtime.
    const std::shared_ptr<detail::WindowState>& state() const { return state_; }

private:
    friend class ControlRef;
    std::shared_ptr<detail::WindowState> state_;
};

}  // namespace ui
