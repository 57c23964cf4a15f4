// A window procedure: a manager (window, process or report manager) with what every procedure
// carries besides it. While the procedure runs its name is recorded with the error manager
// (the windows it opens take their help page from it); it takes the request it was called
// for; the tables it names open before it starts, in their order, and close when it ends,
// the last opened first.
//
// A procedure names its tables and overrides start(), which describes its window, configures
// its managers and opens the window (a process or a report ends it with its manager's own
// init(), which opens the view and the progress window):
//
//     class ItemViewer : public ui::Procedure<ui::WindowManager> {
//     public:
//         explicit ItemViewer(data::RelationManager& items) : Procedure("ItemViewer", {items}, window_) {}
//     protected:
//         core::Level start() override { ... describe, configure, window_.open() ...; return core::Level::Benign; }
//         void release() override { browse_.reset(); }   // before the tables close
//     private:
//         ui::Window window_{ui::WindowKind::MdiChild, "Items"};
//     };
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/errors.h"
#include "platform/data/opened.h"
#include "platform/ui/window_manager.h"

namespace ui {

// A table a procedure opens before it starts: any file or relation manager (anything with
// open() and close()). A required table that does not open ends the procedure before its
// window shows; an optional one leaves the procedure going with what it has (a list over it
// is empty).
class ProcedureTable {
public:
    template <class Manager>
    ProcedureTable(Manager& manager, bool required = true)  // NOLINT: a manager stands for its table
        : open_([&manager](data::OpenedTables& opened) { return opened.open(manager); }), required_(required) {}

    core::Level open(data::OpenedTables& opened) const { return open_(opened); }
    bool required() const { return required_; }

private:
    std::function<core::Level(data::OpenedTables&)> open_;
    bool required_;
};

template <class Manager>
ProcedureTable optionalTable(Manager& manager) {
    return ProcedureTable(manager, false);
}

template <class Manager>
class Procedure : public Manager {
public:
    // The name recorded, the request taken, the response cancelled, the tables opened; then
    // start() unless a required table did not open (Fatal then: no window shows, kill runs).
    core::Level init() override {
        name_.emplace(procedure_);
        this->takeRequest();
        this->WindowManager::init();
        for (const ProcedureTable& t : tables_)
            if (t.open(opened_) != core::Level::Benign && t.required()) return core::Level::Fatal;
        return start();
    }

    // The manager's own end (its components, its view, its window), release(), the tables
    // closed, the name dropped: on every way out, also when init() failed.
    core::Level kill() override {
        const core::Level level = Manager::kill();
        release();
        opened_.closeAll();
        name_.reset();
        return level;
    }

    const std::string& procedureName() const { return procedure_; }

protected:
    // `managerArgs` are the manager's own (the window, and a process's view or queue).
    template <class... Args>
    Procedure(std::string name, std::vector<ProcedureTable> tables, Args&&... managerArgs)
        : Manager(std::forward<Args>(managerArgs)...), procedure_(std::move(name)), tables_(std::move(tables)) {}

    // With the tables open: describe and open the window, configure the managers. Returns
    // Benign to go on, Fatal to end without an accept loop.
    virtual core::Level start() = 0;
    // After the manager's end, before the tables close: what the procedure lets go of that
    // still reaches into them (a browse, a list editor, a buffer to put back).
    virtual void release() {}

    // What the procedure opened; a procedure that opens a table of its own in start() (at its
    // own moment, or whatever its opening answers) keeps it here to be closed with the rest.
    data::OpenedTables& tables() { return opened_; }

private:
    std::string procedure_;
    std::vector<ProcedureTable> tables_;
    data::OpenedTables opened_;
    std::optional<core::ProcedureName> name_;
};

}  // namespace ui
