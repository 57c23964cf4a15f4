// The operator, for tests and tools: finds windows, reads their controls and acts on them as a
// person at the screen would, then waits until the program has reacted (every program thread
// waits for the operator again). Works with any front end; answering dialogs needs the
// headless one. Every wait throws std::runtime_error when the program shows no sign of life
// (ui::activity()) for the operator's patience, so that a hung program fails its test instead
// of hanging it; a program that keeps working (a long export moving its progress bar) is
// waited for however slow the machine is, up to kLongestWork.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/datetime.h"
#include "platform/ui/front_end.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace ui {

class HeadlessFrontEnd;

class Operator {
public:
    // However busy the program keeps itself, a wait gives up after this long.
    static constexpr std::chrono::minutes kLongestWork{10};

    explicit Operator(HeadlessFrontEnd* frontEnd = nullptr,
                      std::chrono::milliseconds patience = std::chrono::seconds(30));

    // ---- Windows ---------------------------------------------------------------------------
    // Waits for an open window with this caption (trailing blanks ignored), then for the
    // program to settle; returns its id.
    WindowId waitForWindow(std::string_view caption);
    // Waits until no open window has this caption.
    void waitForWindowClosed(std::string_view caption);
    std::optional<WindowId> findWindow(std::string_view caption) const;
    WindowView view(WindowId window) const;
    bool isOpen(WindowId window) const;

    // ---- Reading controls ------------------------------------------------------------------
    ControlView control(WindowId window, const ControlKey& key) const;
    std::string text(WindowId window, const ControlKey& key) const { return control(window, key).text; }
    int focus(WindowId window) const { return view(window).focus; }

    // ---- Acting ----------------------------------------------------------------------------
    void select(WindowId window, const ControlKey& key);
    // Puts the focus on the control, replaces its text, and (with `leave`) presses Tab.
    void type(WindowId window, const ControlKey& key, std::string_view text, bool leave = true);
    void press(WindowId window, const ControlKey& key);
    // Presses it `times` times in a row, every press waiting before the program takes the
    // first: a double click, or clicks made while the program was still busy with the first.
    void press(WindowId window, const ControlKey& key, int times);
    // A key pressed in the window's focused control.
    void key(WindowId window, int keyCode);
    void pick(WindowId window, const ControlKey& key, int row);
    void doubleClick(WindowId window, const ControlKey& key, int row);
    // Lists: a click on the header of `column` (1-based) with modifiers (key::Ctrl,
    // key::Shift); dragging a column's border to `width` dialog units; a right click on `row`
    // (0: below the rows), whose menu the program then shows as a Popup dialog; dragging the
    // thumb of a list its program pages to `position` (0 top .. 100 bottom).
    void clickHeader(WindowId window, const ControlKey& list, int column, int modifiers = 0);
    void resizeColumn(WindowId window, const ControlKey& list, int column, int width);
    void rightClick(WindowId window, const ControlKey& list, int row);
    void dragThumb(WindowId window, const ControlKey& list, int position);
    // A mouse button (mouse::Left, mouse::Right) pressed on a region that reacts to it.
    void click(WindowId window, const ControlKey& region, int button = mouse::Left);
    // The text of zone `zone` (from 1) of the window's status bar.
    std::string status(WindowId window, int zone) const;
    // A click on such a list's scroll bar: -1 the arrow up, 1 the arrow down, -2 above the
    // thumb, 2 below it.
    void clickScrollBar(WindowId window, const ControlKey& list, int step);
    void close(WindowId window);
    void activate(WindowId window);
    void resize(WindowId window, int width, int height);

    // ---- Dialogs (headless front end) ------------------------------------------------------
    std::shared_ptr<DialogRequest> waitForDialog();
    // Answers a message box by button number or by label ("&No", "No").
    void answer(const std::shared_ptr<DialogRequest>& box, int button);
    void answer(const std::shared_ptr<DialogRequest>& box, std::string_view label);
    void answerDate(const std::shared_ptr<DialogRequest>& dialog, std::optional<core::Date> date);
    void answerFile(const std::shared_ptr<DialogRequest>& dialog, std::optional<std::filesystem::path> path);
    void answerChoice(const std::shared_ptr<DialogRequest>& dialog, std::optional<int> choice);

    // ---- Waiting ---------------------------------------------------------------------------
    void waitIdle();
    void waitAllEnded();

private:
    // Waits with `wait` (true once what it waits for holds) for as long as the program shows
    // signs of life; false after a whole patience without any.
    bool patiently(const std::function<bool(std::chrono::milliseconds)>& wait) const;
    int resolve(WindowId window, const ControlKey& key) const;
    void send(WindowId window, const Input& in);
    void settle(const std::shared_ptr<DialogRequest>& dialog, DialogRequest::Answer answer);

    HeadlessFrontEnd* frontEnd_;
    std::chrono::milliseconds patience_;
};

}  // namespace ui
