/*
 * Holds the state shared by all windows and program threads. One Runtime, guarded by its mutex and
 * the condition variable `changed`, holds windows, threads, the activation order, pending notices
 * and an activity counter. Program threads run threadMain: start hooks, the procedure, end hooks,
 * then the closing of leftover windows and the launch of deferred threads. Front-end notices and
 * afterUnlock work collect under the lock, and Lock::unlock hands them to sendNotices once the
 * lock is released. Operator calls queue input or read views under the same mutex and wait on
 * `changed`, using threadIdle to judge when the program has settled.
 */
#include "platform/ui/runtime.h"

#include <algorithm>
#include <exception>
#include <string>

#include "platform/core/debug_log.h"
#include "platform/core/invariant.h"
#include "platform/core/settings.h"
#include "platform/core/thread_role.h"
#include "platform/ui/detail/state.h"

namespace ui {
namespace detail {

namespace {
// Null on any thread not started through launch, which is how threadNumber reports 0 there.
thread_local ThreadContext* tlsThread = nullptr;
thread_local ThreadValues tlsValues;

// ancestors holds the numbers of the starting thread, its starter and so on, so membership means
// descent at any depth.
bool isDescendant(const ThreadContext& t, int ancestor) {
    return std::find(t.ancestors.begin(), t.ancestors.end(), ancestor) != t.ancestors.end();
}
}  // namespace

Runtime& runtime() {
    // Never destroyed: program threads may still be finishing while static objects go away.
    static Runtime* rt = new Runtime;
    return *rt;
}

ThreadContext* currentThread() { return tlsThread; }

// Points at the innermost live Lock of this thread, so sendNotices can check that the runtime's
// mutex is not held.
std::unique_lock<std::mutex>*& heldLock() {
    thread_local std::unique_lock<std::mutex>* held = nullptr;
    return held;
}

// Records the pointer of any enclosing Lock and restores it in the destructor.
Lock::Lock() : lock_(runtime().mutex), outer_(heldLock()) { heldLock() = &lock_; }

// Unlocking through unlock() makes every scope's end deliver what was queued under the lock.
Lock::~Lock() {
    if (lock_.owns_lock()) unlock();
    heldLock() = outer_;
}

void Lock::unlock() {
    // Pending work is checked while the mutex is still held. sendNotices takes the mutex again
    // only briefly, to swap the queues out.
    const bool pending = !runtime().notices.empty() || runtime().threadsNotice || !runtime().afterUnlock.empty();
    lock_.unlock();
    if (pending) sendNotices();
}

void Lock::lock() { lock_.lock(); }

void sendNotices() {
    // The front end is told from program threads, never under the runtime's lock: it may ask
    // the runtime for what the windows show.
    CORE_INVARIANT(!heldLock() || !heldLock()->owns_lock(), "notices go out with the runtime's lock released");
    Runtime& rt = runtime();
    std::vector<std::pair<int, WindowId>> notices;
    std::vector<std::function<void()>> work;
    bool threads = false;
    FrontEnd* fe = nullptr;
    {
        std::lock_guard g(rt.mutex);
        // Swapping empties the shared queues under a short lock, so notices raised while the front
        // end is being told go out on a later call. Without a front end they are dropped, but
        // afterUnlock work still runs.
        notices.swap(rt.notices);
        work.swap(rt.afterUnlock);
        threads = rt.threadsNotice;
        rt.threadsNotice = false;
        fe = rt.frontEnd;
    }
    for (auto& f : work) f();
    if (!fe) return;
    for (auto [what, id] : notices) {
        if (what == 0) fe->windowOpened(id);
        else if (what == 1) fe->windowChanged(id);
        else fe->windowClosed(id);
    }
    if (threads) fe->threadsChanged();
}

// A change notice is skipped while the same window already has an open or change notice pending.
// An open followed by three changes sends one notice. Every call still counts as activity.
void notice(int what, WindowId id) {
    ++runtime().activity;
    auto& n = runtime().notices;
    if (what == 1) {
        for (auto& p : n)
            if (p.second == id && (p.first == 1 || p.first == 0)) return;
    }
    n.emplace_back(what, id);
}

void markChanged(WindowState& w) {
    w.touch();
    ++runtime().activity;
    if (w.open) notice(1, w.id);
    // Only waitForViews callers register in viewWaiters, so a plain change wakes no one else.
    if (runtime().viewWaiters) runtime().changed.notify_all();
}

void queueEvent(WindowState& w, const Event& e) {
    w.queue.emplace_back(e);
    runtime().changed.notify_all();
}

// A waiting thread counts as idle only when what it waits for is not already there. A thread
// waiting for events whose window has queued work, or for an answer already given, is about to run
// and is not idle.
bool threadIdle(const ThreadContext& t) {
    switch (t.state) {
        case ThreadState::Pending:
        case ThreadState::Running:
            return false;
        case ThreadState::WaitingEvent:
            return !(t.waitingIn && t.waitingIn->hasWork());
        case ThreadState::WaitingAnswer:
            return !(t.waitingFor && RequestAccess::answered(*t.waitingFor));
        case ThreadState::WaitingThreads:
            return !(t.waitDone && t.waitDone());
        case ThreadState::Ended:
            return true;
    }
    return true;
}

bool allIdle() {
    for (auto& [n, t] : runtime().threads)
        if (!threadIdle(*t)) return false;
    return true;
}

namespace {

// Queues a focus event unless the window still has the opposite one waiting: then both go.
void queueFocus(WindowState& w, EventKind kind) {
    const EventKind opposite = kind == EventKind::GainFocus ? EventKind::LoseFocus : EventKind::GainFocus;
    // Only the first opposite event for the window itself (control 0) is removed. LoseFocus then
    // GainFocus before the thread runs delivers neither.
    for (auto it = w.queue.begin(); it != w.queue.end(); ++it) {
        const Event* e = std::get_if<Event>(&*it);
        if (e && e->kind == opposite && e->control == 0) {
            w.queue.erase(it);
            markChanged(w);
            return;
        }
    }
    queueEvent(w, Event{kind});
    markChanged(w);
}

}  // namespace

// The last entry of activation is the active window. Activating it again does nothing. A null w
// only queues LoseFocus on the previous window and leaves the order as it is.
void activateLocked(WindowState* w) {
    Runtime& rt = runtime();
    WindowId previous = rt.activation.empty() ? 0 : rt.activation.back();
    if (w && previous == w->id) return;
    if (w) {
        rt.activation.erase(std::remove(rt.activation.begin(), rt.activation.end(), w->id),
                            rt.activation.end());
        rt.activation.push_back(w->id);
    }
    if (previous) {
        auto it = rt.windows.find(previous);
        if (it != rt.windows.end() && it->second->open) queueFocus(*it->second, EventKind::LoseFocus);
    }
    if (w) queueFocus(*w, EventKind::GainFocus);
}

void launch(const std::shared_ptr<ThreadContext>& t);

void launchPending(ThreadContext& t) {
    // Moved out and cleared first, so the list starts empty while its threads launch. The second
    // member of each pair is not used here.
    auto pending = std::move(t.pendingStarts);
    t.pendingStarts.clear();
    for (auto& [ctx, proc] : pending) launch(ctx);
}

void closeLocked(WindowState& w) {
    Runtime& rt = runtime();
    // Returning early on a closed window means a second close does nothing.
    if (!w.open) return;
    w.open = false;
    w.closed = true;
    w.ready.clear();
    w.keystrokes.clear();
    w.queue.clear();
    if (w.positionSettings) {
        // Settings are written by afterUnlock work, after the runtime's lock is released. Width
        // and Height are saved only for a resizable window.
        rt.afterUnlock.push_back([s = w.positionSettings, section = w.positionSection, r = w.rect,
                                  size = w.resizable] {
            s->update(section, "X", std::to_string(r.x));
            s->update(section, "Y", std::to_string(r.y));
            if (size) {
                s->update(section, "Width", std::to_string(r.width));
                s->update(section, "Height", std::to_string(r.height));
            }
        });
    }
    for (auto& f : w.onClose) rt.afterUnlock.push_back(std::move(f));
    w.onClose.clear();
    rt.windows.erase(w.id);
    const bool wasActive = !rt.activation.empty() && rt.activation.back() == w.id;
    rt.activation.erase(std::remove(rt.activation.begin(), rt.activation.end(), w.id),
                        rt.activation.end());
    if (w.owner) {
        auto& list = w.owner->windows;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const std::shared_ptr<WindowState>& s) { return s.get() == &w; }),
                   list.end());
        // When the window that stays last in its thread is disabled, it becomes enabled again and
        // takes input.
        if (!list.empty() && !list.back()->enabled) {
            list.back()->enabled = true;
            markChanged(*list.back());
        }
    }
    notice(2, w.id);
    if (wasActive && !rt.activation.empty()) {
        // The window that was active before it takes over, as the desktop does.
        auto it = rt.windows.find(rt.activation.back());
        if (it != rt.windows.end()) queueFocus(*it->second, EventKind::GainFocus);
    }
    rt.changed.notify_all();
}

namespace {

void threadMain(std::shared_ptr<ThreadContext> t) {
    Runtime& rt = runtime();
    tlsThread = t.get();
    tlsValues = ThreadValues{};
    // Window threads follow one another: the next may take over what this one lets go of.
    core::markSuccessionThread();
    std::vector<HookEntry> hooks;
    {
        std::lock_guard g(rt.mutex);
        // The hooks are copied once, so hooks added or removed later do not affect this thread.
        hooks = rt.hooks;
    }
    std::size_t started = 0;
    try {
        for (; started < hooks.size(); ++started)
            if (hooks[started].onStart) hooks[started].onStart();
        t->procedure();
    } catch (const std::exception& e) {
        core::debugOutput("program thread " + std::to_string(t->number) + " ended by an exception: " + e.what());
    } catch (...) {
        core::debugOutput("program thread " + std::to_string(t->number) + " ended by an exception");
    }
    for (std::size_t i = started; i-- > 0;) {
        try {
            if (hooks[i].onEnd) hooks[i].onEnd();
        } catch (...) {
            core::debugOutput("a thread end hook failed on thread " + std::to_string(t->number));
        }
    }
    // Clearing the procedure releases whatever it captured before the runtime's lock is taken.
    t->procedure = nullptr;
    {
        Lock lock;
        // Windows the procedure left open (it should not) close with the thread.
        auto left = t->windows;
        for (auto& w : left) closeLocked(*w);
        // Threads it started without coming back to an accept loop begin now.
        launchPending(*t);
        t->state = ThreadState::Ended;
        // A thread cannot join itself, so its handle waits in finished for joinFinished on another
        // thread.
        rt.finished.push_back(std::move(t->handle));
        rt.threads.erase(t->number);
        rt.threadsNotice = true;
        ++rt.activity;
        rt.changed.notify_all();
    }
    tlsThread = nullptr;
}

}  // namespace

void launch(const std::shared_ptr<ThreadContext>& t) {
    t->state = ThreadState::Running;
    // threadMain holds its own shared_ptr, so the context outlives its erasure from the threads
    // map.
    t->handle = std::thread(threadMain, t);
    runtime().threadsNotice = true;
    ++runtime().activity;
}

void joinFinished() {
    std::vector<std::thread> done;
    {
        std::lock_guard g(runtime().mutex);
        done.swap(runtime().finished);
    }
    // Joining happens outside the mutex. A thread whose handle is already in finished still runs
    // its Lock destructor, which may take the mutex to send notices.
    for (auto& th : done)
        if (th.joinable()) th.join();
}

void runDialog(const std::shared_ptr<DialogRequest>& request) {
    Runtime& rt = runtime();
    ThreadContext* me = currentThread();
    FrontEnd* fe = nullptr;
    {
        Lock lock;
        // The owner is the last window of the asking thread; 0 marks a request from outside
        // program threads.
        request->thread = me ? me->number : 0;
        if (me && !me->windows.empty()) request->owner = me->windows.back()->id;
        fe = rt.frontEnd;
    }
    // Handed over before the thread counts as waiting, so that whoever sees it waiting finds
    // the dialog at the front end.
    if (fe) {
        fe->showDialog(request);
    } else {
        DialogRequest::Answer a;
        // Without a front end a message box gets its default button, and any other dialog gets an
        // empty answer.
        if (request->kind == DialogKind::Message) {
            a.button = request->defaultButton;
            core::debugOutput((request->caption.empty() ? std::string("Message") : request->caption) + ": " +
                              request->text);
        }
        request->answer(a);
    }
    std::unique_lock lock(rt.mutex);
    if (me) {
        CORE_INVARIANT(me->state == ThreadState::Running, "a program thread waits for one thing at a time");
        me->state = ThreadState::WaitingAnswer;
        me->waitingFor = request.get();
        ++rt.activity;
        rt.changed.notify_all();
    }
    // The predicate reads the flag through RequestAccess because DialogRequest::answered takes the
    // mutex, which this wait already holds.
    rt.changed.wait(lock, [&] { return RequestAccess::answered(*request); });
    if (me) {
        me->state = ThreadState::Running;
        me->waitingFor = nullptr;
    }
}

// Posts CloseDown to the windows of the given threads and waits for them to end, or for one of
// them to refuse. Returns true when they all ended.
bool closeThreads(std::unique_lock<std::mutex>& lk, const std::function<bool(const ThreadContext&)>& which,
                  std::optional<std::chrono::steady_clock::time_point> deadline, int frameThread) {
    Runtime& rt = runtime();
    // A refusal counted anywhere during the wait ends it and makes the result false.
    const int refusedBefore = rt.closeDownRefused;
    rt.closingFrames.insert(frameThread);
    for (auto& [n, t] : rt.threads) {
        if (!which(*t)) continue;
        for (auto& w : t->windows) queueEvent(*w, Event{EventKind::CloseDown});
    }
    auto done = [&] {
        if (rt.closeDownRefused != refusedBefore) return true;
        for (auto& [n, t] : rt.threads)
            if (which(*t)) return false;
        return true;
    };
    ThreadContext* me = currentThread();
    ThreadState was = me ? me->state : ThreadState::Running;
    if (me) {
        // While it waits, this thread is idle for threadIdle unless done already holds.
        me->state = ThreadState::WaitingThreads;
        me->waitDone = done;
    }
    rt.changed.notify_all();
    bool ok = true;
    // Without a deadline the wait only ends on done.
    if (deadline) ok = rt.changed.wait_until(lk, *deadline, done);
    else rt.changed.wait(lk, done);
    if (me) {
        me->state = was;
        me->waitDone = nullptr;
    }
    // Erasing through find removes a single entry for frameThread.
    rt.closingFrames.erase(rt.closingFrames.find(frameThread));
    return ok && rt.closeDownRefused == refusedBefore;
}

bool shouldCloseDown(const ThreadContext* owner) {
    Runtime& rt = runtime();
    if (rt.closingFrames.empty()) return false;
    // Frame 0 comes from closeDown and asks every thread to close.
    if (rt.closingFrames.count(0)) return true;  // the whole program closes
    if (!owner) return false;
    for (int f : rt.closingFrames)
        if (isDescendant(*owner, f)) return true;
    return false;
}

bool closeChildren(std::unique_lock<std::mutex>& lk, WindowState& frame) {
    const int me = frame.thread;
    // Only threads descended from the frame's thread close, never that thread itself, with no
    // deadline.
    return closeThreads(
        lk, [me](const ThreadContext& t) { return t.number != me && isDescendant(t, me); },
        std::nullopt, me);
}

}  // namespace detail

// ---- DialogRequest -----------------------------------------------------------------------

void DialogRequest::answer(Answer a) {
    auto& rt = detail::runtime();
    std::lock_guard g(rt.mutex);
    // The first answer wins; later ones are ignored.
    if (answered_) return;
    answer_ = std::move(a);
    answered_ = true;
    rt.changed.notify_all();
}

bool DialogRequest::answered() const {
    std::lock_guard g(detail::runtime().mutex);
    return answered_;
}

// ---- Public functions --------------------------------------------------------------------

using namespace detail;

void setFrontEnd(FrontEnd* fe) {
    std::lock_guard g(runtime().mutex);
    runtime().frontEnd = fe;
}

FrontEnd* frontEnd() {
    std::lock_guard g(runtime().mutex);
    return runtime().frontEnd;
}

int threadNumber() { return tlsThread ? tlsThread->number : 0; }

ThreadValues& threadValues() { return tlsValues; }

// Finished threads are joined first. The new thread joins the map either way, but one started from
// a program thread waits in pendingStarts until its starter calls launchPending, for instance when
// the starter ends.
int start(std::function<void()> procedure) {
    joinFinished();
    Runtime& rt = runtime();
    Lock lock;
    auto t = std::make_shared<ThreadContext>();
    t->number = rt.nextThread++;
    t->procedure = std::move(procedure);
    ThreadContext* me = tlsThread;
    if (me) {
        t->ancestors = me->ancestors;
        t->ancestors.push_back(me->number);
    }
    rt.threads[t->number] = t;
    if (me) {
        me->pendingStarts.emplace_back(t, nullptr);
        rt.threadsNotice = true;
    } else {
        launch(t);
    }
    rt.changed.notify_all();
    return t->number;
}

int addThreadHooks(std::function<void()> onStart, std::function<void()> onEnd) {
    std::lock_guard g(runtime().mutex);
    int id = runtime().nextHook++;
    // Hooks apply only to threads that start later, since threadMain copies the list at its start.
    runtime().hooks.push_back(HookEntry{id, std::move(onStart), std::move(onEnd)});
    return id;
}

void removeThreadHooks(int id) {
    std::lock_guard g(runtime().mutex);
    auto& h = runtime().hooks;
    h.erase(std::remove_if(h.begin(), h.end(), [id](const HookEntry& e) { return e.id == id; }), h.end());
}

int liveThreads() {
    std::lock_guard g(runtime().mutex);
    return static_cast<int>(runtime().threads.size());
}

bool post(const Event& event, int thread) {
    Lock lock;
    ThreadContext* t = nullptr;
    // Thread 0 means the calling thread. The event goes to that thread's last window.
    if (thread == 0) {
        t = tlsThread;
    } else {
        auto it = runtime().threads.find(thread);
        if (it != runtime().threads.end()) t = it->second.get();
    }
    if (!t || t->windows.empty()) return false;
    queueEvent(*t->windows.back(), event);
    return true;
}

bool post(WindowId window, const Event& event) {
    Lock lock;
    auto it = runtime().windows.find(window);
    if (it == runtime().windows.end() || !it->second->open) return false;
    queueEvent(*it->second, event);
    return true;
}

WindowId activeWindow() {
    std::lock_guard g(runtime().mutex);
    return runtime().activation.empty() ? 0 : runtime().activation.back();
}

int activeThread() {
    std::lock_guard g(runtime().mutex);
    auto& rt = runtime();
    if (rt.activation.empty()) return 0;
    auto it = rt.windows.find(rt.activation.back());
    return it == rt.windows.end() ? 0 : it->second->thread;
}

bool closeDown(std::chrono::milliseconds timeout) {
    const int me = threadNumber();
    bool ok;
    {
        // Every thread except the caller gets CloseDown; afterwards the ended threads are joined
        // outside the lock.
        Lock lock;
        ok = closeThreads(
            lock.get(), [me](const ThreadContext& t) { return t.number != me; },
            std::chrono::steady_clock::now() + timeout, 0);
    }
    joinFinished();
    return ok;
}

namespace {

// Describes a thread's state for liveThreadNames, for example "program thread 3, waiting for an
// event, window "Staff"".
std::string doing(const ThreadContext& t) {
    switch (t.state) {
    case ThreadState::Pending: return "not yet begun";
    case ThreadState::Running: return "running";
    case ThreadState::WaitingEvent: return "waiting for an event";
    case ThreadState::WaitingAnswer:
        return "waiting for the answer to \"" + (t.waitingFor ? t.waitingFor->caption : std::string()) + "\"";
    case ThreadState::WaitingThreads: return "waiting for other threads to end";
    case ThreadState::Ended: return "ended";
    }
    return "in an unknown state";
}

}  // namespace

std::vector<std::string> liveThreadNames() {
    std::lock_guard g(runtime().mutex);
    std::vector<std::string> names;
    for (const auto& [number, t] : runtime().threads) {
        std::string name = "program thread " + std::to_string(number) + ", " + doing(*t);
        for (const auto& w : t->windows)
            name += ", window \"" + w->caption + "\"" + (w->procedure.empty() ? "" : " of " + w->procedure);
        names.push_back(std::move(name));
    }
    return names;
}

std::vector<WindowView> windowViews() {
    std::lock_guard g(runtime().mutex);
    std::vector<WindowView> views;
    for (auto& [id, w] : runtime().windows)
        if (w->open) views.push_back(makeView(*w));
    return views;
}

std::optional<WindowView> windowView(WindowId window) {
    std::lock_guard g(runtime().mutex);
    auto it = runtime().windows.find(window);
    if (it == runtime().windows.end() || !it->second->open) return std::nullopt;
    return makeView(*it->second);
}

bool input(WindowId window, const Input& in) { return input(window, std::vector<Input>{in}); }

bool input(WindowId window, const std::vector<Input>& inputs) {
    std::lock_guard g(runtime().mutex);
    auto it = runtime().windows.find(window);
    if (it == runtime().windows.end() || !it->second->open) return false;
    // A window behind a later one of its thread takes no operator input, but its new size and
    // place are facts: dropped, its layout would stay that of a size it no longer has.
    bool all = true;
    for (const Input& in : inputs) {
        const bool geometry = in.kind == InputKind::Resize || in.kind == InputKind::Move;
        if (!it->second->enabled && !geometry) {
            all = false;
            continue;
        }
        // Inputs go straight into the queue, and all waiters are woken once at the end.
        it->second->queue.emplace_back(in);
    }
    runtime().changed.notify_all();
    return all;
}

void activate(WindowId window) {
    Lock lock;
    auto it = runtime().windows.find(window);
    // A closed or disabled window is ignored without any report.
    if (it == runtime().windows.end() || !it->second->open || !it->second->enabled) return;
    activateLocked(it->second.get());
}

std::uint64_t activity() {
    std::lock_guard g(runtime().mutex);
    return runtime().activity;
}

bool waitIdle(std::chrono::milliseconds timeout) {
    // The finished threads are joined first, outside the lock.
    joinFinished();
    std::unique_lock lock(runtime().mutex);
    return runtime().changed.wait_for(lock, timeout, [] { return allIdle(); });
}

bool waitAllEnded(std::chrono::milliseconds timeout) {
    bool ok;
    {
        std::unique_lock lock(runtime().mutex);
        ok = runtime().changed.wait_for(lock, timeout, [] { return runtime().threads.empty(); });
    }
    joinFinished();
    return ok;
}

bool waitForViews(const std::function<bool(const std::vector<WindowView>&)>& condition,
                  std::chrono::milliseconds timeout) {
    Runtime& rt = runtime();
    std::unique_lock lock(rt.mutex);
    struct Waiting {
        Runtime& rt;
        // The counter makes markChanged notify waiters, and the destructor lowers it however the
        // wait ends.
        explicit Waiting(Runtime& r) : rt(r) { ++rt.viewWaiters; }
        ~Waiting() { --rt.viewWaiters; }  // the lock is held again by then
    } waiting(rt);
    // Views are rebuilt from the open windows on every wake-up, under the lock, before the
    // condition sees them.
    return rt.changed.wait_for(lock, timeout, [&] {
        std::vector<WindowView> views;
        for (auto& [id, w] : rt.windows)
            if (w->open) views.push_back(makeView(*w));
        return condition(views);
    });
}

}  // namespace ui
