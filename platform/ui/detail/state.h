// Internal state of the window runtime. Every field below is guarded by Runtime::mutex, except
// the use variables and row sources, which only the owning thread touches.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/core/picture.h"
#include "platform/ui/event.h"
#include "platform/ui/front_end.h"
#include "platform/ui/row_source.h"
#include "platform/ui/types.h"
#include "platform/ui/use.h"
#include "platform/ui/view.h"

namespace core {
class Settings;
}

namespace ui {

struct RequestAccess {
    static bool answered(const DialogRequest& r) { return r.answered_; }
};

}  // namespace ui

namespace ui::detail {

using Clock = std::chrono::steady_clock;

struct ControlState {
    ControlView v;       // everything a view shows
    Rect designRect;
    Use use;             // owner thread only
    std::shared_ptr<RowSource> source;  // owner thread only
    // What the rows were last formatted from: the source's version and the columns.
    std::uint64_t sourceVersion = 0;
    std::vector<ListColumn> sourceColumns;
    // The columns' pictures, parsed once for every row they format (nothing: plain text).
    std::vector<std::optional<core::Picture>> columnPictures;
    // Drop lists and combos: the first row showing each text (its first column without
    // trailing blanks), so that a combo of a thousand rows finds the row of its text without
    // reading them all at every display. Made when a text is not among the first rows of
    // rows already read through once for another text; it serves only the rows it was made
    // from.
    std::unordered_map<std::string, int> rowOfText;
    ListRows rowOfTextFrom;
    ListRows rowsReadThrough;  // the rows last read through without the index
    std::string trueValue = "1";
    std::string falseValue = "0";
    // Why the text last typed was refused, for the operator (empty once told).
    std::string refusal;
};

struct ThreadContext;

struct WindowState {
    WindowId id = 0;
    ThreadContext* owner = nullptr;
    int thread = 0;
    WindowKind kind = WindowKind::Dialog;
    std::string caption;
    Font font;
    Rect rect;
    Rect designRect;
    Rect minimum;
    bool resizable = false;
    bool maximized = false;
    std::string icon;
    std::string background;
    // The procedure that opened the window (the calling thread's procedure name then): what
    // the window's help page is looked up by.
    std::string procedure;
    int timer = 0;  // hundredths of a second
    Clock::time_point nextTimer{};
    bool mdiTabs = true;
    std::string status;
    std::vector<std::string> statusZones;
    bool open = false;
    bool closed = false;
    bool enabled = true;
    int focus = 0;
    std::uint64_t focusVersion = 0;
    // The focused entry's whole text is selected (moveFocus), until the operator types.
    bool textSelected = false;
    std::set<int> alerts;
    std::uint64_t version = 0;
    std::uint64_t versionShown = 0;  // last version the front end was told about

    std::vector<ControlState> controls;  // in order of creation
    std::map<int, std::size_t> byNumber;
    std::map<std::string, int> byName;   // upper-case id -> number
    int nextNumber = 1;

    // Queues, in order of priority: events the runtime raised while handling input,
    // keystrokes the program pressed, then posted events and the operator's input.
    std::deque<Event> ready;
    std::deque<int> keystrokes;
    std::deque<std::variant<Event, Input>> queue;

    Event current;
    bool cycled = false;
    // Standard actions of pressed controls, carried out by the accept loop outside the lock.
    std::vector<StdAction> pendingActions;

    core::Settings* positionSettings = nullptr;
    std::string positionSection;
    // Run once, outside the lock, when the window closes (what lives only as long as the window).
    std::vector<std::function<void()>> onClose;

    ControlState* find(int number);
    const ControlState* find(int number) const;
    int numberOf(std::string_view id) const;
    bool hasWork() const { return !ready.empty() || !keystrokes.empty() || !queue.empty(); }
    void touch() { ++version; }
};

enum class ThreadState { Pending, Running, WaitingEvent, WaitingAnswer, WaitingThreads, Ended };

struct ThreadContext {
    int number = 0;
    std::vector<int> ancestors;  // the threads that started it, oldest first
    ThreadState state = ThreadState::Pending;
    WindowState* waitingIn = nullptr;  // the window whose accept loop it waits in
    std::vector<std::shared_ptr<WindowState>> windows;  // open windows, oldest first
    std::vector<std::pair<std::shared_ptr<ThreadContext>, std::function<void()>>> pendingStarts;
    std::function<void()> procedure;
    DialogRequest* waitingFor = nullptr;
    std::function<bool()> waitDone;  // WaitingThreads: true once the wait is over
    std::thread handle;
};

struct HookEntry {
    int id;
    std::function<void()> onStart;
    std::function<void()> onEnd;
};

struct Runtime {
    std::mutex mutex;
    std::condition_variable changed;  // any change of state that a waiter may look for
    // Threads waiting for what the windows show. A window's change wakes waiters only while
    // there are any: a program paging through a list would otherwise wake every waiter (an
    // operator waiting for the program to settle) at each row it shows, for nothing.
    int viewWaiters = 0;
    FrontEnd* frontEnd = nullptr;
    std::map<WindowId, std::shared_ptr<WindowState>> windows;
    std::vector<WindowId> activation;  // open windows, most recently active last
    std::map<int, std::shared_ptr<ThreadContext>> threads;
    std::vector<std::thread> finished;  // ended threads still to be joined
    std::vector<HookEntry> hooks;
    int nextHook = 1;
    int nextThread = 1;
    WindowId nextWindow = 1;
    // Threads whose frames are closing their children (0: the whole program is closing); a
    // window that opens on a thread being closed is told to close down at once.
    std::multiset<int> closingFrames;
    int closeDownRefused = 0;   // bumped when a window keeps itself open on a close-down
    // Grows with every sign of life of the program: a window changed, opened or closed, a
    // thread started or ended, a dialog shown (ui::activity()).
    std::uint64_t activity = 0;

    // Windows whose front-end notification is due (collected under the lock, sent outside).
    std::vector<std::pair<int, WindowId>> notices;  // 0 opened, 1 changed, 2 closed
    bool threadsNotice = false;
    // Work that must not run under the lock (writing the settings file), run by sendNotices.
    std::vector<std::function<void()>> afterUnlock;
};

Runtime& runtime();
ThreadContext* currentThread();

// Locks the runtime and sends the collected front-end notices when it is released.
class Lock {
public:
    Lock();
    ~Lock();
    std::unique_lock<std::mutex>& get() { return lock_; }
    void unlock();  // sends notices
    void lock();
private:
    std::unique_lock<std::mutex> lock_;
    std::unique_lock<std::mutex>* outer_;
};

// The runtime lock the calling thread holds through a Lock, if any.
std::unique_lock<std::mutex>*& heldLock();

// Runs `f` with the runtime's lock released (when the caller holds it through a Lock): the
// program's use variables and row sources run outside it, so that whatever they lock cannot
// deadlock with the runtime. Only the owning thread changes its window, so the model stays
// consistent meanwhile.
template <class F>
auto unlocked(F&& f) -> decltype(f()) {
    std::unique_lock<std::mutex>* l = heldLock();
    const bool held = l && l->owns_lock();
    if (held) l->unlock();
    struct Relock {
        std::unique_lock<std::mutex>* l;
        bool held;
        ~Relock() {
            if (held) l->lock();
        }
    } relock{l, held};
    return f();
}

inline core::Value readUse(const ControlState& c) {
    return unlocked([&] { return c.use.get(); });
}
inline void writeUse(const ControlState& c, const core::Value& v) {
    unlocked([&] { c.use.set(v); });
}

// Flush front-end notices; call without the lock.
void sendNotices();
// Joins threads that have ended; call without the lock.
void joinFinished();

// ---- Helpers that require the lock --------------------------------------------------------
void markChanged(WindowState& w);
WindowView makeView(const WindowState& w);
bool effectiveVisible(const WindowState& w, const ControlState& c);
bool isTabStop(const WindowState& w, const ControlState& c);
int tabStop(const WindowState& w, int from, int direction);
void notice(int what, WindowId id);  // 0 opened, 1 changed, 2 closed
void queueEvent(WindowState& w, const Event& e);  // posted (FIFO behind other input)
void launchPending(ThreadContext& t);
// A frame closes: close-down for every descendant thread, waiting for them to end. False when
// one of them kept its window open.
bool closeChildren(std::unique_lock<std::mutex>& lk, WindowState& frame);
bool shouldCloseDown(const ThreadContext* owner);
void activateLocked(WindowState* w);
void closeLocked(WindowState& w);
bool threadIdle(const ThreadContext& t);
bool allIdle();

// Input handling on the owner thread (lock held).
void processInput(WindowState& w, const Input& in);
void processKey(WindowState& w, int keyCode);
// `selectText`: the focus comes by the keyboard or from the program, so that an entry taking it
// has its whole text selected (typing replaces it); false for a click, which puts the caret
// where the operator clicked.
void moveFocus(WindowState& w, int target, bool selectText);
void displayControl(WindowState& w, ControlState& c, bool force);
bool acceptText(WindowState& w, ControlState& c);  // false: rejected

// Runs a dialog request: hands it to the front end and blocks the calling thread until it is
// answered. Call without the lock.
void runDialog(const std::shared_ptr<DialogRequest>& request);

}  // namespace ui::detail
