// Calls handed from program threads to the GUI thread.
//
// Qt's own hand-over between threads (its posted-event list, the semaphore of a blocking
// queued call) is ordered by primitives ThreadSanitizer does not see, so a functor built on one
// thread and run on the other looks like a race to it, and a real race hides behind it. Here
// the calls wait in a queue of our own under a std::mutex, and a caller that waits for its call
// is woken through a std::condition_variable: what the caller did before the call is seen by the
// call, and what the call did is seen by the caller afterwards, by the program and by the tools
// alike. Qt carries only a bare wake-up event per call, to the GUI thread's event loop.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <thread>

namespace qtui {

class GuiCalls {
public:
    // Construct on the GUI thread (a QCoreApplication must exist); the queue starts open.
    GuiCalls();
    // On the GUI thread: closes the queue (see close()).
    ~GuiCalls();
    GuiCalls(const GuiCalls&) = delete;
    GuiCalls& operator=(const GuiCalls&) = delete;

    bool onGuiThread() const { return std::this_thread::get_id() == guiThread_; }

    // Queues `f` to run on the GUI thread in its turn, also when called there. False (and `f`
    // dropped) when the queue is closed.
    bool post(std::function<void()> f);

    // Runs `f` on the GUI thread and returns once it has run: at once on the GUI thread itself,
    // else in its turn after the calls posted before it. True when it ran; an exception it threw
    // is thrown here. False when it was dropped instead: the queue closed before its turn (the
    // event loop ended or the front end went away); the caller goes on, never left waiting.
    bool call(std::function<void()> f);

    // On the GUI thread. close() drops every call not yet run, releases their waiters and
    // refuses new calls until open() again.
    void open();
    void close();

    // For tests: the calls queued and neither run nor dropped yet.
    std::size_t queued() const;

private:
    struct Call;
    struct State;
    class Receiver;

    bool enqueue(const std::shared_ptr<Call>& call);

    const std::thread::id guiThread_;
    std::shared_ptr<State> state_;  // shared with every waiting caller, which may outlive this
    std::unique_ptr<Receiver> receiver_;
};

}  // namespace qtui
