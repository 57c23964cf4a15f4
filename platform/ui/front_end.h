// The front end: what shows the window models to the operator and turns what the operator does
// into input for the owning thread.
//
// Two front ends exist: the Qt front end (real windows) and the headless front end (tests act
// as the operator). The runtime calls the notifications from program threads, never while it
// holds its own lock; a front end must not block in them.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/datetime.h"
#include "platform/ui/types.h"

namespace ui {

struct FileFilter {
    std::string description;  // "Text files"
    std::string patterns;     // "*.txt;*.csv"
};

// Popup: a menu of `items` shown at the mouse (an item "-" is a separator, a leading "~"
// greys an item out); the answer is the chosen item's 1-based number in `choice`.
enum class DialogKind { Message, Calendar, SaveFile, OpenFile, Choice, Popup };

// A request that blocks the asking thread until the front end answers it. Texts are
// Windows-1252, as everywhere in the program.
class DialogRequest {
public:
    DialogKind kind = DialogKind::Message;
    int thread = 0;        // the asking program thread (0: not a program thread)
    WindowId owner = 0;    // the asking thread's current window, if any
    std::string caption;

    // Message.
    std::string text;
    Icon icon = Icon::None;
    std::vector<std::string> buttons;  // labels with '&' before the mnemonic
    int defaultButton = 1;             // 1-based
    // The question whether to replace this existing file (Yes, No): the front end may ask it in
    // the toolkit's own words in `language`, naming the file as the file system has it, which
    // the program's code page may lack.
    std::filesystem::path replacing;

    // Calendar.
    core::Date date = 0;

    // Save and open files.
    std::filesystem::path initial;
    std::vector<FileFilter> filters;
    std::string defaultExtension;
    std::string language;  // the toolkit's language for the dialog ("nl"); empty: the program's

    // Choice from a list.
    std::vector<std::string> items;
    std::vector<std::string> icons;  // popup: the icon file of each item ("" or missing: none)
    int current = 0;  // 1-based, 0 none
    bool printers = false;  // the items are printers: the printer set-up, in the toolkit's words

    // The answer. `button` for a message (1-based; 0 when closed without a button), `date`,
    // `path` or `choice` for the others, unset when the operator cancelled.
    struct Answer {
        int button = 0;
        std::optional<core::Date> date;
        std::optional<std::filesystem::path> path;
        std::optional<int> choice;
    };

    // Called by the front end, from any thread, exactly once.
    void answer(Answer a);
    bool answered() const;
    // Only after answered() is true.
    const Answer& result() const { return answer_; }

private:
    friend struct RequestAccess;
    bool answered_ = false;  // guarded by the runtime's lock
    Answer answer_;
};

class FrontEnd {
public:
    virtual ~FrontEnd() = default;

    // Window models: a window opened, changed (read its view again) or closed.
    virtual void windowOpened(WindowId) {}
    virtual void windowChanged(WindowId) {}
    virtual void windowClosed(WindowId) {}
    // A program thread started or ended.
    virtual void threadsChanged() {}

    // Shows a dialog; the front end calls request->answer() when the operator has answered.
    virtual void showDialog(std::shared_ptr<DialogRequest> request) = 0;

    virtual void setClipboardText(const std::string& text) = 0;
    virtual std::string clipboardText() = 0;
    // Opens a document or address with the desktop's associated program. `target` is as the
    // operating system takes it (a file's name as the file system has it, UTF-8), not program
    // text. False when nothing could be started; `failed`, when given, runs (on a thread of its
    // own) if the desktop then finds no program for it or its program cannot open it.
    virtual bool shellOpen(const std::string& target, std::function<void()> failed) = 0;
    virtual void setWaitCursor(bool on) = 0;
    // Standard actions that act on the screen (cut, copy, paste, cascade, tile, arrange).
    virtual void standardAction(WindowId window, StdAction action) = 0;
};

}  // namespace ui
