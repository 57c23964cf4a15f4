// The window runtime's process-wide services: the front end, program threads, posting events
// across threads, the active window, and waiting for the program to settle.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/event.h"
#include "platform/ui/front_end.h"
#include "platform/ui/types.h"
#include "platform/ui/view.h"

namespace ui {

// The front end that shows the windows; nullptr for none (messages then go to the debug
// output and are answered with their default button).
void setFrontEnd(FrontEnd* frontEnd);
FrontEnd* frontEnd();

// ---- Program threads ----------------------------------------------------------------------

// The number of the calling program thread (1 for the first one started); 0 when the caller
// is not a program thread.
int threadNumber();

// Starts `procedure` on a new program thread and returns its number. When the caller is a
// program thread the new thread begins once the caller is back in its accept loop (or has
// ended); otherwise it begins at once.
int start(std::function<void()> procedure);

// Hooks that every thread started with start() runs first (in the order added) and last (in
// reverse order): a higher layer builds and drops its per-thread state there. Returns an id
// for removeThreadHooks.
int addThreadHooks(std::function<void()> onStart, std::function<void()> onEnd);
void removeThreadHooks(int id);

// Hand-over values of the calling thread, 0 when the thread starts.
struct ThreadValues {
    int request = 0;     // GLO:Request
    int response = 0;    // GLO:Response
    int vcrRequest = 0;  // GLO:VCRRequest
};
ThreadValues& threadValues();

// Program threads started and not yet ended (including those waiting to begin).
int liveThreads();

// ---- Events across threads ----------------------------------------------------------------

// Posts `event` to the current window of program thread `thread` (0: the caller's own).
// False when that thread has no open window.
bool post(const Event& event, int thread = 0);
// Posts `event` to one window.
bool post(WindowId window, const Event& event);

// The active window (the one the operator works in) and its thread; 0 when none is open.
WindowId activeWindow();
int activeThread();

// Posts a close-down event to every open window and waits until every program thread has
// ended. False on time-out.
bool closeDown(std::chrono::milliseconds timeout = std::chrono::minutes(10));

// ---- For front ends and tests -------------------------------------------------------------

std::vector<WindowView> windowViews();
std::optional<WindowView> windowView(WindowId window);

// Sends what the operator did to the window's thread; false when the window is not open or is
// disabled by a later window of its thread (a new size or place still arrives then).
bool input(WindowId window, const Input& in);
// Several at once: the window's thread finds them all waiting, as it finds a double click or
// the clicks made while it was busy.
bool input(WindowId window, const std::vector<Input>& inputs);
// The operator activated a window.
void activate(WindowId window);

// A count that grows with every sign of life of the program: a window changed, opened or
// closed, a program thread started or ended, a dialog shown. A wait that sees it grow knows the
// program is working, however long the work takes.
std::uint64_t activity();

// The program threads not yet ended, one line each: the thread's number, what it is doing (running,
// waiting for an event, for the answer to a dialog, for other threads) and its open windows with
// the procedures that opened them. What a caller that cannot end them names.
std::vector<std::string> liveThreadNames();

// Waits until every program thread waits for the operator: in an accept loop with nothing to
// deliver, or for the answer to a dialog. Timers do not count. False on time-out.
bool waitIdle(std::chrono::milliseconds timeout);
// Waits until every program thread has ended.
bool waitAllEnded(std::chrono::milliseconds timeout);
// Waits until `condition` (evaluated on the window views) holds; returns the last views.
bool waitForViews(const std::function<bool(const std::vector<WindowView>&)>& condition,
                  std::chrono::milliseconds timeout);

}  // namespace ui
