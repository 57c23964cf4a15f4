/*
 * Builds message dialogs either from a bar-separated label string or from a set of standard
 * buttons, runs them through the dialog runner and maps the answer back. ask always returns a
 * 1-based button index within the label count, falling back to the default button. The file also
 * hooks the error manager's display to these dialogs and provides halt, which ends the process at
 * once.
 */
#include "platform/ui/message_box.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/program_end.h"
#include "platform/ui/detail/state.h"
#include "platform/ui/window.h"

namespace ui {

namespace {

struct StdLabel {
    Button button;
    const char* label;
};

// This array's order, not the bit order, decides the order of the standard buttons in the dialog.
constexpr StdLabel kOrder[] = {
    {Button::Ok, "&OK"},         {Button::Yes, "&Yes"},       {Button::No, "&No"},
    {Button::Abort, "&Abort"},   {Button::Retry, "&Retry"},   {Button::Ignore, "&Ignore"},
    {Button::Cancel, "&Cancel"}, {Button::Help, "&Help"},
};

// "Yes|No" splits into {"Yes","No"}, and "A|" into {"A",""}; empty labels between bars are kept.
std::vector<std::string> splitLabels(std::string_view labels) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = labels.find('|', start);
        out.emplace_back(labels.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    // Only a wholly empty string becomes a single OK button.
    if (out.size() == 1 && out[0].empty()) out[0] = "&OK";
    return out;
}

int ask(std::string_view text, std::string_view caption, Icon icon, std::vector<std::string> labels, int def) {
    auto request = std::make_shared<DialogRequest>();
    request->kind = DialogKind::Message;
    request->text = std::string(text);
    request->caption = std::string(caption);
    request->icon = icon;
    request->buttons = std::move(labels);
    const int count = static_cast<int>(request->buttons.size());
    // A default outside 1..count falls back to the first button.
    request->defaultButton = (def >= 1 && def <= count) ? def : 1;
    detail::runDialog(request);
    const int answer = request->result().button;
    // An answer outside the label range returns the default button instead.
    return (answer >= 1 && answer <= count) ? answer : request->defaultButton;
}

}  // namespace

int message(std::string_view text, std::string_view caption, Icon icon, std::string_view buttons, int defaultButton) {
    return ask(text, caption, icon, splitLabels(buttons), defaultButton);
}

Button message(std::string_view text, std::string_view caption, Icon icon, Buttons buttons, Button defaultButton) {
    std::vector<std::string> labels;
    std::vector<Button> which;
    int def = 1;
    for (const StdLabel& s : kOrder) {
        if (!(buttons.bits & static_cast<unsigned>(s.button))) continue;
        labels.emplace_back(s.label);
        which.push_back(s.button);
        // def is the 1-based position among the chosen buttons: Yes|No with default No gives
        // labels Yes and No, and def 2. A default that is not in the set leaves def at 1.
        if (s.button == defaultButton) def = static_cast<int>(which.size());
    }
    // An empty set still shows one OK button.
    if (which.empty()) {
        labels.emplace_back("&OK");
        which.push_back(Button::Ok);
    }
    // Subtracting one is in range because ask returns 1..count.
    return which[ask(text, caption, icon, std::move(labels), def) - 1];
}

void tellRefused(ControlRef control) {
    const std::string why = control.takeRefusal();
    // Nothing is shown when the control has no refusal text.
    if (!why.empty()) message(why, "Dato no v\xE1lido", Icon::Warning);
}

void installErrorDisplay(core::ErrorManager& errors) {
    errors.setDisplayHook([](const core::ShownMessage& m) {
        switch (m.level) {
            case core::Level::Cancel: {
                // Yes turns a Cancel-level message into Benign, so the operation goes on; No, the
                // default, keeps Cancel.
                const Button b = message(m.text, m.title, Icon::Question, Button::Yes | Button::No, Button::No);
                return b == Button::Yes ? core::Level::Benign : core::Level::Cancel;
            }
            case core::Level::Fatal:
                message(m.text, m.title, Icon::Stop);
                return m.level;
            case core::Level::Program:
            case core::Level::User:
                message(m.text, m.title, Icon::Warning);
                return m.level;
            case core::Level::Benign:
            case core::Level::Notify:
                message(m.text, m.title, Icon::Information);
                return m.level;
        }
        // Levels outside the switch are returned unchanged.
        return m.level;
    });
}

void halt(std::string_view text, int exitCode) {
    if (!text.empty()) message(text, "Halt", Icon::Stop);
    // What must not outlive the program (an office it started) ends first. Whatever the
    // settings manager and the tables write is on disk already; only the C streams need
    // flushing. Other threads are not waited for.
    core::runProgramEnd();
    std::fflush(nullptr);
    // _Exit skips atexit handlers and static destructors, so the program-end work and the stream
    // flush have to come before it.
    std::_Exit(exitCode);
}

}  // namespace ui
