#include "platform/ui/help.h"

#include <mutex>
#include <optional>

#include "platform/ui/runtime.h"
#include "platform/ui/window.h"

namespace ui {

namespace {

// The code of the User event that tells the open help window a new request is waiting.
constexpr int kHelpRequest = 0x4845;

struct Request {
    HelpPane pane = HelpPane::Contents;
    std::string page;
};

std::mutex helpMutex;
HelpSetup setup;                  // guarded by helpMutex
std::optional<Request> pending;   // guarded by helpMutex; taken by the help window's thread
WindowId openWindow = 0;          // guarded by helpMutex
bool starting = false;            // guarded by helpMutex: a help thread started, window not open

std::optional<Request> takePending() {
    std::lock_guard g(helpMutex);
    std::optional<Request> r = std::move(pending);
    pending.reset();
    return r;
}

// The help window's procedure: one help control over the whole window, which follows the
// window's size and shows whatever request arrives.
void helpProcedure() {
    std::string caption;
    std::filesystem::path collection;
    {
        std::lock_guard g(helpMutex);
        caption = setup.caption;
        collection = setup.collection;
    }
    Window w(WindowKind::MdiChild, caption);
    const Rect size{0, 0, 440, 280};
    w.at(size).resizable(true, {0, 0, 200, 120});
    ControlRef view = w.add(ControlType::Help, "?HELP", size);
    view.value(collection.string());
    auto apply = [&view](const Request& r) {
        view.choice(static_cast<int>(r.pane));
        view.text(r.page);
    };
    if (auto r = takePending()) apply(*r);
    w.open();
    {
        std::lock_guard g(helpMutex);
        openWindow = w.id();
        starting = false;
    }
    // What was asked while the window opened.
    if (auto r = takePending()) apply(*r);
    Event e;
    while (w.accept(e)) {
        if (e.kind == EventKind::User && e.code == kHelpRequest) {
            if (auto r = takePending()) {
                apply(*r);
                activate(w.id());
            }
        } else if (e.kind == EventKind::Sized || e.kind == EventKind::OpenWindow) {
            const Rect r = w.rect();
            view.at({0, 0, r.width, r.height});
        }
    }
    std::lock_guard g(helpMutex);
    if (openWindow == w.id()) openWindow = 0;
    // A request that came while the window closed starts a new one.
    if (pending && !starting) {
        starting = true;
        start(helpProcedure);
    }
}

}  // namespace

void setHelp(HelpSetup s) {
    std::lock_guard g(helpMutex);
    setup = std::move(s);
}

std::filesystem::path helpCollection() {
    std::lock_guard g(helpMutex);
    return setup.collection;
}

std::string helpOnHelpPage() {
    std::lock_guard g(helpMutex);
    return setup.helpOnHelpPage;
}

std::string helpPageOf(std::string_view procedure) {
    std::function<std::string(std::string_view)> pageOf;
    std::string contents;
    {
        std::lock_guard g(helpMutex);
        pageOf = setup.pageOf;
        contents = setup.contentsPage;
    }
    std::string page = pageOf && !procedure.empty() ? pageOf(procedure) : std::string();
    return page.empty() ? contents : page;
}

bool showHelp(HelpPane pane, std::string_view page) {
    std::unique_lock g(helpMutex);
    if (setup.collection.empty()) return false;
    pending = Request{pane, page.empty() ? setup.contentsPage : std::string(page)};
    if (starting) return true;  // the starting window takes it when it opens
    if (openWindow != 0) {
        const WindowId open = openWindow;
        g.unlock();
        if (post(open, Event{EventKind::User, 0, 0, kHelpRequest})) return true;
        // The window closed meanwhile: a new one shows the request, unless its ending thread
        // has started one already.
        g.lock();
        if (starting || (openWindow != 0 && openWindow != open)) return true;
        openWindow = 0;
    }
    starting = true;
    g.unlock();
    start(helpProcedure);
    return true;
}

bool showWindowHelp(WindowId window) {
    const std::optional<WindowView> v = windowView(window);
    return showHelp(HelpPane::Contents, helpPageOf(v ? v->procedure : std::string()));
}

WindowId helpWindow() {
    std::lock_guard g(helpMutex);
    return openWindow;
}

}  // namespace ui
