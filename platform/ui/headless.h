// The headless front end: the program's windows without a screen. Tests act as the operator
// through ui::Operator; dialogs wait here until the test answers them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/front_end.h"

namespace ui {

class HeadlessFrontEnd : public FrontEnd {
public:
    void showDialog(std::shared_ptr<DialogRequest> request) override;
    void setClipboardText(const std::string& text) override;
    std::string clipboardText() override;
    bool shellOpen(const std::string& target, std::function<void()> failed) override;
    // From now on the desktop opens (`opens` true) or fails to open what shellOpen is given;
    // a failure runs its `failed` at once, on the asking thread.
    void setShellOpens(bool opens);
    void setWaitCursor(bool on) override;
    void standardAction(WindowId window, StdAction action) override;

    // The oldest dialog not yet answered, waiting up to `timeout`; nullptr on time-out.
    std::shared_ptr<DialogRequest> waitForDialog(std::chrono::milliseconds timeout);
    // Every dialog shown so far, answered or not.
    std::vector<std::shared_ptr<DialogRequest>> dialogs() const;
    // From now on answers every dialog at once: messages with their default button, the
    // others with nothing (used when a test closes the program down).
    void answerEverything();
    // Closes every window down, answering whatever dialogs remain, and waits up to `timeout`
    // for every program thread to end. A thread still running then would go on using what the
    // test is about to destroy (its queues, tables, folders): rather than crash somewhere later
    // or pass by chance, the process stops at once, after naming on standard error each thread
    // that did not end and what it was doing. What a test's teardown calls before the objects
    // its program threads use go away.
    void closeDownOrStop(std::chrono::milliseconds timeout);

    // What the program asked the desktop to open, as the operating system takes it (UTF-8).
    std::vector<std::string> openedDocuments() const;
    bool waitCursorShown() const;
    std::vector<std::pair<WindowId, StdAction>> standardActions() const;

private:
    mutable std::mutex mutex_;
    bool shellOpens_ = true;
    std::condition_variable changed_;
    std::vector<std::shared_ptr<DialogRequest>> dialogs_;
    bool answerAll_ = false;
    std::string clipboard_;
    std::vector<std::string> opened_;
    bool waitCursor_ = false;
    std::vector<std::pair<WindowId, StdAction>> actions_;
};

// Installs a headless front end for the life of a test; at the end closes every window down,
// answering whatever dialogs remain, waits for every program thread and removes the front end.
class HeadlessSession {
public:
    HeadlessSession();
    ~HeadlessSession();
    HeadlessSession(const HeadlessSession&) = delete;
    HeadlessSession& operator=(const HeadlessSession&) = delete;
    HeadlessFrontEnd& frontEnd() { return frontEnd_; }


private:
    HeadlessFrontEnd frontEnd_;
};

}  // namespace ui
