#include "platform/qt/qt_gui_calls.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

namespace qtui {

namespace {

QEvent::Type wakeType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

}  // namespace

struct GuiCalls::Call {
    enum class Outcome { Queued, Ran, Dropped };

    Call(std::function<void()> f, bool waited) : f(std::move(f)), waited(waited) {}

    std::function<void()> f;
    const bool waited;
    // Under State::mutex:
    Outcome outcome = Outcome::Queued;
    std::exception_ptr error;
};

struct GuiCalls::State {
    std::mutex mutex;
    std::condition_variable ended;  // a waited call ran or was dropped
    // Under mutex:
    std::deque<std::shared_ptr<Call>> queue;
    QObject* receiver = nullptr;  // null once closed

    // Runs the call at the head of the queue, if any, on the GUI thread.
    void runNext() {
        std::shared_ptr<Call> call;
        {
            std::lock_guard lock(mutex);
            if (queue.empty()) return;
            call = std::move(queue.front());
            queue.pop_front();
        }
        if (!call->waited) {
            // As any event handler's: an exception goes on up through the event loop.
            std::function<void()> f = std::move(call->f);
            f();
            return;
        }
        std::exception_ptr error;
        {
            std::function<void()> f = std::move(call->f);
            try {
                f();
            } catch (...) {
                error = std::current_exception();
            }
        }  // the functor and what it holds are gone before the caller goes on
        {
            std::lock_guard lock(mutex);
            call->outcome = Call::Outcome::Ran;
            call->error = std::move(error);  // the caller alone holds it from here
        }
        ended.notify_all();
    }
};

// Lives on the GUI thread and receives one wake-up event per queued call.
class GuiCalls::Receiver : public QObject {
public:
    explicit Receiver(std::shared_ptr<State> state) : state_(std::move(state)) {}

    bool event(QEvent* e) override {
        bool wake;
        {
            // The lock comes first: it orders this thread after the one that made and posted
            // the event, before anything of the event is read.
            std::lock_guard lock(state_->mutex);
            wake = e->type() == wakeType();
        }
        if (!wake) return QObject::event(e);
        state_->runNext();
        return true;
    }

private:
    std::shared_ptr<State> state_;
};

GuiCalls::GuiCalls()
    : guiThread_(std::this_thread::get_id()), state_(std::make_shared<State>()),
      receiver_(std::make_unique<Receiver>(state_)) {
    state_->receiver = receiver_.get();
}

GuiCalls::~GuiCalls() { close(); }

bool GuiCalls::enqueue(const std::shared_ptr<Call>& call) {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    if (!s.receiver) return false;
    s.queue.push_back(call);
    // Posted under the lock: the events come in the queue's order, and close() cannot take the
    // receiver away meanwhile.
    QCoreApplication::postEvent(s.receiver, new QEvent(wakeType()));
    return true;
}

bool GuiCalls::post(std::function<void()> f) { return enqueue(std::make_shared<Call>(std::move(f), false)); }

bool GuiCalls::call(std::function<void()> f) {
    if (onGuiThread()) {
        f();
        return true;
    }
    const std::shared_ptr<State> s = state_;  // outlives this object if it goes meanwhile
    const auto call = std::make_shared<Call>(std::move(f), true);
    if (!enqueue(call)) return false;
    std::exception_ptr error;
    bool ran;
    {
        std::unique_lock lock(s->mutex);
        s->ended.wait(lock, [&] { return call->outcome != Call::Outcome::Queued; });
        ran = call->outcome == Call::Outcome::Ran;
        // Taken out of the call, which the GUI thread may be the last to let go of: the
        // exception is this thread's alone from here, never freed on the other one.
        error = std::move(call->error);
    }
    if (error) std::rethrow_exception(error);
    return ran;
}

void GuiCalls::open() {
    std::lock_guard lock(state_->mutex);
    state_->receiver = receiver_.get();
}

std::size_t GuiCalls::queued() const {
    std::lock_guard lock(state_->mutex);
    return state_->queue.size();
}

void GuiCalls::close() {
    State& s = *state_;
    std::deque<std::shared_ptr<Call>> dropped;
    {
        std::lock_guard lock(s.mutex);
        s.receiver = nullptr;
        dropped.swap(s.queue);
    }
    // What the dropped calls hold goes here, on the GUI thread, before their callers go on.
    for (auto& call : dropped) call->f = nullptr;
    {
        std::lock_guard lock(s.mutex);
        for (auto& call : dropped) call->outcome = Call::Outcome::Dropped;
    }
    s.ended.notify_all();
}

}  // namespace qtui
