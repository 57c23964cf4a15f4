/*
 * Front end for tests, acting as the operator. It records dialogs, the clipboard, opened
 * documents, the wait-cursor state and standard actions under mutex_. Dialogs stay pending until a
 * test fetches one with waitForDialog and answers it, or until answerEverything makes every
 * pending and later request take its default answer. HeadlessSession installs the front end for
 * its lifetime and on destruction closes the program down, ending the process if program threads
 * will not stop.
 */
#include "platform/ui/headless.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/runtime.h"

namespace ui {

namespace {

void answerWithDefault(DialogRequest& r) {
    DialogRequest::Answer a;
    // A message takes its default button; every other kind gets an empty answer, which reads as a
    // cancel.
    if (r.kind == DialogKind::Message) a.button = r.defaultButton;
    r.answer(a);
}

}  // namespace

void HeadlessFrontEnd::showDialog(std::shared_ptr<DialogRequest> request) {
    bool now;
    {
        std::lock_guard g(mutex_);
        dialogs_.push_back(request);
        now = answerAll_;
    }
    // Notified after unlocking so a waitForDialog caller wakes and finds the new request.
    changed_.notify_all();
    // Answered outside the lock because answering wakes the asking thread.
    if (now) answerWithDefault(*request);
}

std::shared_ptr<DialogRequest> HeadlessFrontEnd::waitForDialog(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    std::shared_ptr<DialogRequest> found;
    // Yields the oldest unanswered request, or null when none appears before the timeout.
    changed_.wait_for(lock, timeout, [&] {
        for (auto& d : dialogs_) {
            if (!d->answered()) {
                found = d;
                return true;
            }
        }
        return false;
    });
    return found;
}

std::vector<std::shared_ptr<DialogRequest>> HeadlessFrontEnd::dialogs() const {
    std::lock_guard g(mutex_);
    return dialogs_;
}

void HeadlessFrontEnd::answerEverything() {
    std::vector<std::shared_ptr<DialogRequest>> pending;
    {
        std::lock_guard g(mutex_);
        // Set before taking the snapshot, so a request arriving afterwards is answered by
        // showDialog instead.
        answerAll_ = true;
        pending = dialogs_;
    }
    for (auto& d : pending)
        if (!d->answered()) answerWithDefault(*d);
}

void HeadlessFrontEnd::setClipboardText(const std::string& text) {
    std::lock_guard g(mutex_);
    clipboard_ = text;
}

std::string HeadlessFrontEnd::clipboardText() {
    std::lock_guard g(mutex_);
    return clipboard_;
}

bool HeadlessFrontEnd::shellOpen(const std::string& target, std::function<void()> failed) {
    bool opens = true;
    {
        std::lock_guard g(mutex_);
        opened_.push_back(target);
        opens = shellOpens_;
    }
    // `failed` runs at once on the calling thread, and true is returned either way.
    if (!opens && failed) failed();
    return true;
}

void HeadlessFrontEnd::setShellOpens(bool opens) {
    std::lock_guard g(mutex_);
    shellOpens_ = opens;
}

void HeadlessFrontEnd::setWaitCursor(bool on) {
    std::lock_guard g(mutex_);
    waitCursor_ = on;
}

void HeadlessFrontEnd::standardAction(WindowId window, StdAction action) {
    std::lock_guard g(mutex_);
    actions_.emplace_back(window, action);
}

std::vector<std::string> HeadlessFrontEnd::openedDocuments() const {
    std::lock_guard g(mutex_);
    return opened_;
}

bool HeadlessFrontEnd::waitCursorShown() const {
    std::lock_guard g(mutex_);
    return waitCursor_;
}

std::vector<std::pair<WindowId, StdAction>> HeadlessFrontEnd::standardActions() const {
    std::lock_guard g(mutex_);
    return actions_;
}

void HeadlessFrontEnd::closeDownOrStop(std::chrono::milliseconds timeout) {
    answerEverything();
    // A window that keeps itself open on a close-down (its answered box said so) is asked
    // again until the time is up: only a thread that will not end stops the process.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Each attempt gets only the time left until the deadline, retrying every 20 ms while program
    // threads remain.
    while (!closeDown(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()))) {
        if (liveThreads() == 0 || std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::vector<std::string> left = liveThreadNames();
    if (left.empty()) return;
    std::fflush(stdout);
    std::fprintf(stderr, "Stopping: %zu program thread(s) did not end within %lld ms of closing down, and what they use "
                         "is about to be destroyed:\n",
                 left.size(), static_cast<long long>(timeout.count()));
    for (const std::string& name : left) std::fprintf(stderr, "  %s\n", name.c_str());
    std::fflush(stderr);
    // _Exit ends the process without running destructors or atexit handlers.
    std::_Exit(EXIT_FAILURE);
}

HeadlessSession::HeadlessSession() { setFrontEnd(&frontEnd_); }

HeadlessSession::~HeadlessSession() {
    frontEnd_.closeDownOrStop(std::chrono::seconds(60));
    // The front end is cleared only after close-down, since a closing thread may still show
    // dialogs.
    setFrontEnd(nullptr);
}

}  // namespace ui
