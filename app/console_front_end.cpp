/*
 * Writes each window that opens or closes, and each message box, as one line on standard error, on
 * top of the headless front end that answers the boxes. A window's caption is stored in a locked
 * map when it opens, because by the time its close notice arrives its view can no longer be read.
 * The lock is released before any line is written.
 */
#include "app/console_front_end.h"

#include <unistd.h>

#include <map>
#include <mutex>
#include <string>

#include "platform/core/codepage.h"
#include "platform/ui/runtime.h"

namespace app {

namespace {

// One write per line, so that lines of several threads never mix.
void line(const std::string& cp1252) {
    // The program's texts are Windows-1252, so only the finished line is converted to UTF-8, with
    // the prefix and the newline added once.
    const std::string text = "tarvo: " + core::cp1252ToUtf8(cp1252) + "\n";
    std::size_t done = 0;
    // write() may take fewer bytes than asked. The loop resumes from the count already taken and
    // gives up on an error or a zero return.
    while (done < text.size()) {
        const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// The captions of open windows: a closed window's view is gone when its notice arrives.
std::mutex captionsMutex;
std::map<ui::WindowId, std::string> captions;

}  // namespace

ConsoleFrontEnd::ConsoleFrontEnd() { answerEverything(); }

void ConsoleFrontEnd::windowOpened(ui::WindowId id) {
    const auto view = ui::windowView(id);
    if (!view) return;
    {
        std::lock_guard g(captionsMutex);
        captions[id] = view->caption;
    }
    line("window opened: " + view->caption);
}

void ConsoleFrontEnd::windowClosed(ui::WindowId id) {
    std::string caption;
    {
        std::lock_guard g(captionsMutex);
        auto it = captions.find(id);
        // A window whose open was never recorded (it had no view then) writes no close line.
        if (it == captions.end()) return;
        caption = it->second;
        captions.erase(it);
    }
    line("window closed: " + caption);
}

void ConsoleFrontEnd::showDialog(std::shared_ptr<ui::DialogRequest> request) {
    if (request->kind == ui::DialogKind::Message)
        line("message: " + (request->caption.empty() ? std::string() : request->caption + ": ") + request->text);
    HeadlessFrontEnd::showDialog(std::move(request));
}

}  // namespace app
