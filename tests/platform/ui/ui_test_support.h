// Helpers for the window runtime's tests: an event log that program threads write and the
// test reads, a fixture with a headless front end and an operator, and a runner that shows a
// window on a program thread and logs every event it gets.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/event.h"
#include "platform/ui/headless.h"
#include "platform/ui/keys.h"
#include "platform/ui/operator.h"
#include "platform/ui/runtime.h"
#include "platform/ui/window.h"
#include "tests/support/temp_folder.h"

namespace uitest {

class Log {
public:
    void add(std::string line) {
        std::lock_guard g(mutex_);
        lines_.push_back(std::move(line));
    }
    std::vector<std::string> lines() const {
        std::lock_guard g(mutex_);
        return lines_;
    }
    void clear() {
        std::lock_guard g(mutex_);
        lines_.clear();
    }
    bool contains(const std::string& line) const {
        std::lock_guard g(mutex_);
        for (auto& l : lines_)
            if (l == line) return true;
        return false;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// "Accepted ?OK", "AlertKey ?E1 Enter", "User ?E code=7", "OpenWindow".
inline std::string describe(ui::Window& w, const ui::Event& e) {
    std::string s(ui::eventName(e.kind));
    if (e.control) {
        std::string id = w.control(e.control).id();
        s += " " + (id.empty() ? std::to_string(e.control) : id);
    }
    if (e.kind == ui::EventKind::AlertKey) s += " " + ui::key::name(e.key);
    if (e.kind == ui::EventKind::User) s += " code=" + std::to_string(e.code);
    return s;
}

// Runs a window on a new program thread: `build` describes it, then every event is logged and
// offered to `react` (which may cycle, close, or do anything the window's thread may do).
using Build = std::function<void(ui::Window&)>;
using React = std::function<void(ui::Window&, const ui::Event&)>;

inline void runWindow(ui::Window& w, Log& log, const React& react) {
    w.open();
    ui::Event e;
    while (w.accept(e)) {
        log.add(describe(w, e));
        if (react) react(w, e);
    }
}

inline int startWindow(Log& log, ui::WindowKind kind, std::string caption, Build build, React react = {}) {
    return ui::start([&log, kind, caption, build, react] {
        ui::Window w(kind, caption);
        if (build) build(w);
        runWindow(w, log, react);
    });
}

class UiTest : public ::testing::Test {
protected:
    Log log;  // first, so that it outlives the program threads the session closes down
    ui::HeadlessSession session;
    ui::Operator op{&session.frontEnd()};
};

// A fresh folder for one test, removed afterwards.
struct TempFolder : testsupport::TempFolder {
    TempFolder() : testsupport::TempFolder("ui") {}
};

}  // namespace uitest
