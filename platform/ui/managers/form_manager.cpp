#include "platform/ui/managers/form_manager.h"

#include <algorithm>
#include <map>

#include "platform/ui/keys.h"
#include "platform/ui/message_box.h"
#include "platform/ui/runtime.h"
#include "platform/ui/view.h"

namespace ui {

namespace {

using core::Level;

std::vector<char> bytesOf(const data::Record& r) { return {r.bytes().begin(), r.bytes().end()}; }

void putBytes(data::Record& r, const std::vector<char>& bytes) {
    if (bytes.size() == r.bytes().size()) std::copy(bytes.begin(), bytes.end(), r.bytes().begin());
}

// Controls whose value the operator gives and the accept-all pass offers to the checks.
bool holdsAField(ControlType t) {
    return editsText(t) || t == ControlType::DropList || t == ControlType::Check || t == ControlType::Option;
}

}  // namespace

FormSave& lastFormSave() {
    thread_local FormSave save;
    return save;
}

FormManager::FormManager(Window& window, data::RelationManager& primary, std::string name)
    : WindowManager(window), primary_(primary), name_(std::move(name)) {}

FormManager::~FormManager() = default;

std::vector<char>& FormManager::history() {
    // Per thread and per form: it outlives the form and serves its next opening on the thread.
    thread_local std::map<std::string, std::vector<char>> copies;
    return copies[name_];
}

void FormManager::addHistoryField(const ControlKey& control, int field) {
    const int number = control.number ? control.number : window_.number(control.name);
    if (number) historyFields_.emplace_back(number, field);
}

Level FormManager::init() {
    core::appErrors().pushProcedure(name_);
    named_ = true;
    takeRequest();
    WindowManager::init();
    addItem(toolbar_);
    toolbar_.addTarget(*this);
    // The caller's record comes back whatever the form does with the buffer.
    savedBuffer_ = bytesOf(primary_.record());

    if (openFiles() != Level::Benign) return Level::Fatal;
    filesOpen_ = true;

    switch (request) {
        case request::Insert:
            primary_.file().primeRecord();
            primeFields();
            break;
        case request::Delete: {
            // No window: the question, then the relation manager under its delete rules.
            const Level answer = core::appErrors().throwMessage(core::msg::kConfirmDelete);
            response_ = answer == Level::Benign && primary_.deleteRecord() == Level::Benign ? response::Completed
                                                                                            : response::Cancelled;
            return Level::Fatal;
        }
        default:
            break;
    }
    loaded_ = bytesOf(primary_.record());

    describe();
    window_.open();
    if (request != request::View) window_.alert(kHistoryKey);
    // Escape leaves the form as its Cancel button does.
    if (cancelControl) window_.alert(key::Esc);
    opened();
    return Level::Benign;
}

Level FormManager::kill() {
    const Level level = WindowManager::kill();
    if (filesOpen_) closeFiles();
    filesOpen_ = false;
    putBytes(primary_.record(), savedBuffer_);
    if (named_) core::appErrors().popProcedure();
    named_ = false;
    return level;
}

Level FormManager::openFiles() { return primary_.open(); }

void FormManager::closeFiles() { primary_.close(); }

Level FormManager::takeEvent() {
    const Event& e = event();
    if (e.kind == EventKind::AlertKey && e.key == kHistoryKey) {
        restoreHistory(e.control ? e.control : window_.focus());
        return Level::Notify;
    }
    if (e.kind == EventKind::AlertKey && e.key == key::Esc && cancelControl) {
        window_.post(Event{EventKind::Accepted, cancelControl});
        return Level::Notify;
    }
    return WindowManager::takeEvent();
}

Level FormManager::takeAccepted() {
    const int c = event().control;
    if (okControl && c == okControl) {
        if (request == request::View) {
            closeWith(response::Completed);
            return Level::Benign;
        }
        if (!acceptAll()) return Level::Notify;
        if (save() == Level::Benign) closeWith(response::Completed);
        return Level::Benign;
    }
    if (cancelControl && c == cancelControl) {
        if (mayClose()) closeWith(response_);
        return Level::Benign;
    }
    if (validateControl(c) != Level::Benign) {
        window_.select(c);
        return Level::Notify;
    }
    return Level::Benign;
}

Level FormManager::takeCloseEvent() {
    // The program closing asks as the form's own close does: Cancel keeps the form, and with
    // it the program, open.
    if (closing_) return Level::Benign;
    if (!mayClose()) return Level::Notify;
    closing_ = true;
    return Level::Benign;
}

bool FormManager::takeToolbar(ToolbarButton button) {
    if (button != ToolbarButton::History || request == request::View) return false;
    restoreHistory(window_.focus());
    return true;
}

bool FormManager::acceptAll() {
    window_.update();
    const WindowView v = window_.view();
    for (const ControlView& c : v.controls) {
        if (!holdsAField(c.type) || c.hidden || !c.enabled || c.readOnly) continue;
        // Text that does not read through its picture (or out of its variable's range) is
        // still on the screen, unstored.
        if (c.modified || validateControl(c.number) != Level::Benign) {
            window_.select(c.number);
            return false;
        }
    }
    return true;
}

Level FormManager::save() {
    const Level level = request == request::Insert ? primary_.file().insert() : primary_.update();
    if (level == Level::Benign) {
        history() = bytesOf(primary_.record());
        lastFormSave() = FormSave{history(), primary_.table().position()};
        loaded_ = history();
    } else {
        // The error manager has told the operator why; the values stay for another try (a
        // refused change may have reset linking fields, which the screen shows now). A row
        // that another window or workstation changed meanwhile is shown as it is stored now
        // instead, and the change is made again on it: nothing is written over it unseen.
        if (request == request::Change && core::errorCode() == core::errc::kRecordChanged) {
            data::Table& t = primary_.table();
            if (t.reget(t.position()) == 0) loaded_ = bytesOf(primary_.record());
        }
        window_.display();
        if (firstField) window_.select(firstField);
    }
    return level;
}

bool FormManager::changed() {
    window_.update();
    return bytesOf(primary_.record()) != loaded_;
}

bool FormManager::mayClose() {
    if ((request != request::Insert && request != request::Change) || !changed()) {
        response_ = response::Cancelled;
        return true;
    }
    const Button answer = message("Do you want to save the changes to this record?", "Save Record", Icon::Question,
                                  Button::Yes | Button::No | Button::Cancel, Button::Yes);
    if (answer == Button::No) {
        response_ = response::Cancelled;
        return true;
    }
    if (answer != Button::Yes) return false;
    if (!acceptAll() || save() != Level::Benign) return false;
    response_ = response::Completed;
    return true;
}

void FormManager::closeWith(int r) {
    closing_ = true;
    setResponse(r);
}

void FormManager::restoreHistory(int control) {
    auto it = std::find_if(historyFields_.begin(), historyFields_.end(), [control](auto& p) { return p.first == control; });
    if (it == historyFields_.end()) return;
    data::Record& record = primary_.record();
    data::Record copy(&record.layout());
    copy.clear();  // nothing saved yet on this thread: the field comes back blank
    putBytes(copy, history());
    const auto from = copy.fieldBytes(it->second);
    std::copy(from.begin(), from.end(), record.fieldBytes(it->second).begin());
    window_.display(control);
}

}  // namespace ui
