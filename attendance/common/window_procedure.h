// The base of the program's window procedures: a runtime procedure (its name, its request,
// its tables; platform/ui/managers/procedure.h) whose window the keyboard navigator serves.
//
// The navigator is offered every event before anything else, and is initialised once the
// procedure has started and its components have installed their alert keys. A procedure
// configures its managers in start() and overrides the few handlers it needs:
//
//     class PunchViewer : public WindowProcedure<> {
//     public:
//         PunchViewer() : WindowProcedure("VerMarcadas", {dictionary().reloj.relate()}, window_) {}
//     protected:
//         core::Level start() override { ... describe, configure, window_.open() ...; return core::Level::Benign; }
//     private:
//         ui::Window window_{ui::WindowKind::MdiChild, "Marcadas Solo Vista"};
//     };
//
// A manager that records its procedure and opens its tables itself (the update form) takes the
// navigator alone: `class MasterForm : public Navigated<ui::FormManager>`.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "attendance/common/keyboard_navigator.h"
#include "platform/core/errors.h"
#include "platform/ui/managers/procedure.h"
#include "platform/ui/resizer.h"
#include "platform/ui/types.h"
#include "platform/ui/window_manager.h"

namespace attendance {

template <class Manager>
class Navigated : public Manager {
public:
    // The names a procedure's window and handlers are written in.
    using Align = ui::Align;
    using Anchor = ui::Anchor;
    using ControlType = ui::ControlType;
    using Level = core::Level;

    // The manager's own init; unless it ended the procedure, every component's alert keys and
    // then the navigator's.
    core::Level init() override {
        const core::Level level = Manager::init();
        if (level == core::Level::Fatal) return level;
        this->setAlerts();
        navigator_.Init(false);
        return level;
    }

    // An event the navigator handled goes no further.
    core::Level takeEvent() override {
        if (navigator_.TakeEvent()) return core::Level::Notify;
        return Manager::takeEvent();
    }

protected:
    // `managerArgs` are the manager's own; its window is the navigator's.
    template <class... Args>
    explicit Navigated(Args&&... managerArgs)
        : Manager(std::forward<Args>(managerArgs)...), navigator_(this->window()) {}

    KeyboardNavigator& navigator() { return navigator_; }

private:
    KeyboardNavigator navigator_;
};

template <class Manager = ui::WindowManager>
class WindowProcedure : public Navigated<ui::Procedure<Manager>> {
protected:
    // The procedure's name, the tables it opens before it starts, and its manager's own
    // arguments (the window first).
    template <class... Args>
    WindowProcedure(std::string name, std::vector<ui::ProcedureTable> tables, Args&&... managerArgs)
        : Navigated<ui::Procedure<Manager>>(std::move(name), std::move(tables), std::forward<Args>(managerArgs)...) {}
};

}  // namespace attendance
