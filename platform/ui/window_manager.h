// The window manager: the base of every window procedure.
//
// A procedure derives a manager for its window and overrides what it needs: init (open tables
// and the window), the take* handlers, kill (release in reverse order). Components such as the
// toolbar manager, the resizer and the keyboard navigator are offered every event first.
//
//     class SitesWindow : public ui::WindowManager {
//     public:
//         SitesWindow() : WindowManager(window_) {}
//         core::Level init() override {
//             WindowManager::init();
//             ... describe and open window_ ...
//             return core::Level::Benign;
//         }
//         core::Level takeAccepted() override { ...; return WindowManager::takeAccepted(); }
//     private:
//         ui::Window window_{ui::WindowKind::MdiChild, "Sedes"};
//     };
//     int response = SitesWindow().run();
#pragma once

#include <vector>

#include "platform/core/errors.h"
#include "platform/ui/event.h"
#include "platform/ui/window.h"

namespace ui {

class WindowManager;

class WindowComponent {
public:
    virtual ~WindowComponent() = default;
    // Offered every event before the manager's own handling; true when it handled the event,
    // which then goes no further.
    virtual bool takeEvent(const Event&) { return false; }
    // Installs the alert keys the component needs.
    virtual void setAlerts() {}
    virtual void kill() {}
};

class WindowManager {
public:
    explicit WindowManager(Window& window) : window_(window) {}
    virtual ~WindowManager() = default;
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // init(); unless it returned Fatal, the accept loop with takeEvent() for every event
    // (display after each); then kill(). Leaves the response in the thread's response value
    // (GLO:Response) and returns it.
    int run();

    // Base: the response starts as cancelled. Returns Benign to go on, Fatal to end without
    // an accept loop (kill still runs).
    virtual core::Level init();
    // Base: kills the components and closes the window.
    virtual core::Level kill();

    // Offers the event to the components, then dispatches it to the handlers below. A
    // result of Notify means handled: the event's default action is dropped. Fatal ends the
    // accept loop.
    virtual core::Level takeEvent();
    // Base: the OK control answers completed, the cancel control cancelled; both close.
    virtual core::Level takeAccepted();
    virtual core::Level takeNewSelection();
    virtual core::Level takeSelected();
    virtual core::Level takeRejected();
    // Other control events (alert keys, scrolling, posted user events with a control).
    virtual core::Level takeFieldEvent();
    // Window events; CloseWindow and CloseDown go to takeCloseEvent.
    virtual core::Level takeWindowEvent();
    // Base: Benign, so that the window closes. Return Notify to keep it open.
    virtual core::Level takeCloseEvent();

    void addItem(WindowComponent& component);
    // Lets every component install its alert keys.
    void setAlerts();

    // Reads the thread's pending request into `request` and clears GLO:Request and
    // GLO:Response.
    void takeRequest();

    // Sets the response and posts CloseWindow to the window.
    void setResponse(int response);
    int response() const { return response_; }

    Window& window() { return window_; }
    const Event& event() const { return window_.event(); }

    int request = 0;          // what the procedure was called for (ui::request)
    int okControl = 0;
    int cancelControl = 0;
    int firstField = 0;
    int* vcrRequest = nullptr;
    core::ErrorManager* errors = nullptr;

protected:
    Window& window_;
    std::vector<WindowComponent*> components_;
    int response_ = response::Cancelled;
};

}  // namespace ui
