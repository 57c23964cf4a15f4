/*
 * Runs one window's accept loop and turns its events into a response code. run() calls init(),
 * then each accepted event goes first to the registered components and then to a handler chosen by
 * event kind. Each handler returns a Level: Fatal ends the loop, and Notify drops the event's
 * default action through cycle(). Accepting okControl or cancelControl stores a response and posts
 * CloseWindow, whose default action closes the window. kill() then tears the components down in
 * reverse order and run() stores the response in the thread's values.
 */
#include "platform/ui/window_manager.h"

#include <algorithm>

#include "platform/ui/message_box.h"
#include "platform/ui/runtime.h"

namespace ui {

int WindowManager::run() {
    if (init() != core::Level::Fatal && window_.isOpen()) {
        Event e;
        while (window_.accept(e)) {
            const core::Level level = takeEvent();
            if (level == core::Level::Fatal) break;
            // Notify means a component took the event, so cycle() keeps its default action from
            // running; a CloseWindow a component takes does not close the window.
            if (level == core::Level::Notify) window_.cycle();
            // Redisplays after every event so that use variables changed by handlers show.
            if (window_.isOpen()) window_.display();
        }
    }
    kill();
    threadValues().response = response_;
    return response_;
}

core::Level WindowManager::init() {
    response_ = response::Cancelled;
    return core::Level::Benign;
}

core::Level WindowManager::kill() {
    // Killed in the reverse of the order they were added.
    for (auto it = components_.rbegin(); it != components_.rend(); ++it) (*it)->kill();
    components_.clear();
    window_.close();
    return core::Level::Benign;
}

core::Level WindowManager::takeEvent() {
    const Event e = window_.event();
    // The first component that returns true takes the event, and no later component or handler
    // sees it.
    for (WindowComponent* c : components_)
        if (c->takeEvent(e)) return core::Level::Notify;
    if (!e.isFieldEvent()) return takeWindowEvent();
    switch (e.kind) {
        case EventKind::Accepted:
            return takeAccepted();
        case EventKind::NewSelection:
            return takeNewSelection();
        case EventKind::Selected:
            return takeSelected();
        case EventKind::Rejected:
            return takeRejected();
        default:
            return takeFieldEvent();
    }
}

core::Level WindowManager::takeAccepted() {
    const int control = window_.event().control;
    // A zero okControl or cancelControl never matches.
    if (okControl && control == okControl) setResponse(response::Completed);
    else if (cancelControl && control == cancelControl) setResponse(response::Cancelled);
    return core::Level::Benign;
}

core::Level WindowManager::takeNewSelection() { return core::Level::Benign; }
core::Level WindowManager::takeSelected() { return core::Level::Benign; }

core::Level WindowManager::takeRejected() {
    // The operator's text does not read through the picture: told why, and back into the
    // control with its text selected for typing again.
    const int control = window_.event().control;
    tellRefused(window_.control(control));
    window_.select(control);
    return core::Level::Benign;
}

core::Level WindowManager::takeFieldEvent() { return core::Level::Benign; }

core::Level WindowManager::takeWindowEvent() {
    switch (window_.event().kind) {
        case EventKind::CloseWindow:
        case EventKind::CloseDown:
            return takeCloseEvent();
        case EventKind::OpenWindow:
            if (firstField) window_.select(firstField);
            return core::Level::Benign;
        default:
            return core::Level::Benign;
    }
}

core::Level WindowManager::takeCloseEvent() { return core::Level::Benign; }

void WindowManager::addItem(WindowComponent& component) {
    // A component added twice keeps one entry, so it is not given events or killed twice.
    if (std::find(components_.begin(), components_.end(), &component) == components_.end())
        components_.push_back(&component);
}

void WindowManager::setAlerts() {
    for (WindowComponent* c : components_) c->setAlerts();
}

void WindowManager::takeRequest() {
    ThreadValues& v = threadValues();
    request = v.request;
    // Cleared once read, so the next manager on the thread starts without them.
    v.request = 0;
    v.response = 0;
}

void WindowManager::setResponse(int r) {
    response_ = r;
    // Closes through the accept loop, since takeCloseEvent leaves CloseWindow's default action in
    // place.
    window_.post(Event{EventKind::CloseWindow});
}

}  // namespace ui
